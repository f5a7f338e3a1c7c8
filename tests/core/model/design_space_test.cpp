/*
 * Checks how locations on a font's axes are interpreted: mapped to design values, matched to the
 * nearest master, written as and read from brace layer names, and tested against substitution
 * rules. Most tests share one weight axis running 100, 400, 900 with masters at 400 and 700. The
 * rule tests add glyphs whose layer widths reveal which glyph a layer was copied from. Rules are
 * applied destructively to a font, so each case there builds a fresh one.
 */
#include "core/model/design_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tv {
namespace design_space_test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Axis weight_axis() {
  Axis a;
  a.tag = "wght";
  a.name = "Weight";
  a.min = 100;
  a.default_value = 400;
  a.max = 900;
  return a;
}

Master master_at(std::string id, double wght) {
  Master m;
  m.id = std::move(id);
  m.location["wght"] = wght;
  return m;
}

// In normalised terms m01 sits at 0, the default, and m02 at (700 - 400) / (900 - 400) = 0.6.
Font two_master_font() {
  Font f;
  f.axes = {weight_axis()};
  f.masters = {master_at("m01", 400), master_at("m02", 700)};
  return f;
}

// Inputs outside the map take the nearest end's output, so 50 gives 20 and 1000 gives 200. Between
// pairs the result is linear: 250 is halfway from 100 to 400 and gives 50, and 650 is halfway from
// 400 to 900 and gives 140. The three maps hold the same usable pairs, so order and unusable
// entries must make no difference.
TEST(MapAxisValue, InterpolatesBetweenSortedFinitePairs) {
  Axis a = weight_axis();
  const std::vector<std::vector<std::pair<double, double>>> maps = {
      {{100, 20}, {400, 80}, {900, 200}},
      {{900, 200}, {100, 20}, {400, 80}},
      {{400, 80}, {nan, 5}, {900, 200}, {100, 20}, {300, inf}},  // unusable pairs dropped
  };
  for (const auto& map : maps) {
    a.map = map;
    SCOPED_TRACE(map.size());
    EXPECT_DOUBLE_EQ(map_axis_value(a, 50), 20);
    EXPECT_DOUBLE_EQ(map_axis_value(a, 250), 50);
    EXPECT_DOUBLE_EQ(map_axis_value(a, 650), 140);
    EXPECT_DOUBLE_EQ(map_axis_value(a, 900), 200);
    EXPECT_DOUBLE_EQ(map_axis_value(a, 1000), 200);
  }
  // Fewer than two usable pairs leave the value alone.
  for (const auto& map : std::vector<std::vector<std::pair<double, double>>>{
           {}, {{100, 20}}, {{100, 20}, {nan, 30}}}) {
    // One pair gives no slope to interpolate with. The third map has two entries but counts as
    // one, because the pair with a NaN input is dropped before counting.
    a.map = map;
    EXPECT_EQ(map_axis_value(a, 250), 250);
  }
  // Equal inputs keep their order: the step takes the first output at it.
  a.map = {{400, 50}, {400, 90}, {100, 0}};
  // Sorting puts (100, 0) first and leaves 50 ahead of 90 at input 400. At 400 itself the first
  // output applies; just past it the value is beyond the last pair and takes 90.
  EXPECT_DOUBLE_EQ(map_axis_value(a, 400), 50);
  EXPECT_DOUBLE_EQ(map_axis_value(a, 401), 90);
}

TEST(NearestMaster, PicksTheClosestInNormalisedCoordinates) {
  const Font f = two_master_font();
  struct Case {
    Location at;
    const char* id;
  };
  // An axis missing from the location counts as its default, so "{}" and a location with just opsz
  // both normalise to 0 and land on m01. At 560 the coordinate is 0.32, with squared distances
  // 0.1024 to m01 and 0.0784 to m02.
  const Case cases[] = {
      {{{"wght", 600}}, "m02"},   // 0.4: distances 0.16 and 0.04
      {{{"wght", 550}}, "m01"},   // 0.3: a tie keeps the earlier master
      {{{"wght", 560}}, "m02"},
      {{}, "m01"},                // at the default
      {{{"wght", 5000}}, "m02"},  // beyond max counts as max
      {{{"opsz", 12}}, "m01"},    // axes the font lacks play no part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Master* m = nearest_master(f, c.at);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->id, c.id);
    // Compares addresses: the result has to point into f.masters, so it is tied to the font it
    // came from.
    EXPECT_EQ(m, &f.masters[m == &f.masters[0] ? 0 : 1]);  // a reference, not a copy
  }
}

// Each side of the default is scaled by its own mapped length, 300 below and 400 above, with the
// ends at -1 and 1. So 240 becomes -160 / 300, about -0.53, which is nearer to light at -1 than to
// regular at 0.
TEST(NearestMaster, MapsEachSideOfTheDefaultOnItsOwn) {
  Font f = two_master_font();
  f.masters = {master_at("light", 100), master_at("regular", 400), master_at("bold", 900)};
  // The map squeezes the bold side: 700 maps to 300 of 400 above the default.
  f.axes[0].map = {{100, 100}, {400, 400}, {700, 700}, {900, 800}};
  EXPECT_EQ(nearest_master(f, {{"wght", 700}})->id, "bold");  // normalised 0.75
  EXPECT_EQ(nearest_master(f, {{"wght", 600}})->id, "regular");  // 0.5: tie, earlier wins
  EXPECT_EQ(nearest_master(f, {{"wght", 240}})->id, "light");
}

TEST(NearestMaster, SurvivesFontsWithoutMastersOrWithBrokenAxes) {
  Font empty = two_master_font();
  empty.masters.clear();
  EXPECT_EQ(nearest_master(empty, {{"wght", 500}}), nullptr);

  // A default-constructed Font already holds a master but no axis in common with the location, and
  // that master is the answer.
  Font one;
  EXPECT_EQ(nearest_master(one, {}), &one.masters[0]);

  Font reversed = two_master_font();
  reversed.axes[0].min = 900;  // min above max: no clamping
  reversed.axes[0].max = 100;
  // std::clamp requires its low bound not to exceed the high one. Here it is enough that a master
  // is still returned.
  EXPECT_NE(nearest_master(reversed, {{"wght", 600}}), nullptr);

  Font unknown = two_master_font();
  unknown.axes[0].min = nan;
  unknown.axes[0].max = nan;
  // Without usable extremes every location normalises to 0: the first wins.
  EXPECT_EQ(nearest_master(unknown, {{"wght", 800}})->id, "m01");

  // A master whose location is not a number never wins.
  Font odd = two_master_font();
  // Its distance is NaN, and a comparison with NaN is false, so m03 cannot beat m02, which lies
  // 0.2 from the requested 0.8.
  odd.masters.push_back(master_at("m03", nan));
  EXPECT_EQ(nearest_master(odd, {{"wght", 800}})->id, "m02");
}

// Tags come out in key order whatever order they were given in. Whole numbers have no decimal
// point, negative zero loses its sign, and small values are written out without an exponent. Whole
// values too large for a signed 64-bit integer stop at its limits.
TEST(LocationLayerName, WritesShortestExactNumbers) {
  struct Case {
    Location loc;
    const char* name;
  };
  const Case cases[] = {
      {{{"wght", 400}, {"opsz", 12.5}}, "{opsz=12.5,wght=400}"},
      {{{"wght", -0.0}}, "{wght=0}"},
      {{}, "{}"},
      {{{"wght", 0.5}}, "{wght=0.5}"},
      {{{"wght", 1e-7}}, "{wght=0.0000001}"},
      {{{"wght", 0.1}}, "{wght=0.1}"},
      {{{"wght", -2.75}}, "{wght=-2.75}"},
      {{{"wght", 1e15}}, "{wght=1000000000000000}"},
      {{{"wght", 1e20}}, "{wght=9223372036854775807}"},  // saturates
      {{{"wght", 1e300}}, "{wght=9223372036854775807}"},
      {{{"wght", -1e300}}, "{wght=-9223372036854775808}"},
      {{{"wght", inf}}, "{wght=inf}"},
      {{{"wght", -inf}}, "{wght=-inf}"},
      {{{"wght", nan}}, "{wght=NaN}"},
      {{{"", 3}}, "{=3}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(location_layer_name(c.loc), c.name);
  }
  // The single entry, as it appears between the braces and commas of a layer name.
  EXPECT_EQ(format_location_entry("wdth", 87.5), "wdth=87.5");
}

TEST(ParseLocationLayerName, ReadsNamesBack) {
  struct Case {
    const char* text;
    // An empty optional means the text is not a location name; an empty Location, as from "{}" or
    // "{,,}", is a successful parse.
    std::optional<Location> loc;
  };
  // Empty entries are skipped, a repeated tag keeps its last value, and an entry splits at its
  // first equals sign. Trimming around tags and values includes Unicode spaces such as U+00A0,
  // U+3000 and U+2028, but white space inside a number rejects the whole name. A number too large
  // for a double, such as 1e400, reads as infinity.
  const Case cases[] = {
      {"{ wght = 400 , }", Location{{"wght", 400}}},
      {"{wght=1,wght=2}", Location{{"wght", 2}}},
      {"{}", Location{}},
      {"{,,}", Location{}},
      {"{opsz=12.5,wght=400}", Location{{"opsz", 12.5}, {"wght", 400}}},
      {"{wght=+5}", Location{{"wght", 5}}},
      {"{wght=-.5}", Location{{"wght", -0.5}}},
      {"{wght=5.}", Location{{"wght", 5}}},
      {"{wght=1e3}", Location{{"wght", 1000}}},
      {"{wght=2.5E-1}", Location{{"wght", 0.25}}},
      {"{wght=1e400}", Location{{"wght", inf}}},
      {"{wght=-INF}", Location{{"wght", -inf}}},
      {"{wght=Infinity}", Location{{"wght", inf}}},
      {"{=7}", Location{{"", 7}}},
      {"{wght=a=1}", std::nullopt},       // the value is "a=1"
      {"{\xC2\xA0wght\xE3\x80\x80=\t400\xE2\x80\xA8}", Location{{"wght", 400}}},
      {"{wght}", std::nullopt},
      {"{wght=abc}", std::nullopt},
      {"wght=400", std::nullopt},
      {"{", std::nullopt},
      {"}", std::nullopt},
      {"{wght=}", std::nullopt},
      {"{wght=0x10}", std::nullopt},   // no hexadecimal
      {"{wght=1e}", std::nullopt},
      {"{wght=.}", std::nullopt},
      {"{wght=++1}", std::nullopt},
      {"{wght=nan(1)}", std::nullopt},
      {"{wght=1 2}", std::nullopt},
      {"{wght=infinit}", std::nullopt},
      {"{wght=1\xC2\xA0" "0}", std::nullopt},  // white space inside the number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_location_layer_name(c.text), c.loc);
  }
  // NaN is unequal to itself, so this case cannot go through the table's equality check and is
  // tested on its own.
  const auto n = parse_location_layer_name("{wght=NaN}");
  ASSERT_TRUE(n);
  EXPECT_TRUE(std::isnan(n->at("wght")));
  EXPECT_TRUE(parse_location_layer_name("{wght=-nan}"));
}

// The values stress exactness: a subnormal, a fraction beyond 1e15, and the neighbour of 0.3 that
// needs 17 significant digits. NaN is left out because equality could not confirm it.
TEST(ParseLocationLayerName, RoundTripsEveryWrittenName) {
  const double values[] = {0.1,      1.0 / 3, 1e-7,    123456.789, -2.5, 400,
                           4.9e-324, 1e15 + 0.5, 0.30000000000000004, inf, -inf};
  for (double v : values) {
    SCOPED_TRACE(v);
    // Using v and its negative together covers both signs of each value and a name with two
    // entries.
    const Location loc{{"wght", v}, {"opsz", -v}};
    const auto back = parse_location_layer_name(location_layer_name(loc));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, loc);
  }
}

TEST(IntermediateLayerNames, ListsBraceKeysInKeyOrder) {
  Glyph g;
  // Indexing the map creates each layer empty, which is enough because just the keys matter. Of
  // the two brace keys, "wd" sorts before "wg".
  for (const char* key : {"m01", "{wght=550}", "m02", "{wdth=75,wght=550}"}) g.layers[key];
  EXPECT_EQ(intermediate_layer_names(g),
            (std::vector<std::string>{"{wdth=75,wght=550}", "{wght=550}"}));
  EXPECT_TRUE(intermediate_layer_names(Glyph{}).empty());
}

// The intermediate layer is one unit wider than the master layer, so a test can tell whether both
// were copied or just one.
Glyph glyph_with_width(std::string name, double width) {
  Glyph g = new_glyph(std::move(name));
  g.layers["m01"].width = width;
  g.layers["{wght=550}"].width = width + 1;
  return g;
}

Font rule_font() {
  Font f = two_master_font();
  // The tests address these by position: 0 is dollar, 2 is a and 3 is b. Filling the list directly
  // is followed by rebuilding the glyph index so that the two agree.
  f.glyphs = {glyph_with_width("dollar", 500), glyph_with_width("dollar.bold", 600),
              glyph_with_width("a", 10), glyph_with_width("b", 20), glyph_with_width("c", 30)};
  rebuild_glyph_index(f);
  return f;
}

// Builds the form of rule with a single axis range, leaving the condition sets empty.
Rule rule(std::string axis, double min, double max,
          std::vector<std::pair<std::string, std::string>> subs) {
  Rule r;
  r.name = "switch";
  r.axis = std::move(axis);
  r.min = min;
  r.max = max;
  r.subs = std::move(subs);
  return r;
}

// Both bounds are inclusive, and the requested value is compared as given: 2000 fails a rule
// ending at 1500 although the axis stops at 900. A rule on an axis the font lacks, or one naming a
// missing glyph, changes nothing. In each case the rules are gone afterwards and the glyph keeps
// its name.
TEST(ApplyRulesAtLocation, CopiesLayersWithinTheRangeAndDropsRules) {
  struct Case {
    Location at;
    Rule r;
    double dollar_width;
  };
  const Case cases[] = {
      {{{"wght", 700}}, rule("wght", 600, 1000, {{"dollar", "dollar.bold"}}), 600},
      {{{"wght", 600}}, rule("wght", 600, 1000, {{"dollar", "dollar.bold"}}), 600},
      {{{"wght", 1000}}, rule("wght", 600, 1000, {{"dollar", "dollar.bold"}}), 600},
      {{{"wght", 500}}, rule("wght", 600, 1000, {{"dollar", "dollar.bold"}}), 500},
      {{}, rule("wght", 600, 1000, {{"dollar", "dollar.bold"}}), 500},   // at default 400
      {{}, rule("wght", 300, 450, {{"dollar", "dollar.bold"}}), 600},
      {{{"wght", 2000}}, rule("wght", 600, 1500, {{"dollar", "dollar.bold"}}), 500},  // no clamp
      {{{"wght", 700}}, rule("wdth", 0, 1000, {{"dollar", "dollar.bold"}}), 500},
      {{{"wght", 700}}, rule("wght", 600, 1000, {{"dollar", "missing"}}), 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dollar_width);
    Font f = rule_font();
    f.rules = {c.r};
    apply_rules_at_location(f, c.at);
    EXPECT_TRUE(f.rules.empty());
    EXPECT_EQ(f.glyphs[0].name, "dollar");
    EXPECT_EQ(f.glyphs[0].layers.at("m01").width, c.dollar_width);
    EXPECT_EQ(f.glyphs[0].layers.at("{wght=550}").width, c.dollar_width + 1);
  }
}

// Pairs run in order on live data: a receives b's layers, width 20, and then b receives c's, width
// 30. Swapping the pairs would leave a with 30. Layers are replaced rather than merged, so b loses
// "extra" once c's are copied in.
TEST(ApplyRulesAtLocation, LaterPairsSeeEarlierCopies) {
  Font f = rule_font();
  f.glyphs[3].layers["extra"].width = 99;  // b has a layer that a lacks
  f.rules = {rule("wght", 0, 1000, {{"a", "b"}, {"b", "c"}})};
  apply_rules_at_location(f, {});
  EXPECT_EQ(f.glyphs[2].layers.at("m01").width, 20);
  EXPECT_EQ(f.glyphs[2].layers.at("extra").width, 99);  // the whole map replaced
  EXPECT_EQ(f.glyphs[3].layers.at("m01").width, 30);
  EXPECT_EQ(f.glyphs[3].layers.count("extra"), 0u);

  Font no_axes = rule_font();
  // Without its axis the rule does not hold even with a range as wide as this one, but it is still
  // removed.
  no_axes.axes.clear();
  no_axes.rules = {rule("wght", 0, 1000, {{"a", "b"}})};
  apply_rules_at_location(no_axes, {});
  EXPECT_TRUE(no_axes.rules.empty());
  EXPECT_EQ(no_axes.glyphs[2].layers.at("m01").width, 10);
}

// A designspace's rule: in design coordinates, through the axis map; any
// set whose every condition holds, an absent bound open.
TEST(ApplyRulesAtLocation, DesignspaceConditionSetsHoldInDesignCoordinates) {
  // Holds no value, and so stands for a bound that is left open on that side.
  const std::optional<double> open;
  Rule both;  // heavy and wide, or very light
  both.subs = {{"dollar", "dollar.bold"}};
  // Conditions within a set must all hold, and one set that holds is enough. Weight 140 maps to
  // about 29.3 and satisfies the second set at any width, while 145 maps to 30.5 and fails it.
  both.conditionsets = {{RuleCondition{"wght", 150, open}, RuleCondition{"wdth", open, 90}},
                        {RuleCondition{"wght", open, 30}}};
  struct Case {
    Location at;
    double dollar_width;
  };
  // User 100-400-900 is design 20-90-220: design 150 is user 630.8, 30 is
  // user 142.9.
  const Case cases[] = {
      {{}, 500},
      {{{"wght", 640}, {"wdth", 85}}, 600},
      {{{"wght", 620}, {"wdth", 85}}, 500},
      {{{"wght", 640}, {"wdth", 95}}, 500},
      {{{"wght", 900}}, 500},  // width at its default, 100
      {{{"wght", 140}, {"wdth", 100}}, 600},
      {{{"wght", 145}}, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(location_layer_name(c.at));
    Font f = rule_font();
    f.axes[0].min = 100;
    // The map moves design values well away from user values, so comparing in the wrong
    // coordinates would show. Weight 620 with width 85 would satisfy the first set as a user
    // value, but maps to 147.2, below 150. Width has no map, so its values are compared unchanged.
    f.axes[0].map = {{100, 20}, {400, 90}, {900, 220}};
    f.axes.push_back(Axis{"wdth", "Width", 75, 100, 125, {}});
    f.rules = {both};
    apply_rules_at_location(f, c.at);
    EXPECT_EQ(f.glyphs[0].layers.at("m01").width, c.dollar_width);
  }
}

// The code point is optional, and leaving it out gives an empty list rather than a zero entry. A
// new glyph has no layers, so callers such as glyph_with_width add their own.
TEST(NewGlyph, IsExportedWithItsCodePoint) {
  const Glyph a = new_glyph("a", 97);
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.unicodes, (std::vector<std::uint32_t>{97}));
  EXPECT_TRUE(a.export_);
  EXPECT_TRUE(a.layers.empty());
  EXPECT_FALSE(a.mark);
  const Glyph b = new_glyph("b");
  EXPECT_TRUE(b.unicodes.empty());
  EXPECT_TRUE(b.export_);
}

}  // namespace
}  // namespace design_space_test
}  // namespace tv
