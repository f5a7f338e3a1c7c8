#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "core/fontbuild/compiler.h"

#include <cmath>
#include <csignal>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

#include "core/base/message.h"
#include "core/fontbuild/native_tables.h"
#include "core/ufo/ufo_writer.h"

namespace tv {

extern const char compiler_adapter_source[];

namespace {

// Made when needed: a detached build may still run while statics are destroyed.
std::string internal_error() { return message(MessageKey::build_internal_error); }

// Plain pointers only: the process may end while a detached build still
// compiles, so nothing here may have a destructor to run at exit.
std::once_flag start_once;
PyObject* compile_function = nullptr;   // owned for the life of the process
PyObject* handover_function = nullptr;  // owned for the life of the process

// Importing the signal module, which the compiler's modules do, makes
// SIGINT Python's when it was left to the system, though the interpreter
// was told to install no handler; only Python code run on the starting
// thread would then see it, so SIGINT would no longer stop the program.
// The module is imported here, once, and SIGINT given back to the system.
void keep_interrupt_signal() {
  PyObject* signal_module = PyImport_ImportModule("_signal");
  if (!signal_module) {
    PyErr_Clear();
    return;
  }
  PyObject* current = PyObject_CallMethod(signal_module, "getsignal", "i", SIGINT);
  PyObject* python_handler = PyObject_GetAttrString(signal_module, "default_int_handler");
  if (current && python_handler && current == python_handler) {
    PyObject* system = PyObject_GetAttrString(signal_module, "SIG_DFL");
    if (system) Py_XDECREF(PyObject_CallMethod(signal_module, "signal", "iO", SIGINT, system));
    Py_XDECREF(system);
  }
  Py_XDECREF(current);
  Py_XDECREF(python_handler);
  Py_DECREF(signal_module);
  if (PyErr_Occurred()) PyErr_Clear();
}

void start() {
  // The program never sets its locale, so the interpreter would take file
  // names for ASCII and fail on the first "é" of a path or a glif file's
  // name; in UTF-8 mode any name of the file system goes through.
  PyPreConfig preconfig;
  PyPreConfig_InitIsolatedConfig(&preconfig);
  preconfig.utf8_mode = 1;
  if (PyStatus_Exception(Py_PreInitialize(&preconfig))) return;
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.install_signal_handlers = 0;
  // Left to itself the interpreter finds its home through the first
  // "python3" on PATH: a virtual environment's, whose modules are not the
  // system's. The installation the program links against is named instead.
  PyStatus status = PyConfig_SetBytesString(&config, &config.program_name, TV_PYTHON_PROGRAM);
  if (!PyStatus_Exception(status)) status = PyConfig_SetBytesString(&config, &config.home, TV_PYTHON_HOME);
  if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status)) return;
  keep_interrupt_signal();
  PyObject* module = PyModule_New("tarvenel_compiler");
  if (module) {
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    add_native_tables(globals);
    PyObject* run = PyRun_String(compiler_adapter_source, Py_file_input, globals, globals);
    if (run) {
      Py_DECREF(run);
      compile_function = PyDict_GetItemString(globals, "compile_path");  // borrowed
      Py_XINCREF(compile_function);
      handover_function = PyDict_GetItemString(globals, "compile_handover");  // borrowed
      Py_XINCREF(handover_function);
    }
    if (PyErr_Occurred()) PyErr_Clear();
  }
  // Other threads take the interpreter with PyGILState_Ensure; the
  // starting thread lets go of it here.
  PyEval_SaveThread();
}

Result<std::vector<std::uint8_t>> adapter_answer(PyObject* result) {
  if (!result) return Failure{internal_error()};
  Result<std::vector<std::uint8_t>> out = Failure{internal_error()};
  if (PyTuple_Check(result) && PyTuple_GET_SIZE(result) == 2) {
    PyObject* ok = PyTuple_GET_ITEM(result, 0);
    PyObject* value = PyTuple_GET_ITEM(result, 1);
    if (ok == Py_True && PyBytes_Check(value)) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(value));
      out = std::vector<std::uint8_t>(data, data + PyBytes_GET_SIZE(value));
    } else if (ok == Py_False && PyUnicode_Check(value)) {
      // A file name that is not UTF-8 reaches the text as lone surrogates.
      if (PyObject* bytes = PyUnicode_AsEncodedString(value, "utf-8", "replace")) {
        out = Failure{std::string(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)))};
        Py_DECREF(bytes);
      }
    }
  }
  Py_DECREF(result);
  return out;
}

Result<std::vector<std::uint8_t>> call_adapter(const std::string& path) {
  PyObject* arg = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (!arg) return Failure{internal_error()};
  PyObject* result = PyObject_CallOneArg(compile_function, arg);
  Py_DECREF(arg);
  return adapter_answer(result);
}

// The hand-over: nested tuples and lists of plain Python values, built
// while holding the interpreter. Every function gives a new reference, or
// null with nothing leaked.

PyObject* py_text(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

PyObject* py_bytes(std::string_view data) {
  return PyBytes_FromStringAndSize(data.data(), static_cast<Py_ssize_t>(data.size()));
}

PyObject* py_none() { Py_RETURN_NONE; }

// The value the UFO reader makes of the number's text: an int when the
// text has neither point nor exponent, a float otherwise.
PyObject* py_number(double v) {
  if (v == std::trunc(v)) {
    // Below 100,000 the shortest text of a whole number never has an exponent.
    if (std::fabs(v) < 100000.0) return PyLong_FromLong(static_cast<long>(v));
    const std::string text = number_text(v);
    if (text.find_first_of(".e") == std::string::npos) {
      return PyLong_FromLongLong(static_cast<long long>(v));
    }
  }
  return PyFloat_FromDouble(v);
}

// Takes every item, also on failure.
PyObject* py_tuple(std::initializer_list<PyObject*> items) {
  PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(items.size()));
  bool ok = t != nullptr;
  Py_ssize_t i = 0;
  for (PyObject* item : items) {
    if (!item) ok = false;
    if (t && item) {
      PyTuple_SET_ITEM(t, i, item);
    } else {
      Py_XDECREF(item);
    }
    ++i;
  }
  if (!ok) {
    Py_XDECREF(t);
    return nullptr;
  }
  return t;
}

template <typename Items, typename Make>
PyObject* py_list(const Items& items, Make make) {
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(items.size()));
  if (!list) return nullptr;
  Py_ssize_t i = 0;
  for (const auto& item : items) {
    PyObject* value = make(item);
    if (!value) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, i++, value);
  }
  return list;
}

PyObject* py_optional_text(const std::optional<std::string>& text) {
  return text ? py_text(*text) : py_none();
}

// Point kinds as the adapter's table numbers them, plus 8 when smooth.
char point_code(const UfoPoint& p) {
  int code = 0;
  switch (p.type) {
    case UfoPointType::OffCurve: code = 0; break;
    case UfoPointType::Move: code = 1; break;
    case UfoPointType::Line: code = 2; break;
    case UfoPointType::Curve: code = 3; break;
    case UfoPointType::QCurve: code = 4; break;
  }
  // The glif writer keeps "smooth" on on-curve points only.
  if (p.smooth && p.type != UfoPointType::OffCurve) code += 8;
  return static_cast<char>(code);
}

PyObject* py_contour(const UfoContour& c) {
  std::string codes;
  codes.reserve(c.points.size());
  bool named = false;
  for (const UfoPoint& p : c.points) {
    codes += point_code(p);
    named = named || p.name.has_value();
  }
  return py_tuple({py_bytes(codes), py_list(c.points, [](const UfoPoint& p) { return py_number(p.x); }),
                   py_list(c.points, [](const UfoPoint& p) { return py_number(p.y); }),
                   named ? py_list(c.points, [](const UfoPoint& p) { return py_optional_text(p.name); })
                         : py_none()});
}

PyObject* py_glyph(const UfoGlyph& g) {
  return py_tuple(
      {py_text(g.name), py_number(g.width),
       py_list(g.unicodes, [](std::uint32_t cp) { return PyLong_FromUnsignedLong(cp); }),
       g.note.empty() ? py_none() : py_text(g.note),
       g.lib.empty() ? py_none() : py_bytes(plist_document(ufo::PlistValue{g.lib})),
       py_list(g.anchors,
               [](const UfoAnchor& a) {
                 return py_tuple({py_number(a.x), py_number(a.y), py_optional_text(a.name)});
               }),
       py_list(g.components,
               [](const UfoComponent& k) {
                 return py_tuple({py_text(k.base), py_list(k.xform, py_number)});
               }),
       py_list(g.contours, py_contour)});
}

// A glyph compiled already: its entry, its rounded points as the
// interpreter's own doubles, its point kinds, its contour ends and whether
// its cubic contours came along.
PyObject* py_compiled_outline(const CompiledOutline& g) {
  const std::string_view data(reinterpret_cast<const char*>(g.data.data()), g.data.size());
  const std::string_view coordinates(reinterpret_cast<const char*>(g.coordinates.data()),
                                     g.coordinates.size() * sizeof(double));
  const std::string_view kinds(reinterpret_cast<const char*>(g.on_curve.data()), g.on_curve.size());
  return py_tuple({py_text(g.name), py_bytes(data), py_bytes(coordinates), py_bytes(kinds),
                   py_list(g.end_points, [](std::uint16_t e) { return PyLong_FromLong(e); }),
                   PyBool_FromLong(g.keeps_contours ? 1 : 0)});
}

// A composite compiled already: its entry (glyph ids 0), its box, its
// components as (base, x, y, 2×2 part or None, flags written, where the id
// goes) and its maximum-profile counts (points, contours, levels).
PyObject* py_compiled_composite(const CompiledComposite& g) {
  const std::string_view data(reinterpret_cast<const char*>(g.data.data()), g.data.size());
  return py_tuple(
      {py_text(g.name), py_bytes(data),
       py_tuple({PyLong_FromLong(g.box[0]), PyLong_FromLong(g.box[1]), PyLong_FromLong(g.box[2]),
                 PyLong_FromLong(g.box[3])}),
       py_list(g.components, [](const CompiledComponent& c) {
         return py_tuple({py_text(c.base), PyLong_FromLong(c.x), PyLong_FromLong(c.y),
                          c.transformed() ? py_tuple({PyFloat_FromDouble(c.transform[0]),
                                                    PyFloat_FromDouble(c.transform[1]),
                                                    PyFloat_FromDouble(c.transform[2]),
                                                    PyFloat_FromDouble(c.transform[3])})
                                        : py_none(),
                          PyLong_FromLong(c.flags), PyLong_FromSize_t(c.id_at)});
       }),
       py_tuple({PyLong_FromLong(g.points), PyLong_FromLong(g.contours), PyLong_FromLong(g.depth)})});
}

PyObject* py_ufo(const ExportedUfo& source) {
  const UfoDocuments d = ufo_documents(source.ufo);
  auto document = [](const std::optional<std::string>& text) {
    return text ? py_bytes(*text) : py_none();
  };
  return py_tuple({py_text(source.file_name), py_bytes(d.fontinfo), document(d.lib),
                   document(d.groups), document(d.kerning), py_text(source.ufo.features),
                   py_list(source.ufo.layers, [](const UfoLayer& layer) {
                     return py_tuple({py_text(layer.name), py_list(layer.glyphs, py_glyph)});
                   }),
                   py_list(source.compiled_outlines, py_compiled_outline),
                   py_list(source.compiled_composites, py_compiled_composite)});
}

PyObject* py_path(const std::string& path) {
  return PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
}

PyObject* py_family(const ExportedFamily& family, const std::string& folder) {
  const bool document = !family.designspace_name.empty();
  return py_tuple({PyUnicode_DecodeFSDefaultAndSize(folder.data(), static_cast<Py_ssize_t>(folder.size())),
                   document ? py_text(family.designspace_name) : py_none(),
                   document ? py_text(family.designspace) : py_none(),
                   py_list(family.ufos, py_ufo), py_list(family.quadratic_glyphs, py_text),
                   family.include_folder.empty() ? py_none() : py_path(family.include_folder.string())});
}

Result<std::vector<std::uint8_t>> call_handover(const ExportedFamily& family,
                                                const std::string& folder) {
  PyObject* arg = py_family(family, folder);
  if (!arg) return Failure{internal_error()};
  PyObject* result = PyObject_CallOneArg(handover_function, arg);
  Py_DECREF(arg);
  return adapter_answer(result);
}

// The point sequences the reader of the written glif files refuses, in its
// words, so that both routes refuse the same glyphs the same way.
const char* refused_points(const UfoContour& c) {
  std::size_t last_on_curve = c.points.size();
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    if (c.points[i].type == UfoPointType::Move && i != 0) {
      return "A move point occurs after the first point in the contour.";
    }
    if (c.points[i].type != UfoPointType::OffCurve) last_on_curve = i;
  }
  if (last_on_curve == c.points.size()) return nullptr;
  // Off-curve points at the end lead into the first on-curve point.
  std::size_t off_curves = c.points.size() - 1 - last_on_curve;
  for (const UfoPoint& p : c.points) {
    if (p.type == UfoPointType::OffCurve) {
      ++off_curves;
      continue;
    }
    if (off_curves > 0) {
      if (p.type == UfoPointType::Move) return "move can not have an offcurve.";
      if (p.type == UfoPointType::Line) return "line can not have an offcurve.";
      if (p.type == UfoPointType::Curve && off_curves > 2) return "Too many offcurves defined for curve.";
    }
    off_curves = 0;
  }
  return nullptr;
}

const char* refused_points(const ExportedFamily& family) {
  for (const ExportedUfo& source : family.ufos) {
    for (const UfoLayer& layer : source.ufo.layers) {
      for (const UfoGlyph& g : layer.glyphs) {
        for (const UfoContour& c : g.contours) {
          if (const char* why = refused_points(c)) return why;
        }
      }
    }
  }
  return nullptr;
}

// Takes the interpreter for one call of the adapter.
template <typename Call>
Result<std::vector<std::uint8_t>> with_interpreter(PyObject* function, Call call) {
  if (!Py_IsInitialized()) return Failure{internal_error()};
  PyGILState_STATE gil = PyGILState_Ensure();
  Result<std::vector<std::uint8_t>> out = Failure{internal_error()};
  try {
    if (function) out = call();
  } catch (...) {
    out = Failure{internal_error()};
  }
  if (PyErr_Occurred()) PyErr_Clear();
  PyGILState_Release(gil);
  return out;
}

}  // namespace

void start_compiler() { std::call_once(start_once, start); }

Result<std::vector<std::uint8_t>> compile_source(const std::filesystem::path& path) {
  start_compiler();
  return with_interpreter(compile_function, [&] { return call_adapter(path.string()); });
}

Result<std::vector<std::uint8_t>> compile_family(const ExportedFamily& family,
                                                 const std::filesystem::path& folder) {
  if (family.ufos.empty()) return Failure{message(MessageKey::build_no_master)};
  if (const char* why = refused_points(family)) {
    return Failure{std::string("fontTools.ufoLib.errors.GlifLibError: ") + why};
  }
  start_compiler();
  return with_interpreter(handover_function, [&] { return call_handover(family, folder.string()); });
}

}  // namespace tv
