// A headless build entry: reads a source as the program opens it, builds its
// context font as the background build does (one variable font when its
// masters interpolate, else its first master) and writes the font. Run as a
// whole process by bench_build beside fontmake's.
//
//   bench_build_entry SOURCE OUT.ttf
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "control/source/session.h"
#include "core/fontbuild/build.h"
#include "core/fontbuild/compiler.h"
#include "core/fontbuild/interpolation.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_build_entry SOURCE OUT.ttf\n");
    return 2;
  }
  // The window starts the interpreter beside the reading of the source; so
  // does this entry, so that its whole process is timed as the user waits.
  std::thread(tv::start_compiler).detach();
  tv::Result<tv::FontSession> session = tv::open_font_session({std::filesystem::path(argv[1])}, false);
  if (!session || !session->model) {
    std::fprintf(stderr, "%s: %s\n", argv[1], session ? "not a source document" : session.message().c_str());
    return 1;
  }
  const tv::Font& font = *session->model;
  const bool variable = !font.axes.empty() && font.masters.size() >= 2 && tv::find_incompatible_glyphs(font).empty();
  tv::BuildResult bytes =
      variable ? tv::compile_font(font) : tv::build_master_font(font, font.masters.front().id);
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.message().c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.value().data()), static_cast<std::streamsize>(bytes.value().size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: not written\n", argv[2]);
    return 1;
  }
  return 0;
}
