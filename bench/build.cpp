// Time from an opened source family to a loaded context font (what the
// background build does for a family that interpolates), against fontmake
// building the same designspace in the same run; and the regeneration of the
// generated feature blocks on a 6,000-glyph font, which must never show in
// the build time.
#include <algorithm>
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
#include "core/features/generated.h"
#include "core/glyphdata/glyph_names.h"
#include "core/ufo/designspace_import.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Letters and figures with the suffixes designers use, ligatures, accented
// letters and encoded glyphs up to `count` glyphs, two axes and fixes.
tv::Font large_font(std::size_t count) {
  tv::Font f;
  auto add = [&](std::string name, std::uint32_t cp = 0) {
    tv::Glyph g;
    g.name = std::move(name);
    if (cp) g.unicodes.push_back(cp);
    g.export_ = true;
    f.glyphs.push_back(std::move(g));
  };
  const char* suffixes[] = {"sc", "ss01", "ss02", "ss03", "alt1", "alt2", "init", "medi", "fina",
                            "loclTRK", "swsh", "case", "salt"};
  for (std::uint32_t c = 'a'; c <= 'z'; ++c) {
    add(std::string(1, static_cast<char>(c)), c);
    add(std::string(1, static_cast<char>(c - 32)), c - 32);
    for (const char* s : suffixes) add(std::string(1, static_cast<char>(c)) + "." + s);
  }
  const char* figures[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  for (int i = 0; i < 10; ++i) {
    add(figures[i], 0x30 + i);
    for (const char* s : {"osf", "tf", "tosf", "numr", "dnom", "sups", "subs"}) add(std::string(figures[i]) + "." + s);
  }
  add("fraction", 0x2044);
  add("slash", 0x2F);
  add("ordfeminine", 0xAA);
  add("ordmasculine", 0xBA);
  for (std::uint32_t m : {0x300u, 0x301u, 0x302u, 0x303u, 0x308u, 0x30Au, 0x327u}) add(tv::standard_glyph_name(m), m);
  for (std::uint32_t cp = 0xC0; cp <= 0x24F; ++cp) add(tv::standard_glyph_name(cp), cp);
  for (const char* l : {"f_f", "f_i", "f_l", "f_f_i", "f_f_l", "T_h", "c_t.dlig", "s_t.dlig"}) add(l);
  for (std::uint32_t cp = 0x628; f.glyphs.size() < count; ++cp) add("uni" + std::to_string(cp), cp);
  f.axes.push_back(tv::Axis{"wght", "Weight", 100, 400, 900, {}});
  f.axes.push_back(tv::Axis{"wdth", "Width", 75, 100, 100, {}});
  for (const char* style : {"Thin", "Regular", "Bold", "Black"}) f.instances.push_back(tv::Instance{style, {}});
  f.fixes = {{"f", "i", tv::FixKind::Ligature}, {"r", "a", tv::FixKind::Alternate}};
  f.auto_features = true;
  f.features = "feature kern {\n  pos a a -10;\n} kern;\n";
  tv::rebuild_glyph_index(f);
  return f;
}

// Best of a few runs of the regeneration, each on a fresh copy.
double generation_seconds(const tv::Font& font) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    tv::Font copy = font;
    copy.auto_features = true;
    auto start = std::chrono::steady_clock::now();
    tv::update_generated_features(copy);
    best = std::min(best, seconds_since(start));
  }
  return best;
}

}  // namespace

int main() {
  {
    tv::Font large = large_font(6000);
    std::printf("generated feature blocks, %zu glyphs: %.1f ms (goal under 20 ms)\n", large.glyphs.size(),
                generation_seconds(large) * 1000.0);
  }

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
  std::printf("generated feature blocks, Karla (%zu glyphs): %.1f ms\n", source->glyphs.size(),
              generation_seconds(*source) * 1000.0);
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
