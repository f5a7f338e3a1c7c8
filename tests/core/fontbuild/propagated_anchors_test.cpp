// Anchors propagated before the hand-over must be the compiler's own: its
// filter runs in the test on the same UFO and gives every anchor. Where its
// result hangs on what the C++ side does not follow, nothing is done there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "core/fontbuild/propagated_anchors.h"
#include "core/ufo/ufo_writer.h"
#include "support.h"

namespace tv {
namespace propagated_anchors_test {
namespace {

namespace fs = std::filesystem;

const std::string script = std::string(TV_FIXTURES) + "/../core/fontbuild/propagated_anchors_reference.py";

UfoAnchor anchor(const char* name, double x, double y) {
  UfoAnchor a;
  a.name = name;
  a.x = x;
  a.y = y;
  return a;
}

// The triangle just gives the glyph an outline of its own; the first test compares anchors and the
// filter list, not points.
UfoGlyph drawn(const char* name, std::vector<UfoAnchor> anchors) {
  UfoGlyph g;
  g.name = name;
  g.width = 500;
  UfoContour c;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 400.0}, {300.0, 400.0}}) {
    UfoPoint p;
    p.x = x;
    p.y = y;
    p.type = UfoPointType::Line;
    c.points.push_back(p);
  }
  g.contours.push_back(c);
  g.anchors = std::move(anchors);
  return g;
}

UfoGlyph composite(const char* name, std::vector<UfoComponent> components, std::vector<UfoAnchor> anchors = {}) {
  UfoGlyph g;
  g.name = name;
  g.width = 500;
  g.components = std::move(components);
  g.anchors = std::move(anchors);
  return g;
}

// The offsets come last, so a point (x, y) lands on (scale * x + dx, scale * y + dy). In
// "aacute.sc", scale 0.8 with offset (10, -3) takes the "top" of "aacute" from (252.25, 700) to
// (211.8, 557).
UfoComponent placed(const char* base, double dx, double dy, double scale = 1) {
  return UfoComponent{base, {scale, 0, 0, scale, dx, dy}};
}

// One entry of ufo2ft's filter list; "pre" asks for the filter to run before ufo2ft's default
// ones. An empty include list leaves the key out, which means the filter applies to the whole
// font.
ufo::PlistValue filter_entry(const char* name, std::vector<std::string> include = {}) {
  ufo::PlistDict entry;
  entry.entries.push_back({"name", ufo::PlistValue{std::string(name)}});
  entry.entries.push_back({"pre", ufo::PlistValue{true}});
  if (!include.empty()) {
    ufo::PlistArray names;
    for (std::string& n : include) names.push_back(ufo::PlistValue{std::move(n)});
    entry.entries.insert(entry.entries.begin() + 1, {"include", ufo::PlistValue{std::move(names)}});
  }
  return ufo::PlistValue{std::move(entry)};
}

// Letters, marks, composites of a letter and marks (one placed on another
// mark), a scaled composite of a composite, a ligature of two letters with
// the same anchor, a glyph keeping its own anchor, a missing component.
UfoFont accented() {
  UfoFont ufo;
  ufo.info.entries.push_back({"unitsPerEm", ufo::PlistValue{std::int64_t{1000}}});
  UfoLayer layer;
  layer.name = "public.default";
  layer.directory = "glyphs";
  layer.glyphs = {
      drawn("a", {anchor("top", 250, 500), anchor("bottom", 250, 0)}),
      drawn("b", {anchor("top", 300, 700.5)}),
      drawn("acutecomb", {anchor("_top", 10, 450), anchor("top", 12.25, 650)}),
      drawn("gravecomb", {anchor("_top", 0, 450)}),
      composite("aacute", {placed("a", 0, 0), placed("acutecomb", 240, 50)}),
      composite("aacutegrave", {placed("aacute", 0, 0), placed("gravecomb", 252.25, 250)}),
      composite("aacute.sc", {placed("aacute", 10, -3, 0.8)}),
      composite("a_b", {placed("a", 0, 0), placed("b", 500, 0)}),
      composite("atop", {placed("a", 7, 0)}, {anchor("top", 1, 2)}),
      composite("amissing", {placed("a", 0, 0), placed("missing", 0, 0)}),
  };
  // The glyphs are listed above by kind and stored by name. This puts "a" first, which is the
  // glyph that the case of an unnamed anchor below reaches through front().
  std::sort(layer.glyphs.begin(), layer.glyphs.end(), [](const UfoGlyph& x, const UfoGlyph& y) { return x.name < y.name; });
  ufo.layers.push_back(std::move(layer));
  // Propagation stands first and names no glyphs, the form in which the work can be done before
  // the hand-over. Two of the cases below break one of these conditions each.
  ufo.lib.entries.push_back({"com.github.googlei18n.ufo2ft.filters",
                             ufo::PlistValue{ufo::PlistArray{filter_entry("propagateAnchors"),
                                                             filter_entry("flattenComponents")}}});
  return ufo;
}

// One line per anchor, with glyphs sorted by name but anchors kept in their stored order, so a
// different order within a glyph fails the comparison too. Each anchor must have a name, since it
// is dereferenced here.
std::string anchor_lines(const UfoFont& ufo) {
  std::vector<const UfoGlyph*> glyphs;
  for (const UfoGlyph& g : ufo.layers.front().glyphs) glyphs.push_back(&g);
  std::sort(glyphs.begin(), glyphs.end(), [](const UfoGlyph* x, const UfoGlyph* y) { return x->name < y->name; });
  std::ostringstream out;
  for (const UfoGlyph* g : glyphs) {
    for (const UfoAnchor& a : g->anchors) out << g->name << '\t' << *a.name << '\t' << a.x << '\t' << a.y << '\n';
  }
  return out.str();
}

// The reference's lines with its numbers read back as ours are printed.
std::string reference_lines(const UfoFont& ufo) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "Accented.ufo";
  EXPECT_TRUE(write_ufo(ufo, folder).ok());
  std::string output;
  // A failing script is reported here but does not end the function; the caller then compares with
  // whatever lines were printed.
  EXPECT_EQ(test::run_python(script, "'" + folder.string() + "'", &output), 0) << output;
  std::istringstream in(output);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    // The filter's warnings come on the same stream.
    if (std::count(line.begin(), line.end(), '\t') != 3) continue;
    std::istringstream fields(line);
    std::string glyph, name, x, y;
    std::getline(fields, glyph, '\t');
    std::getline(fields, name, '\t');
    std::getline(fields, x, '\t');
    std::getline(fields, y, '\t');
    // Going through a double and the same stream format as anchor_lines makes the spelling of a
    // number irrelevant: "700.0" and "700" both come out as 700.
    out << glyph << '\t' << name << '\t' << std::stod(x) << '\t' << std::stod(y) << '\n';
  }
  return out.str();
}

// The key must be present and hold an array, as neither lookup is checked.
std::size_t listed_filters(const UfoFont& ufo) {
  return ufo.lib.find("com.github.googlei18n.ufo2ft.filters")->array()->size();
}

TEST(PropagatedAnchors, AreTheCompilersOwn) {
  ExportedFamily family;
  family.ufos.push_back({"Accented.ufo", accented(), {}, {}});
  // The reference has to be taken first: the next call changes this same UFO in place, adding the
  // anchors and dropping the filter that the script is to run.
  const std::string expected = reference_lines(family.ufos.front().ufo);
  propagate_anchors_before_compiling(family);
  const UfoFont& ufo = family.ufos.front().ufo;
  EXPECT_EQ(anchor_lines(ufo), expected);
  // The mark's own "top" replaces the letter's; the ligature numbers both.
  EXPECT_NE(expected.find("aacute\ttop\t252.25\t700"), std::string::npos) << expected;
  // Both positions can be worked out by hand. The acute's "top" (12.25, 650) moved by (240, 50)
  // gives (252.25, 700), and the "top" of "b" (300, 700.5) moved by (500, 0) gives (800, 700.5).
  // Checking the reference itself also keeps the equality above from holding between two empty
  // texts.
  EXPECT_NE(expected.find("a_b\ttop_2\t800\t700.5"), std::string::npos) << expected;
  // The filter has run: the compiler runs only the others.
  ASSERT_EQ(listed_filters(ufo), 1u);
  EXPECT_EQ(*ufo.lib.find("com.github.googlei18n.ufo2ft.filters")->array()->front().dict()->find("name")->string(),
            "flattenComponents");
}

// In each case the whole UFO must stay as it was, not just the glyph that causes the trouble.
TEST(PropagatedAnchors, LeftToTheCompilerWhereItsResultHangsOnMore) {
  struct Case {
    const char* what;
    std::function<void(UfoFont&)> change;
  };
  // In the last case, "a_b" already carries a numbered "top_2" from its own two letters. The "a"
  // and "b" placed beside it each bring a plain "top", and numbering those would yield a second
  // "top_2".
  const Case cases[] = {
      {"a composite of marks named as a ligature takes the lowest mark's anchors",
       [](UfoFont& u) { u.layers.front().glyphs.push_back(composite("acute_grave", {placed("acutecomb", 0, 0), placed("gravecomb", 0, 300)})); }},
      {"the filter names its glyphs",
       [](UfoFont& u) { u.lib.set("com.github.googlei18n.ufo2ft.filters", ufo::PlistValue{ufo::PlistArray{filter_entry("propagateAnchors", {"aacute"})}}); }},
      {"another filter runs first",
       [](UfoFont& u) { u.lib.set("com.github.googlei18n.ufo2ft.filters", ufo::PlistValue{ufo::PlistArray{filter_entry("flattenComponents"), filter_entry("propagateAnchors")}}); }},
      {"a filter without a name, which the compiler refuses",
       [](UfoFont& u) {
         ufo::PlistDict nameless;
         nameless.entries.push_back({"pre", ufo::PlistValue{true}});
         u.lib.set("com.github.googlei18n.ufo2ft.filters", ufo::PlistValue{ufo::PlistArray{ufo::PlistValue{nameless}}});
       }},
      {"glyphs left out are drawn into composites first",
       [](UfoFont& u) { u.lib.entries.push_back({"public.skipExportGlyphs", ufo::PlistValue{ufo::PlistArray{ufo::PlistValue{std::string("gravecomb")}}}}); }},
      {"an anchor without a name",
       [](UfoFont& u) { u.layers.front().glyphs.front().anchors.push_back(UfoAnchor{std::nullopt, 1, 1}); }},
      {"components in a loop",
       [](UfoFont& u) { u.layers.front().glyphs.push_back(composite("loop1", {placed("loop2", 0, 0)})); u.layers.front().glyphs.push_back(composite("loop2", {placed("loop1", 0, 0)})); }},
      {"two anchors would take one name",
       [](UfoFont& u) { u.layers.front().glyphs.push_back(composite("a_b_x", {placed("a_b", 0, 0), placed("a", 900, 0), placed("b", 1400, 0)})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new family per case keeps one change from reaching the next.
    ExportedFamily family;
    family.ufos.push_back({"Accented.ufo", accented(), {}, {}});
    c.change(family.ufos.front().ufo);
    // Copied after the change and before the call, so the comparison shows what the call did and
    // not what the case set up.
    const UfoFont before = family.ufos.front().ufo;
    propagate_anchors_before_compiling(family);
    const UfoFont& after = family.ufos.front().ufo;
    EXPECT_TRUE(after.layers.front().glyphs == before.layers.front().glyphs);
    // The filter list matters as much as the glyphs: if the entry were dropped without the anchors
    // being added, the compiler would no longer propagate them and they would be lost.
    EXPECT_TRUE(after.lib == before.lib);
  }
}

}  // namespace
}  // namespace propagated_anchors_test
}  // namespace tv
