#pragma once
// The tables built in C++ for the embedded compiler, offered to its Python
// side as functions. Include after <Python.h>.

namespace tv {

// Adds the functions to the namespace the adapter runs in (borrowed):
// `_native_gvar(axis_count, models, glyphs, tolerance)` gives the bytes of a
// 'gvar' table, or None when the table cannot hold the variations.
void add_native_tables(PyObject* globals);

}  // namespace tv
