// A static font built from a TrueType-outline source holds the source's own
// quadratic contours, as the compiler alone builds them from the source on
// disk, never the cubics the import raised them to converted back.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "core/fontbuild/build.h"
#include "core/fontbuild/kept_quadratics.h"
#include "core/fontbuild/ufo_export.h"
#include "core/ufo/ufo_import.h"
#include "support.h"

namespace tv {
namespace source_quadratics_test {
namespace {

namespace fs = std::filesystem;

const std::string scripts = std::string(TV_FIXTURES) + "/../core/fontbuild/";

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The font the compiler alone builds from the UFO on disk.
std::vector<std::uint8_t> reference_build(const fs::path& ufo, const fs::path& dir, std::string* log) {
  const fs::path out = dir / "reference.ttf";
  if (test::run_python(scripts + "reference_build.py", "'" + ufo.string() + "' '" + out.string() + "'", log) != 0) {
    return {};
  }
  return read_file(out);
}

Font without_kept_quadratics(Font font) {
  for (Glyph& g : font.glyphs) {
    for (auto& [id, layer] : g.layers) layer.source_quadratics.kept.reset();
  }
  return font;
}

// The tables that come from the font info, which the import reads only in
// part; every other table must be the compiler's own.
const std::set<std::string> info_tables{"OS/2", "head", "hhea", "name"};

// The tables of two fonts that differ, other than those from the font info.
std::vector<std::string> outline_differences(const fs::path& a, const fs::path& b) {
  std::string out;
  if (test::run_python(scripts + "table_differences.py", "'" + a.string() + "' '" + b.string() + "'", &out) != 0) {
    return {"(" + out + ")"};
  }
  std::vector<std::string> differing;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (!info_tables.count(line)) differing.push_back(line);
  }
  return differing;
}

std::size_t glyf_size(const fs::path& font) {
  std::string out;
  test::run_python("-c", "\"import sys; from fontTools.ttLib import TTFont; print(len(TTFont(sys.argv[1]).reader['glyf']))\" '" +
                             font.string() + "'",
                   &out);
  return std::strtoul(out.c_str(), nullptr, 10);
}

// DejaVu Sans's first glyphs, its points as a UFO: the build equals the
// compiler's from the UFO on disk, outlines, metrics, character map and
// glyph names, where converting the raised cubics back made a larger glyf.
TEST(SourceQuadratics, TrueTypeUfoBuildsAsTheCompilerBuildsItFromDisk) {
  test::TempDir dir;
  const fs::path ufo = dir.path() / "Quadratic.ufo";
  std::string log;
  ASSERT_EQ(test::run_python(scripts + "quadratic_ufo.py",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf '" + ufo.string() + "' 300", &log),
            0)
      << log;
  Result<Font> font = load_ufo(ufo);
  ASSERT_TRUE(font.ok()) << font.message();
  BuildResult ours = compile_font(*font);
  ASSERT_TRUE(ours.ok()) << ours.message();
  BuildResult raised = compile_font(without_kept_quadratics(*font));
  ASSERT_TRUE(raised.ok()) << raised.message();
  std::vector<std::uint8_t> reference = reference_build(ufo, dir.path(), &log);
  ASSERT_FALSE(reference.empty()) << log;
  write_file(dir.path() / "ours.ttf", *ours);
  write_file(dir.path() / "raised.ttf", *raised);
  EXPECT_EQ(outline_differences(dir.path() / "ours.ttf", dir.path() / "reference.ttf"), std::vector<std::string>{});
  const std::size_t kept = glyf_size(dir.path() / "ours.ttf");
  EXPECT_GT(kept, 5000u);
  EXPECT_LT(kept, glyf_size(dir.path() / "raised.ttf"));
}

// Once anything moved the contours after the import, the kept quadratics
// no longer draw the layer: the build converts what the layer draws.
TEST(SourceQuadratics, ContoursChangedSinceTheImportAreConverted) {
  test::TempDir dir;
  const fs::path ufo = dir.path() / "Quadratic.ufo";
  std::string log;
  ASSERT_EQ(test::run_python(scripts + "quadratic_ufo.py",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf '" + ufo.string() + "' 80", &log),
            0)
      << log;
  Result<Font> font = load_ufo(ufo);
  ASSERT_TRUE(font.ok()) << font.message();
  Font moved = *font;
  for (Glyph& g : moved.glyphs) {
    for (auto& [id, layer] : g.layers) {
      for (Contour& c : layer.contours) {
        for (Node& n : c.nodes) n.x += 1;
      }
    }
  }
  BuildResult stale = compile_font(moved);
  ASSERT_TRUE(stale.ok()) << stale.message();
  BuildResult converted = compile_font(without_kept_quadratics(moved));
  ASSERT_TRUE(converted.ok()) << converted.message();
  EXPECT_TRUE(test::without_build_time(*stale) == test::without_build_time(*converted));
  // Unmoved, the same source takes its own quadratics.
  BuildResult kept = compile_font(*font);
  ASSERT_TRUE(kept.ok()) << kept.message();
  BuildResult raised = compile_font(without_kept_quadratics(*font));
  ASSERT_TRUE(raised.ok()) << raised.message();
  EXPECT_FALSE(test::without_build_time(*kept) == test::without_build_time(*raised));
}

Layer layer_of(std::string_view contours) {
  std::string text = "<?xml version='1.0' encoding='UTF-8'?><glyph name='g' format='2'><outline>" +
                     std::string(contours) + "</outline></glyph>";
  Result<UfoGlyph> g = parse_glif(text);
  EXPECT_TRUE(g.ok()) << g.message();
  return g.ok() ? layer_from_ufo_glyph(*g) : Layer{};
}

// Which source contours a build hands over: those the export would keep of
// the layer, counted with the on-curve points a quadratic curve implies, and
// none at all once the layer draws anything else.
TEST(SourceQuadratics, HandsOverWhatTheExportKeeps) {
  // A circle of one on-curve point and controls, as TrueType fonts draw them.
  const char* circle =
      "<contour><point x='0' y='50'/><point x='0' y='0'/><point x='100' y='0'/><point x='100' y='50' "
      "type='qcurve'/><point x='100' y='100'/><point x='0' y='100'/></contour>";
  const char* lone = "<contour><point x='5' y='5' type='line'/></contour>";
  const char* open = "<contour><point x='0' y='0' type='move'/><point x='10' y='0' type='line'/></contour>";
  struct Case {
    std::string contours;
    std::function<void(Layer&)> change;
    std::optional<std::size_t> handed;  // contours handed over, or none
  };
  const std::vector<Case> cases{
      {circle, nullptr, 1},
      {std::string(circle) + lone, nullptr, 1},
      {"<contour><point x='0' y='0'/><point x='10' y='0'/></contour>", nullptr, 1},
      {"<contour><point x='0' y='0'/></contour>" + std::string(circle), nullptr, 1},
      {std::string(circle) + open, nullptr, std::nullopt},
      {circle, [](Layer& l) { l.contours[0].nodes[0].y += 1; }, std::nullopt},
      {circle, [](Layer& l) { l.contours.push_back(test::rectangle(0, 0, 10, 10)); }, std::nullopt},
      {circle, [](Layer& l) { l.ink = Brush{}; }, std::nullopt},
      {circle, [](Layer& l) { l.width = 700; }, 1},  // the contours are what counts
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Layer layer = layer_of(cases[i].contours);
    if (cases[i].change) cases[i].change(layer);
    Glyph glyph;
    glyph.name = "g";
    const std::size_t exported = glyph_to_ufo(glyph, layer, true).contours.size();
    std::optional<std::vector<UfoContour>> handed = unchanged_source_contours(layer, exported);
    ASSERT_EQ(handed.has_value(), cases[i].handed.has_value());
    if (handed) {
      EXPECT_EQ(handed->size(), *cases[i].handed);
    }
  }
}

}  // namespace
}  // namespace source_quadratics_test
}  // namespace tv
