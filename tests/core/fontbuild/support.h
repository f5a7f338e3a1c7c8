#pragma once
// Small fonts and temporary folders for the build tests.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/model/font.h"
#include "core/ufo/glif.h"

namespace tv::test {

// A fresh private folder under the system's temporary folder, removed when
// the value goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tv-build-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A point type as the reference scripts print it: "off" for off-curve
// points, else the glif file's word.
const char* point_type_word(UfoPointType type);

// A copy of `base` named `name`, with no code point, its contours kept or
// not, the `components` added at every layer, exported or not.
Glyph glyph_like(const Glyph& base, const std::string& name, bool contours,
                 const std::vector<std::string>& components, bool exported);

// A closed rectangle of line nodes.
Contour rectangle(double x0, double y0, double x1, double y1);

// Glyphs "a" (U+0061), "b" (U+0062) and "f_b" (a ligature of f and b in
// the features), at each master one rectangle, taller with weight.
// `masters` 1 gives a font without axes.
Font small_font(int masters);

// The font with the build time cleared: it is written twice in "head" and
// enters the checksum of the whole font; nothing else may differ between
// two builds of one source.
std::vector<std::uint8_t> without_build_time(std::vector<std::uint8_t> font);

// Runs /usr/bin/python3 with a script and arguments; the exit status, with
// the output in `output`.
int run_python(const std::string& script, const std::string& args, std::string* output = nullptr);

// The bytes of a file; empty when it cannot be read.
inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A folder that a Python script fills once for the whole test program, on
// first use, so that a run of other tests (or a copy of the program started
// by one) does not pay for it: `Self` names the script and its arguments.
template <class Self>
class ScriptFolder {
 public:
  static std::filesystem::path path() { return state().dir.path(); }
  static bool made() { return state().status == 0; }
  static const std::string& output() { return state().output; }

 private:
  struct State {
    TempDir dir;
    std::string output;
    int status = run_python(Self::script(), Self::arguments(dir.path()), &output);
  };
  static State& state() {
    static State s;
    return s;
  }
};

// Each font built as compile_font builds it (the whole font, or its first
// master alone), but by the compiler as Debian installs it, from the files
// the export writes under `dir`, without any of the program's shortcuts in
// the compiler. Each is the font or the last line of the compiler's error.
// One run of Python for all; empty when it failed, with its output in `log`.
std::vector<Result<std::vector<std::uint8_t>>> reference_builds(const std::vector<Font>& fonts,
                                                                const std::filesystem::path& dir,
                                                                std::string* log);

// The glyph names a font built from `f` holds, in order: ".notdef" first,
// then the source's glyphs.
inline std::vector<std::string> source_names(const Font& f) {
  std::vector<std::string> names{".notdef"};
  for (const Glyph& g : f.glyphs) names.push_back(g.name);
  return names;
}

}  // namespace tv::test
