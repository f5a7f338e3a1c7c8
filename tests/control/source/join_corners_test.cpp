// The crossings that make a pair of a real font suspect are real notches,
// and every real notch makes its pair suspect. The reference is made here,
// apart from the join measure: the two outlines finely flattened and
// united by the non-zero rule, their true crossings, and the opening of the
// united silhouette at each sampled on circles of 0.25 to 1.5 units (see
// silhouette_reference.h). Every knot's vertex shows on the silhouette.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "control/links/join_measure.h"
#include "control/links/join_verdicts.h"
#include "control/source/pair_rows.h"
#include "control/source/shaping.h"
#include "silhouette_reference.h"
#include "support.h"

namespace tv {
namespace join_corners_test {
namespace {

namespace fs = std::filesystem;

using test::AMIRI;
using test::KAUSHAN;
using test::LOBSTER_TWO;
using test::THOLOTH;
using test::kSilhouetteRadii;
using test::Silhouette;
using test::SilhouetteCorner;

// A notch a reviewer sees: white of at least 27° between its sides from
// a quarter of a unit round the crossing out to a unit and a half; a
// crevice that closes or narrows within that is none.
bool real_notch(const SilhouetteCorner& k) {
  if (!k.white_everywhere()) return false;
  return std::all_of(k.angle.begin(), k.angle.end(), [](double a) { return a >= 27; });
}

// The hit's angle is the crossing's: that of the curves' tangents where
// two sides simply cross, or the silhouette's opening where a corner of
// one letter lies at the crossing.
bool same_angle(const SilhouetteCorner& k, double angle) {
  if (std::abs(k.tangent_angle - angle) <= 1) return true;
  for (std::size_t i = 0; i < k.angle.size(); ++i)
    if (k.white[i] && std::abs(k.angle[i] - angle) <= 1) return true;
  return false;
}

std::string opening(const SilhouetteCorner& k) {
  std::string out = "tangents " + std::to_string(k.tangent_angle) + "°, opening";
  for (std::size_t i = 0; i < k.angle.size(); ++i)
    out += " " + std::to_string(kSilhouetteRadii[i]) + ":" +
           (k.white[i] ? std::to_string(k.angle[i]) : std::string("ink"));
  return out;
}

// The measure of one pair against the reference: every hit of 30° or more
// is a real notch at a true crossing, at the silhouette's angle there, and
// no real notch of 33° or more is left unflagged. Whether it is suspect.
bool check_against_silhouette(const OutlinePath& first, const OutlinePath& second,
                              double units_per_em) {
  const JoinMeasure m = analyze_join(first, second, units_per_em);
  const Silhouette silhouette(first, second);
  if (m.knot) {
    // A knot stands out of the pair: white beside its vertex, never a
    // point buried in the other letter.
    EXPECT_TRUE(silhouette.white_near(m.knot->position, 1.0))
        << "knot at " << m.knot->position.x << ", " << m.knot->position.y;
  }
  const std::vector<SilhouetteCorner> corners = silhouette.corners();
  if (m.max_angle < kSuspectAngle) {
    // Nothing flagged: no notch of 33° or more, whatever the radius.
    for (const SilhouetteCorner& k : corners)
      EXPECT_FALSE(k.white_everywhere() && k.least_angle() >= 33)
          << "unflagged notch at " << k.p.x << ", " << k.p.y << ": " << opening(k);
    return false;
  }
  for (const JoinHit& h : m.hits) {
    if (h.angle < kSuspectAngle) continue;
    // Where the curves truly cross, at the silhouette's angle there.
    const auto k = std::min_element(corners.begin(), corners.end(),
                                    [&](const SilhouetteCorner& a, const SilhouetteCorner& b) {
                                      return std::hypot(a.p.x - h.x, a.p.y - h.y) <
                                             std::hypot(b.p.x - h.x, b.p.y - h.y);
                                    });
    if (k == corners.end()) {
      ADD_FAILURE() << "hit at " << h.x << ", " << h.y << " where nothing crosses";
      continue;
    }
    EXPECT_LE(std::hypot(k->p.x - h.x, k->p.y - h.y), 0.05) << "hit at " << h.x << ", " << h.y;
    EXPECT_TRUE(real_notch(*k) && same_angle(*k, h.angle))
        << "hit at " << h.x << ", " << h.y << ", " << h.angle << "°: " << opening(*k);
  }
  return true;
}

struct SuspectCase {
  const char* path;
  // Pairs suspect by angle: notches whose crossing fell near a vertex of
  // the flattening were missed once (Lobster Two then gave 424).
  std::size_t least_suspects;
  std::size_t every = 1;  // the pairs measured: one in `every`, to keep the run short
};

class JoinFeatures : public testing::TestWithParam<SuspectCase> {};

TEST_P(JoinFeatures, SuspectCornersAreRealNotchesAndRealNotchesSuspect) {
  const SuspectCase& c = GetParam();
  Result<FontSession> opened = open_font_session({fs::path(c.path)}, false);
  ASSERT_TRUE(opened.ok()) << opened.message();
  FontSession s = std::move(opened).value();
  set_pairs_mode(s, true);
  std::size_t suspects = 0;
  for (std::size_t row = 0; row < s.rows.size(); row += c.every) {
    const std::optional<PairOutlines> o = pair_outlines(s, row, 0);
    if (!o || o->ligature) continue;
    SCOPED_TRACE(s.rows[row].name);
    suspects += check_against_silhouette(o->first, o->second, s.units_per_em);
  }
  EXPECT_GE(suspects, c.least_suspects);
}

INSTANTIATE_TEST_SUITE_P(ScriptAndArabic, JoinFeatures,
                         testing::Values(SuspectCase{LOBSTER_TWO, 480}, SuspectCase{KAUSHAN, 3},
                                         SuspectCase{AMIRI, 70},
                                         // A thuluth design: baseline joins whose
                                         // crevices close within a unit.
                                         SuspectCase{THOLOTH, 5, 4}));

Point turned(Point p, double degrees) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

OutlinePath polygon(std::initializer_list<Point> points, double degrees) {
  OutlinePath p;
  bool first = true;
  for (Point q : points) {
    if (first) p.move_to(turned(q, degrees));
    else p.line_to(turned(q, degrees));
    first = false;
  }
  p.close();
  return p;
}

TEST(JoinFeatures, SyntheticPairsAgreeWithTheSilhouette) {
  const double d = M_PI / 180;
  // A stroke leaves the bar's top at 85°, bends 0.3 units up and runs on
  // at 15°: the white opens wide at the crossing but is a 15–25° crevice
  // from there on.
  const Point bend{0.3 / std::tan(85 * d), 0.3};
  const Point on = bend + Point{std::cos(15 * d), std::sin(15 * d)} * 300;
  // A corner of the first letter lying on the second's top edge, the side
  // after it running along that edge: the silhouette turns 4° there.
  const double t4 = std::tan(4 * d), t6 = std::tan(6.5 * d);
  // A bowl dipping into the bar and out again 42 units on, crossing its
  // top at 30.7° each way.
  const double k = std::tan(30.7 * d) / 42, y40 = k * (1600 - 441);
  struct Case {
    const char* what;
    std::function<OutlinePath(double)> first, second;
    bool suspect;
  };
  const Case cases[] = {
      {"a crevice that narrows within a unit",
       [](double t) { return polygon({{-200, -40}, {400, -40}, {400, 0}, {-200, 0}}, t); },
       [&](double t) { return polygon({{-20 / std::tan(85 * d), -20}, bend, on, {on.x, -20}}, t); },
       true},  // the far side, at 90°, is a real notch
      {"a corner on the other letter's edge",
       [&](double t) {
         return polygon({{0, 0}, {50, 0}, {50, -20}, {-300, -20 - 350 * t6}, {-300, 300 * t4}}, t);
       },
       [](double t) { return polygon({{-200, -40}, {300, -40}, {300, 0}, {-200, 0}}, t); }, false},
      {"two crossings of one bowl and one bar",
       [](double t) { return polygon({{-200, -40}, {200, -40}, {200, 0}, {-200, 0}}, t); },
       [&](double t) {
         OutlinePath p;
         p.move_to(turned({-40, y40}, t));
         p.quad_to(turned({0, y40 - 80 * k * 40}, t), turned({40, y40}, t));
         p.line_to(turned({40, 60}, t));
         p.line_to(turned({-40, 60}, t));
         p.close();
         return p;
       },
       true},
  };
  for (const Case& c : cases) {
    for (const double turn : {0.0, 33.0, 200.0}) {
      SCOPED_TRACE(testing::Message() << c.what << ", turned " << turn);
      const OutlinePath first = c.first(turn), second = c.second(turn);
      EXPECT_EQ(check_against_silhouette(first, second, 1000), c.suspect);
      const JoinMeasure m = analyze_join(first, second, 1000);
      // Near where the first letter's corner or the crevice lies, no
      // suspect angle.
      for (const JoinHit& h : m.hits) {
        if (std::hypot(h.x, h.y) < 2) {
          EXPECT_LT(h.angle, kSuspectAngle) << h.x << ", " << h.y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace join_corners_test
}  // namespace tv
