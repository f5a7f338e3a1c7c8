// DejaVu Sans, turned into a native file at test time, measured and named by
// the model operations and compared with what the compiled font says itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/glyphdata/glyph_names.h"
#include "core/model/layer_outline.h"
#include "core/native/reader.h"

namespace tv {
namespace dejavu_test {
namespace {

namespace fs = std::filesystem;

const char* const dejavu_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Reference {
  std::optional<Box> stored;  // the glyf table's box: every point, off-curve ones too
  std::optional<Box> exact;   // the box of the drawn segments; lone points play no part
};

struct RealFont {
  std::string error;
  Font font;
  std::map<std::string, Reference> glyphs;
  std::vector<std::pair<std::uint32_t, std::string>> cmap;
};

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status == 0 ? "" : "failed (" + std::to_string(status) + "): " + command;
}

std::string read_reference(const fs::path& path, RealFont& out) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what, name;
    words >> what;
    if (what == "cmap") {
      std::uint32_t c = 0;
      words >> c >> name;
      out.cmap.emplace_back(c, name);
      continue;
    }
    words >> name;
    Reference& r = out.glyphs[name];
    std::string first;
    words >> first;
    if (first == "-") continue;
    Box s{std::stod(first), 0, 0, 0};
    words >> s.y0 >> s.x1 >> s.y1;
    std::string second;
    words >> second;
    Box e;  // contours that are single points only: the origin's box
    if (second != "points") {
      e.x0 = std::stod(second);
      words >> e.y0 >> e.x1 >> e.y1;
    }
    if (!words) return "unreadable reference line: " + line;
    r.stored = s;
    r.exact = e;
  }
  return out.glyphs.empty() ? "empty reference" : "";
}

RealFont load() {
  RealFont out;
  const fs::path dir = fs::temp_directory_path() / ("tv-realfont-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path native = dir / "DejaVuSans.tarvenel";
  const fs::path reference = dir / "reference.txt";
  const fs::path tool = fs::path(TV_TOOLS) / "make_native_font.py";
  const fs::path dump = fs::path(TV_FIXTURES) / ".." / "core" / "realfont" / "font_reference.py";
  out.error = run("/usr/bin/python3 " + quoted(tool) + " " + quoted(dejavu_path) + " " +
                  quoted(native));
  if (out.error.empty()) {
    out.error = run("/usr/bin/python3 " + quoted(dump) + " " + quoted(dejavu_path) + " " +
                    quoted(reference));
  }
  if (out.error.empty()) out.error = read_reference(reference, out);
  if (out.error.empty()) {
    Result<Font> f = load_font_file(native);
    if (f.ok()) {
      out.font = std::move(f).value();
    } else {
      out.error = "load_font_file: " + f.message();
    }
  }
  fs::remove_all(dir);
  return out;
}

const RealFont& dejavu() {
  static const RealFont f = load();
  return f;
}

bool near(const Box& a, const Box& b, double eps) {
  return std::abs(a.x0 - b.x0) <= eps && std::abs(a.y0 - b.y0) <= eps &&
         std::abs(a.x1 - b.x1) <= eps && std::abs(a.y1 - b.y1) <= eps;
}

bool inside(const Box& a, const Box& b, double eps) {
  return a.x0 >= b.x0 - eps && a.y0 >= b.y0 - eps && a.x1 <= b.x1 + eps && a.y1 <= b.y1 + eps;
}

std::string text(const std::optional<Box>& b) {
  if (!b) return "none";
  std::ostringstream s;
  s << "(" << b->x0 << ", " << b->y0 << ", " << b->x1 << ", " << b->y1 << ")";
  return s.str();
}

TEST(DejaVuSans, LayerBoundsMatchTheFontsOwnBoxes) {
  const RealFont& r = dejavu();
  ASSERT_EQ(r.error, "");
  const Font& f = r.font;
  ASSERT_GT(f.glyphs.size(), 5000u);
  ASSERT_FALSE(f.masters.empty());
  const std::string key = f.masters[0].id;
  std::size_t composites = 0, measured = 0, control_boxes = 0;
  for (const Glyph& g : f.glyphs) {
    SCOPED_TRACE(g.name);
    const auto ref = r.glyphs.find(g.name);
    ASSERT_NE(ref, r.glyphs.end());
    const auto layer = g.layers.find(key);
    ASSERT_NE(layer, g.layers.end());
    if (!layer->second.components.empty()) ++composites;
    const std::optional<Box> b = layer_bounds(f, layer->second, key, 0);
    ASSERT_EQ(b.has_value(), ref->second.exact.has_value()) << text(b);
    if (!b) continue;
    ++measured;
    const Box& stored = *ref->second.stored;
    const Box& exact = *ref->second.exact;
    // The segments' own box, to floating-point noise. The stored box, rounded
    // to units, differs only where off-curve points stick out beyond the
    // curve or a contour is a single point (no segment to measure), and then
    // holds ours.
    EXPECT_TRUE(near(*b, exact, 1e-6)) << text(b) << " drawn " << text(exact);
    if (near(exact, stored, 1.0)) {
      EXPECT_TRUE(near(*b, stored, 1.0)) << text(b) << " stored " << text(stored);
    } else {
      ++control_boxes;
      EXPECT_TRUE(inside(*b, stored, 1.0)) << text(b) << " stored " << text(stored);
    }
  }
  EXPECT_GT(composites, 1000u);
  EXPECT_GT(measured, 5000u);
  EXPECT_LT(control_boxes * 50, measured);  // the stored boxes are the curves' ones nearly always
}

TEST(DejaVuSans, CodePointsOfNamesAgreeWithTheCmap) {
  const RealFont& r = dejavu();
  ASSERT_EQ(r.error, "");
  std::size_t agree = 0;
  for (const auto& [c, name] : r.cmap) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(glyph_index_by_name(r.font, name)) << "not in the native font";
    const std::optional<std::uint32_t> got = code_point_for_glyph_name(name);
    if (got == c) {
      ++agree;
      continue;
    }
    const std::string_view base = std::string_view(name).substr(0, name.find('.'));
    if (base.size() != name.size()) continue;  // a suffix is ignored: uni02E5.5 reads as 02E5
    // Otherwise the font names the character differently from the rules, which
    // give the name to another character (Tcommaaccent is U+021A) or to none
    // (Gcommaaccent, Alpha).
    EXPECT_NE(standard_glyph_name(c), name) << std::hex << c;
    if (got) {
      EXPECT_EQ(standard_glyph_name(*got), name) << std::hex << *got;
    }
  }
  EXPECT_GT(agree, r.cmap.size() * 9 / 10);
}

}  // namespace
}  // namespace dejavu_test
}  // namespace tv
