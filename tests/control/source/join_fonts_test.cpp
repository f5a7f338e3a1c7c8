// Joins mode on real fonts from Debian packages: every pair composed by the
// document and measured, and a few pairs checked against their outlines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/links/join_measure.h"
#include "control/links/join_verdicts.h"
#include "control/source/pair_rows.h"
#include "control/source/shaping.h"
#include "core/geom/path.h"
#include "support.h"

namespace tv {
namespace join_fonts_test {
namespace {

namespace fs = std::filesystem;

using test::AMIRI;
using test::KAUSHAN;
using test::LOBSTER_TWO;

FontSession open_in_joins_mode(const char* path) {
  Result<FontSession> r = open_font_session({fs::path(path)}, false);
  EXPECT_TRUE(r.ok()) << r.message();
  if (!r.ok()) return FontSession{};
  FontSession s = std::move(r).value();
  set_pairs_mode(s, true);
  return s;
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void expect_sane(const JoinMeasure& m, const std::string& pair) {
  SCOPED_TRACE(pair);
  EXPECT_TRUE(std::isfinite(m.max_angle));
  EXPECT_GE(m.max_angle, 0.0);
  EXPECT_LE(m.max_angle, 90.0);
  for (const JoinHit& h : m.hits) {
    EXPECT_TRUE(std::isfinite(h.x) && std::isfinite(h.y));
    EXPECT_LE(h.angle, m.max_angle);
  }
  if (m.gap) {
    EXPECT_TRUE(finite(m.gap->first_point) && finite(m.gap->second_point));
    EXPECT_GT(m.gap->distance, 0.5);
    EXPECT_TRUE(m.hits.empty());
  }
  if (m.knot) {
    EXPECT_GE(m.knot->depth, 0.0);
    EXPECT_LE(m.knot->depth, 60.0);
    EXPECT_TRUE(finite(m.knot->position));
  }
}

struct FontCase {
  const char* path;
  GlyphGroup group;  // the group every pair of the font must include
  std::size_t least_pairs;
};

class JoinFonts : public testing::TestWithParam<FontCase> {};

TEST_P(JoinFonts, EveryPairMeasuresFinite) {
  const FontCase& c = GetParam();
  FontSession s = open_in_joins_mode(c.path);
  ASSERT_TRUE(s.pairs);
  ASSERT_GE(s.rows.size(), c.least_pairs);
  std::size_t measured = 0, in_group = 0;
  for (std::size_t row = 0; row < s.rows.size(); ++row) {
    if (s.rows[row].group == c.group) in_group += 1;
    const std::optional<PairOutlines> o = pair_outlines(s, row, 0);
    if (!o) continue;
    const JoinMeasure m = o->ligature ? ligature_measure()
                                      : analyze_join(o->first, o->second, s.units_per_em);
    expect_sane(m, s.rows[row].name);
    measured += 1;
  }
  EXPECT_GT(in_group, 0u);
  EXPECT_EQ(measured, s.rows.size());  // a compiled font composes every pair
}

INSTANTIATE_TEST_SUITE_P(ScriptAndArabic, JoinFonts,
                         testing::Values(FontCase{LOBSTER_TWO, GROUP_JOINS_LOWERCASE, 1352},
                                         FontCase{KAUSHAN, GROUP_JOINS_LOWERCASE, 1352},
                                         FontCase{AMIRI, GROUP_JOINS_ARABIC, 644}));

}  // namespace
}  // namespace join_fonts_test
}  // namespace tv

namespace tv {
namespace join_fonts_test {
namespace {

// Pairs checked by eye against pictures of their two outlines.
TEST(JoinFonts, PairsCheckedAgainstTheirOutlines) {
  struct Case {
    const char* font;
    const char* pair;
    std::size_t hits;
    double angle;              // the largest, within a degree
    std::optional<double> gap;  // within a unit
  };
  const Case cases[] = {
      // Lobster Two's lowercase run into each other near the baseline.
      {LOBSTER_TWO, "n\u2192n", 2, 28.8, std::nullopt},
      {LOBSTER_TWO, "o\u2192n", 2, 66.8, std::nullopt},
      // Its capitals stand apart: the A's right foot 92 units from the n.
      {LOBSTER_TWO, "A\u2192n", 0, 0, 92.0},
      // Kaushan Script's letters do not touch.
      {KAUSHAN, "n\u2192n", 0, 0, 59.0},
      // Amiri's beh joins the next beh along the baseline stroke; its
      // steeper crossing is 22.9° where the curves cross (20.4° along the
      // flattened edges).
      {AMIRI, "\u0628\u2192\u0628", 2, 22.9, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.pair);
    FontSession s = open_in_joins_mode(c.font);
    const auto row = s.row_by_name.find(std::string(c.pair));
    ASSERT_NE(row, s.row_by_name.end());
    const std::optional<PairOutlines> o = pair_outlines(s, row->second, 0);
    ASSERT_TRUE(o);
    ASSERT_FALSE(o->ligature);
    const JoinMeasure m = analyze_join(o->first, o->second, s.units_per_em);
    EXPECT_EQ(m.hits.size(), c.hits);
    EXPECT_NEAR(m.max_angle, c.angle, 1.0);
    ASSERT_EQ(m.gap.has_value(), c.gap.has_value());
    if (c.gap) {
      EXPECT_NEAR(m.gap->distance, *c.gap, 1.0);
    }
  }
}

}  // namespace
}  // namespace join_fonts_test
}  // namespace tv

namespace tv {
namespace join_fonts_test {
namespace {

struct ReferenceCrossing {
  double x = 0, y = 0, angle = 0;
};

// The seen crossings of a composed pair, from fontTools' outlines of the
// same glyphs at the same places (tests/tools/join_crossings.py): fine
// pieces of the curves intersected by brute force, the angle between the
// curves' own tangents.
std::vector<ReferenceCrossing> reference_crossings(const char* font, const PairLayout& layout) {
  std::string command = "/usr/bin/python3 " + std::string(TV_TOOLS) + "/join_crossings.py '" + font + "'";
  for (const PairGlyph& g : layout.glyphs) {
    char place[96];
    std::snprintf(place, sizeof place, ",%.6f,%.6f,%d", g.x, g.y, g.second ? 1 : 0);
    command += " '" + g.name + place + "'";
  }
  std::vector<ReferenceCrossing> out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  ReferenceCrossing c;
  while (std::fscanf(pipe, "%lf %lf %lf", &c.x, &c.y, &c.angle) == 3) out.push_back(c);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// The largest angle of a join pinned to a degree on real script fonts,
// against crossings found without the program's geometry: a change of how
// the crossings are found, flattened, probed or narrowed shows here.
TEST(JoinFonts, TheLargestAngleIsThatOfTheCurvesWhereTheyCross) {
  struct Case {
    const char* font;
    const char* pair;
  };
  const Case cases[] = {
      {LOBSTER_TWO, "n\u2192o"},
      {LOBSTER_TWO, "o\u2192n"},
      {LOBSTER_TWO, "n\u2192n"},
      {AMIRI, "\u0628\u2192\u0628"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.pair);
    if (!fs::exists(c.font)) GTEST_SKIP() << c.font << " is not installed";
    FontSession s = open_in_joins_mode(c.font);
    const auto row = s.row_by_name.find(std::string(c.pair));
    ASSERT_NE(row, s.row_by_name.end());
    const std::shared_ptr<const PairLayout> layout = compose_pair(s, row->second, 0);
    ASSERT_TRUE(layout);
    const std::optional<PairOutlines> o = pair_outlines(s, row->second, 0);
    ASSERT_TRUE(o);
    const JoinMeasure m = analyze_join(o->first, o->second, s.units_per_em);
    const std::vector<ReferenceCrossing> reference = reference_crossings(c.font, *layout);
    ASSERT_FALSE(reference.empty());
    double widest = 0;
    for (const ReferenceCrossing& r : reference) widest = std::max(widest, r.angle);
    EXPECT_NEAR(m.max_angle, widest, 1.0);
    // Every hit is one of the crossings, at its angle.
    for (const JoinHit& h : m.hits) {
      const auto near = std::min_element(reference.begin(), reference.end(), [&](const auto& a, const auto& b) {
        return std::hypot(a.x - h.x, a.y - h.y) < std::hypot(b.x - h.x, b.y - h.y);
      });
      EXPECT_LT(std::hypot(near->x - h.x, near->y - h.y), 1.0) << h.x << ";" << h.y;
      EXPECT_NEAR(h.angle, near->angle, 1.0) << h.x << ";" << h.y;
    }
  }
}

}  // namespace
}  // namespace join_fonts_test
}  // namespace tv
