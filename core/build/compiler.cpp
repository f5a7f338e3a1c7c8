/*
 * Runs a Python compile function inside the process and turns its answer into bytes or a message.
 * The first caller starts the interpreter, loads the adapter source and keeps its compile_path;
 * after that compile_source takes the interpreter lock, calls the function through call_adapter
 * and releases the lock. Whatever fails without a message from the adapter becomes internal_error.
 * The macro must stand before Python.h to take effect.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "core/build/compiler.h"

#include <mutex>
#include <string>

namespace tv {

extern const char compiler_adapter_source[];

namespace {

constexpr char internal_error[] = "le compilateur s'est arrêté sur une erreur interne";

// Plain pointers only: the process may end while a detached build still
// compiles, so nothing here may have a destructor to run at exit.
std::once_flag start_once;
PyObject* compile_function = nullptr;  // owned for the life of the process

void start() {
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  // Leaves signals such as SIGINT to the host program.
  config.install_signal_handlers = 0;
  PyStatus status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  // call_once counts this return as done, so the start is not tried again and later calls find no
  // interpreter.
  if (PyStatus_Exception(status)) return;
  PyObject* module = PyModule_New("tarvenel_compiler");
  if (module) {
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    PyObject* run = PyRun_String(compiler_adapter_source, Py_file_input, globals, globals);
    if (run) {
      Py_DECREF(run);
      compile_function = PyDict_GetItemString(globals, "compile_path");  // borrowed
      // The dictionary only lends the function, so a reference is taken to keep it. It is null
      // when the adapter did not define it, and compile_source then answers internal_error.
      Py_XINCREF(compile_function);
    }
    if (PyErr_Occurred()) PyErr_Clear();
  }
  // Other threads take the interpreter with PyGILState_Ensure; the
  // starting thread lets go of it here.
  PyEval_SaveThread();
}

// Needs the interpreter lock held and compile_function set. It may return with a Python exception
// pending, which compile_source clears.
Result<std::vector<std::uint8_t>> call_adapter(const std::string& path) {
  PyObject* arg = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (!arg) return Failure{internal_error};
  PyObject* result = PyObject_CallOneArg(compile_function, arg);
  Py_DECREF(arg);
  if (!result) return Failure{internal_error};
  Result<std::vector<std::uint8_t>> out = Failure{internal_error};
  if (PyTuple_Check(result) && PyTuple_GET_SIZE(result) == 2) {
    PyObject* ok = PyTuple_GET_ITEM(result, 0);
    PyObject* value = PyTuple_GET_ITEM(result, 1);
    // Comparing with the singletons is enough, as the adapter returns the literals True and False.
    if (ok == Py_True && PyBytes_Check(value)) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(value));
      out = std::vector<std::uint8_t>(data, data + PyBytes_GET_SIZE(value));
    } else if (ok == Py_False && PyUnicode_Check(value)) {
      Py_ssize_t size = 0;
      const char* text = PyUnicode_AsUTF8AndSize(value, &size);
      if (text) out = Failure{std::string(text, static_cast<std::size_t>(size))};
    }
  }
  // The tuple owns both items, so it is released only after the bytes or text have been copied
  // out.
  Py_DECREF(result);
  return out;
}

}  // namespace

void start_compiler() { std::call_once(start_once, start); }

Result<std::vector<std::uint8_t>> compile_source(const std::filesystem::path& path) {
  start_compiler();
  // PyGILState_Ensure must not be called without a running interpreter.
  if (!Py_IsInitialized()) return Failure{internal_error};
  PyGILState_STATE gil = PyGILState_Ensure();
  Result<std::vector<std::uint8_t>> out = Failure{internal_error};
  try {
    // A C++ exception, from an allocation for instance, must not skip the release below, or the
    // lock would stay held and block other builds.
    if (compile_function) out = call_adapter(path.string());
  } catch (...) {
    out = Failure{internal_error};
  }
  if (PyErr_Occurred()) PyErr_Clear();
  PyGILState_Release(gil);
  return out;
}

}  // namespace tv
