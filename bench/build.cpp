// Time from an opened source family to a loaded context font (what the
// background build does for a family that interpolates), against fontmake
// building the same designspace in the same run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

#include "core/build/build.h"
#include "core/build/compiler.h"
#include "core/build/interpolation.h"
#include "core/compiled/compiled_font.h"
#include "core/ufo/designspace_import.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "tv-bench-build-XXXXXX").string();
  fs::path dir = ::mkdtemp(pattern.data());
  std::string make = "/usr/bin/python3 '" TV_TOOLS "/../core/build/make_families.py' '" +
                     dir.string() + "' > /dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "les sources de Karla n'ont pas pu être faites\n");
    return 1;
  }
  const fs::path designspace = dir / "Karla.designspace";
  tv::Result<tv::Font> source = tv::load_designspace(designspace);
  if (!source) {
    std::fprintf(stderr, "%s\n", source.message().c_str());
    return 1;
  }
  tv::start_compiler();  // the interpreter starts with the program, not with the build

  auto start = std::chrono::steady_clock::now();
  if (!tv::find_incompatible_glyphs(*source).empty()) return 1;
  tv::BuildResult bytes = tv::compile_font(*source);
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.message().c_str());
    return 1;
  }
  tv::Result<tv::CompiledFont> font = tv::load_compiled_font(std::move(bytes).value());
  if (!font) return 1;
  double ours = seconds_since(start);

  std::string fontmake = "cd '" + dir.string() + "' && fontmake -m '" + designspace.string() +
                         "' -o variable --output-dir '" + (dir / "fontmake").string() +
                         "' > /dev/null 2>&1";
  start = std::chrono::steady_clock::now();
  int status = std::system(fontmake.c_str());
  double theirs = seconds_since(start);

  std::printf("context font (in-process): %.3f s\n", ours);
  if (status != 0) {
    std::printf("fontmake failed (status %d)\n", status);
  } else {
    std::printf("fontmake -o variable:      %.3f s\n", theirs);
    std::printf("ratio: %.2f (goal at most 0.50)\n", ours / theirs);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
