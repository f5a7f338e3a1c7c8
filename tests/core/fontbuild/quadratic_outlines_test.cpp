// The outlines converted before the hand-over must be the points the
// compiler's own preprocessor makes of the same UFO: fontTools converts the
// exported files in the test, point by point, on Comic Neue's real cubics.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "core/fontbuild/quadratic_outlines.h"
#include "core/fontbuild/ufo_export.h"
#include "core/ufo/ufo_import.h"
#include "support.h"

namespace tv {
namespace quadratic_outlines_test {
namespace {

namespace fs = std::filesystem;

const std::string script = std::string(TV_FIXTURES) + "/../core/fontbuild/quadratic_reference.py";

struct RefPoint {
  std::string type;
  double x = 0.0;
  double y = 0.0;
  bool smooth = false;
};

// Glyph name → contours → points, as the compiler's preprocessor left them.
using Converted = std::map<std::string, std::vector<std::vector<RefPoint>>>;

Converted parse(const std::string& text) {
  Converted out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name;
    std::size_t contour = 0;
    RefPoint p;
    int smooth = 0;
    fields >> name >> contour >> p.type >> p.x >> p.y >> smooth;
    if (fields.fail()) continue;
    p.smooth = smooth != 0;
    auto& contours = out[name];
    if (contours.size() <= contour) contours.resize(contour + 1);
    contours[contour].push_back(p);
  }
  return out;
}

TEST(QuadraticOutlines, AreTheCompilersOwnOnRealCubics) {
  test::TempDir dir;
  const fs::path ufo = dir.path() / "Comic.ufo";
  std::string log;
  ASSERT_EQ(test::run_python(script, "make '" + ufo.string() + "'", &log), 0) << log;
  Result<Font> font = load_ufo(ufo);
  ASSERT_TRUE(font.ok()) << font.message();
  Result<fs::path> written = export_designspace(*font, dir.path() / "export", true);
  ASSERT_TRUE(written.ok()) << written.message();
  std::string text;
  ASSERT_EQ(test::run_python(script, "convert '" + written->string() + "'", &text), 0) << text;
  const Converted reference = parse(text);

  ExportedFamily family = export_family(*font, true);
  convert_static_outlines(family);
  const ExportedUfo& source = family.ufos.front();
  // Most of the font: every glyph drawn with contours alone.
  EXPECT_GT(family.quadratic_glyphs.size(), 200u);
  std::map<std::string, const UfoGlyph*> by_name;
  for (const UfoGlyph& g : source.ufo.layers.front().glyphs) by_name[g.name] = &g;
  std::size_t points = 0;
  for (const std::string& name : family.quadratic_glyphs) {
    SCOPED_TRACE(name);
    const UfoGlyph* glyph = by_name[name];
    ASSERT_NE(glyph, nullptr);
    auto it = reference.find(name);
    ASSERT_NE(it, reference.end());
    ASSERT_EQ(glyph->contours.size(), it->second.size());
    for (std::size_t k = 0; k < glyph->contours.size(); ++k) {
      const std::vector<UfoPoint>& ours = glyph->contours[k].points;
      const std::vector<RefPoint>& theirs = it->second[k];
      ASSERT_EQ(ours.size(), theirs.size()) << "contour " << k;
      for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(test::point_type_word(ours[i].type), theirs[i].type) << "contour " << k << " point " << i;
        EXPECT_EQ(ours[i].x, theirs[i].x) << "contour " << k << " point " << i;
        EXPECT_EQ(ours[i].y, theirs[i].y) << "contour " << k << " point " << i;
        EXPECT_EQ(ours[i].smooth, theirs[i].smooth) << "contour " << k << " point " << i;
        ++points;
      }
    }
  }
  EXPECT_GT(points, 10000u);
}

// Glyphs the compiler draws into others are left to it, with those others.
TEST(QuadraticOutlines, LeaveWhatComponentsAreMadeFrom) {
  Font f = test::small_font(1);
  const Glyph base = f.glyphs.front();  // "a": one rectangle
  auto add = [&](const char* name, bool contours, std::vector<std::string> components, bool exported) {
    f.glyphs.push_back(test::glyph_like(base, name, contours, components, exported));
  };
  add("drawn", true, {}, true);              // used only by a plain composite
  add("composite", false, {"drawn"}, true);  // kept as a composite: nothing read
  add("inner", true, {}, true);              // read by the mixed glyph below it
  add("middle", false, {"inner"}, true);
  add("mixed", true, {"middle"}, true);      // contours and components: all drawn in
  add("hidden", true, {}, false);            // not exported, drawn into "user"
  add("user", false, {"hidden"}, true);
  add("alone", true, {}, true);
  rebuild_glyph_index(f);
  ExportedFamily family = export_family(f, true);
  convert_static_outlines(family);
  const std::vector<std::string>& q = family.quadratic_glyphs;
  const std::set<std::string> converted(q.begin(), q.end());
  struct Case {
    const char* name;
    bool converted;
  };
  for (const Case& c : {Case{"drawn", true}, Case{"alone", true}, Case{"a", true}, Case{"composite", false},
                        Case{"inner", false}, Case{"middle", false}, Case{"mixed", false},
                        Case{"hidden", false}, Case{"user", false}}) {
    EXPECT_EQ(converted.count(c.name) == 1, c.converted) << c.name;
  }
  // Those read by the compiler are compiled all the same, their cubic
  // contours kept; those it decomposes are its own.
  compile_static_glyphs(family);
  std::map<std::string, bool> compiled;
  for (const CompiledOutline& o : family.ufos.front().compiled_outlines) compiled[o.name] = o.keeps_contours;
  EXPECT_EQ(compiled.count("inner"), 1u);
  EXPECT_TRUE(compiled["inner"]);
  EXPECT_FALSE(compiled["drawn"]);
  for (const char* name : {"middle", "mixed", "hidden", "user"}) EXPECT_EQ(compiled.count(name), 0u) << name;
  for (const UfoGlyph& g : family.ufos.front().ufo.layers.front().glyphs) {
    if (g.name == "inner") {
      EXPECT_EQ(g.contours.front().points.front().type, UfoPointType::Line);
    }
    if (g.name == "drawn") {
      EXPECT_TRUE(g.contours.empty());
    }
  }
  // A designspace family is the variable compiler's to convert.
  ExportedFamily variable = export_family(test::small_font(2), true);
  convert_static_outlines(variable);
  EXPECT_TRUE(variable.quadratic_glyphs.empty());
}

// The curves listed alone are those the conversion meets, in its order, and
// a contour it refuses is refused whatever the splines.
TEST(QuadraticOutlines, CurvesListedAreTheOnesTheConversionMeets) {
  using T = UfoPointType;
  auto contour = [](std::vector<std::tuple<T, double, double>> pts) {
    UfoContour c;
    for (auto [t, x, y] : pts) c.points.push_back(UfoPoint{x, y, t, false, std::nullopt});
    return c;
  };
  const T off = T::OffCurve;
  const std::vector<UfoContour> cases = {
      contour({{off, 0, 10}, {off, 5, 20}, {T::Curve, 10, 0}, {T::Line, 20, 0}, {off, 30, 5}, {off, 30, 15},
               {T::Curve, 20, 20}}),  // starts on controls, closes with a curve
      contour({{T::Line, 0, 0}, {T::Line, 10, 0}, {T::Line, 10, 10}}),
      contour({{T::Move, 0, 0}, {off, 1, 1}, {off, 2, 2}, {T::Curve, 3, 0}}),
      contour({{T::Line, 0, 0}, {off, 1, 1}, {T::Curve, 3, 0}}),      // one control
      contour({{T::Line, 0, 0}, {off, 1, 1}, {T::QCurve, 3, 0}}),     // quadratic
      contour({{T::Line, 0, 0}, {off, 1, 1}, {T::Line, 3, 0}}),       // a control before a line
      contour({{off, 0, 0}, {off, 1, 1}}),                              // no point on the curve
      UfoContour{},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<CubicCurve> met;
    auto record = [&](const CubicCurve& cubic) -> std::optional<std::vector<Point>> {
      met.push_back(cubic);
      return std::vector<Point>{cubic[0], cubic[3]};
    };
    const bool converts = quadratic_contour(cases[i], record).has_value();
    const std::optional<std::vector<CubicCurve>> listed = contour_curves(cases[i]);
    ASSERT_EQ(listed.has_value(), converts);
    if (converts) {
      EXPECT_EQ(*listed, met);
    }
  }
  EXPECT_EQ(contour_curves(cases[0])->size(), 2u);
}

}  // namespace
}  // namespace quadratic_outlines_test
}  // namespace tv
