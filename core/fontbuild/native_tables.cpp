/*
 * Exposes the C++ gvar builder to Python as one function. Arguments are first copied out of Python
 * objects into plain C++ structures and checked against each other, models before glyphs because a
 * glyph refers to a model by index. The table is then built with the interpreter lock released,
 * and its bytes are returned. Bad arguments raise a Python exception, while a table that could not
 * be built gives None.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "core/fontbuild/native_tables.h"

#include <optional>
#include <vector>

#include "core/fontbuild/gvar.h"

namespace tv {

namespace {

// Readers of the arguments: false with a Python exception set.

bool read_int(PyObject* o, int& out) {
  // -1 is also a legal value, so only a pending exception tells a failure from a real -1.
  const long v = PyLong_AsLong(o);
  if (v == -1 && PyErr_Occurred()) return false;
  out = static_cast<int>(v);
  return true;
}

bool read_double(PyObject* o, double& out) {
  out = PyFloat_AsDouble(o);
  return !(out == -1.0 && PyErr_Occurred());
}

// Calls each on the items in order and stops at the first false. The items are borrowed from fast,
// which is held until the loop ends, so a callback must copy what it wants to keep.
template <typename Each>
bool each_item(PyObject* sequence, Each each) {
  PyObject* fast = PySequence_Fast(sequence, "a sequence is expected");
  if (!fast) return false;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast);
  PyObject** items = PySequence_Fast_ITEMS(fast);
  bool ok = true;
  for (Py_ssize_t i = 0; i < n && ok; ++i) ok = each(items[i]);
  Py_DECREF(fast);
  return ok;
}

bool read_region(PyObject* o, std::vector<gvar::AxisRegion>& out) {
  return each_item(o, [&](PyObject* triple) {
    gvar::AxisRegion r{};
    std::size_t k = 0;
    // Testing k before the write keeps a fourth number from going past the array. That refusal
    // sets no Python exception, which is why one is added below when none is pending.
    const bool ok = each_item(triple, [&](PyObject* v) { return k < 3 && read_double(v, r[k++]); });
    if (!ok || k != 3) {
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "a region is three numbers");
      return false;
    }
    out.push_back(r);
    return true;
  });
}

// (reverse mapping, delta weights as (index, weight) lists, supports)
bool read_model(PyObject* o, gvar::Model& m) {
  if (!PyTuple_Check(o) || PyTuple_GET_SIZE(o) != 3) {
    PyErr_SetString(PyExc_ValueError, "a model is a triple");
    return false;
  }
  bool ok = each_item(PyTuple_GET_ITEM(o, 0), [&](PyObject* v) {
    int i = 0;
    if (!read_int(v, i)) return false;
    m.reverse_mapping.push_back(i);
    return true;
  });
  ok = ok && each_item(PyTuple_GET_ITEM(o, 1), [&](PyObject* weights) {
    m.delta_weights.emplace_back();
    return each_item(weights, [&](PyObject* pair) {
      if (!PyTuple_Check(pair) || PyTuple_GET_SIZE(pair) != 2) {
        PyErr_SetString(PyExc_ValueError, "a weight is a pair");
        return false;
      }
      int j = 0;
      double w = 0;
      if (!read_int(PyTuple_GET_ITEM(pair, 0), j) || !read_double(PyTuple_GET_ITEM(pair, 1), w)) return false;
      m.delta_weights.back().emplace_back(j, w);
      return true;
    });
  });
  ok = ok && each_item(PyTuple_GET_ITEM(o, 2), [&](PyObject* support) {
    m.supports.emplace_back();
    return read_region(support, m.supports.back());
  });
  if (!ok) return false;
  // The three lists run in parallel, one entry per region, and are indexed together later.
  const std::size_t regions = m.reverse_mapping.size();
  if (m.delta_weights.size() != regions || m.supports.size() != regions) {
    PyErr_SetString(PyExc_ValueError, "a model's lists differ in length");
    return false;
  }
  // Region i may only draw on deltas of regions before it, so they can be worked out in one
  // forward pass. Region 0 must therefore have no weights, and region 2 may name 0 and 1.
  for (std::size_t i = 0; i < regions; ++i) {
    for (const auto& [j, w] : m.delta_weights[i]) {
      if (j < 0 || static_cast<std::size_t>(j) >= i) {
        PyErr_SetString(PyExc_ValueError, "a delta weight names a later region");
        return false;
      }
    }
  }
  return true;
}

// A buffer of doubles (the coordinates' own array).
bool read_coordinates(PyObject* o, std::vector<double>& out) {
  Py_buffer view;
  if (PyObject_GetBuffer(o, &view, PyBUF_FORMAT | PyBUF_C_CONTIGUOUS) != 0) return false;
  // The format must be exactly "d": an item size of eight bytes alone would also admit 64-bit
  // integers.
  const bool doubles = view.itemsize == sizeof(double) && view.format && view.format[0] == 'd' && view.format[1] == 0;
  if (doubles) {
    const auto* data = static_cast<const double*>(view.buf);
    out.assign(data, data + view.len / static_cast<Py_ssize_t>(sizeof(double)));
  } else {
    PyErr_SetString(PyExc_ValueError, "coordinates are an array of doubles");
  }
  // The values have been copied by now, so the view is released whether or not the format was
  // right.
  PyBuffer_Release(&view);
  return doubles;
}

// None, or (model index, composite, contour ends, coordinates per master)
bool read_glyph(PyObject* o, const std::vector<gvar::Model>& models, std::optional<gvar::GlyphMasters>& out) {
  // None is a valid entry: out stays empty and the glyph keeps its place in the list.
  if (o == Py_None) return true;
  if (!PyTuple_Check(o) || PyTuple_GET_SIZE(o) != 4) {
    PyErr_SetString(PyExc_ValueError, "a glyph is a quadruple");
    return false;
  }
  gvar::GlyphMasters g;
  if (!read_int(PyTuple_GET_ITEM(o, 0), g.model)) return false;
  g.composite = PyObject_IsTrue(PyTuple_GET_ITEM(o, 1)) == 1;
  bool ok = each_item(PyTuple_GET_ITEM(o, 2), [&](PyObject* v) {
    int e = 0;
    if (!read_int(v, e)) return false;
    g.ends.push_back(e);
    return true;
  });
  ok = ok && each_item(PyTuple_GET_ITEM(o, 3), [&](PyObject* array) {
    g.coords.emplace_back();
    return read_coordinates(array, g.coords.back());
  });
  if (!ok) return false;
  if (g.model < 0 || static_cast<std::size_t>(g.model) >= models.size()) {
    PyErr_SetString(PyExc_ValueError, "a glyph names an unknown model");
    return false;
  }
  const gvar::Model& m = models[static_cast<std::size_t>(g.model)];
  // From here fits only ever turns false, and its short circuit keeps coords[0] from being read
  // when there are no masters. Each master needs as many coordinates as the first, in x and y
  // pairs, and at least four points.
  bool fits = g.coords.size() == m.reverse_mapping.size() && !g.coords.empty();
  for (int master : m.reverse_mapping) fits = fits && master >= 0 && static_cast<std::size_t>(master) < g.coords.size();
  for (const auto& c : g.coords) fits = fits && c.size() == g.coords[0].size() && c.size() % 2 == 0 && c.size() >= 8;
  // Starting at -1 makes the first contour end at least 0 and gives a point count of zero when
  // there are no contours.
  int previous = -1;
  for (int e : g.ends) {
    fits = fits && e > previous;
    previous = e;
  }
  // Four points follow the outline's own. Ends 3 and 7 mean 8 points, so each master must hold 12
  // points, or 24 coordinates; with no ends it must hold 4 points, or 8 coordinates.
  fits = fits && static_cast<std::size_t>(previous + 1) + 4 == g.coords[0].size() / 2;
  if (!fits) {
    PyErr_SetString(PyExc_ValueError, "a glyph's masters do not match its model");
    return false;
  }
  out = std::move(g);
  return true;
}

PyObject* checked_native_gvar(PyObject* const* args, Py_ssize_t count) {
  if (count != 4) {
    PyErr_SetString(PyExc_TypeError, "_native_gvar takes four arguments");
    return nullptr;
  }
  int axis_count = 0;
  double tolerance = 0;
  if (!read_int(args[0], axis_count) || !read_double(args[3], tolerance)) return nullptr;
  std::vector<gvar::Model> models;
  if (!each_item(args[1], [&](PyObject* o) {
        models.emplace_back();
        return read_model(o, models.back());
      })) {
    return nullptr;
  }
  // Checked here because read_model does not know the axis count.
  for (const gvar::Model& m : models) {
    for (const auto& support : m.supports) {
      if (support.size() != static_cast<std::size_t>(axis_count)) {
        PyErr_SetString(PyExc_ValueError, "a region does not have one range per axis");
        return nullptr;
      }
    }
  }
  std::vector<std::optional<gvar::GlyphMasters>> glyphs;
  if (!each_item(args[2], [&](PyObject* o) {
        glyphs.emplace_back();
        return read_glyph(o, models, glyphs.back());
      })) {
    return nullptr;
  }
  std::optional<std::vector<std::uint8_t>> table;
  // The work needs nothing of the interpreter: let other builds run. Out of
  // memory, the compiler's own step does the work instead.
  Py_BEGIN_ALLOW_THREADS
  try {
    // Only C++ data is touched while the lock is released. An exception has to be caught inside
    // this block, since leaving it early would skip taking the lock back.
    table = gvar::build_gvar(static_cast<std::size_t>(axis_count), models, glyphs, tolerance);
  } catch (...) {
    table.reset();
  }
  Py_END_ALLOW_THREADS
  if (!table) Py_RETURN_NONE;
  // The bytes object takes its own copy, so the vector may go when the function returns.
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(table->data()),
                                   static_cast<Py_ssize_t>(table->size()));
}

// No C++ exception may cross into the interpreter: out of memory while the
// arguments are read, the compiler's own step does the work.
PyObject* native_gvar(PyObject*, PyObject* const* args, Py_ssize_t count) {
  try {
    return checked_native_gvar(args, count);
  } catch (...) {
    // Returning a value with an exception still pending is an error in Python, so it is cleared
    // before None is given.
    if (PyErr_Occurred()) PyErr_Clear();
    Py_RETURN_NONE;
  }
}

// The function object keeps a pointer to this definition, so it needs static storage. The cast
// through a plain function pointer is needed because a METH_FASTCALL function has another
// signature than PyCFunction.
PyMethodDef native_gvar_method = {"_native_gvar", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(native_gvar)),
                                  METH_FASTCALL, nullptr};

}  // namespace

void add_native_tables(PyObject* globals) {
  PyObject* function = PyCFunction_New(&native_gvar_method, nullptr);
  if (!function) return;
  // The dictionary takes its own reference, so the one from PyCFunction_New is dropped afterwards.
  PyDict_SetItemString(globals, native_gvar_method.ml_name, function);
  Py_DECREF(function);
}

}  // namespace tv
