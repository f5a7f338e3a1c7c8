#pragma once
// The OpenType compiler, run inside the process by an embedded Python.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/base/result.h"

namespace tv {

// Starts the interpreter once for the process and releases it, so that any
// thread may compile afterwards. Cheap after the first call; compile_source
// calls it too.
void start_compiler();

// Compiles a designspace document to a variable TrueType font, or a UFO to
// a static one, and gives the bytes. A Python exception gives its last line;
// anything else that goes wrong inside gives "le compilateur s'est arrêté
// sur une erreur interne". Builds take turns inside the interpreter.
Result<std::vector<std::uint8_t>> compile_source(const std::filesystem::path& path);

}  // namespace tv
