#pragma once
// The OpenType compiler, run inside the process by an embedded Python.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/base/result.h"
#include "core/fontbuild/ufo_export.h"

namespace tv {

// Starts the interpreter once for the process and releases it, so that any
// thread may compile afterwards. Cheap after the first call; compile_source
// calls it too.
void start_compiler();

// Compiles a designspace document to a variable TrueType font, or a UFO to
// a static one, and gives the bytes. A Python exception gives its last line;
// anything else that goes wrong inside gives the message
// build_internal_error. Builds take turns inside the interpreter.
Result<std::vector<std::uint8_t>> compile_source(const std::filesystem::path& path);

// Compiles the family as compile_source compiles it once written, to the
// same bytes, without writing it: the compiler's objects are made from it
// in memory. `folder` stands where the files would be (an empty private
// folder): the compiler names its files in messages and looks for feature
// includes beside them.
Result<std::vector<std::uint8_t>> compile_family(const ExportedFamily& family,
                                                 const std::filesystem::path& folder);

}  // namespace tv
