// The crossings that make a pair of a real font suspect are real notches,
// and every real notch makes its pair suspect. The reference is made here,
// apart from the join measure: the two outlines finely flattened and
// united by the non-zero rule, their true crossings, and the opening of the
// united silhouette at each sampled on circles of 0.25 to 1.5 units (see
// silhouette_reference.h). Every knot's vertex shows on the silhouette.

#include <gtest/gtest.h>

#include <algorithm>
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
using test::kSilhouetteRadii;
using test::Silhouette;
using test::SilhouetteCorner;

// A notch a reviewer sees: white of at least 27° between its sides over
// the first half unit round the crossing (radii 0.25 and 0.5).
bool real_notch(const SilhouetteCorner& k) {
  return k.white[0] && k.white[1] && k.angle[0] >= 27 && k.angle[1] >= 27;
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

struct SuspectCase {
  const char* path;
  // Pairs suspect by angle: notches whose crossing fell near a vertex of
  // the flattening were missed once (Lobster Two then gave 424).
  std::size_t least_suspects;
};

class JoinFeatures : public testing::TestWithParam<SuspectCase> {};

TEST_P(JoinFeatures, SuspectCornersAreRealNotchesAndRealNotchesSuspect) {
  const SuspectCase& c = GetParam();
  Result<FontSession> opened = open_font_session({fs::path(c.path)}, false);
  ASSERT_TRUE(opened.ok()) << opened.message();
  FontSession s = std::move(opened).value();
  set_pairs_mode(s, true);
  std::size_t suspects = 0;
  for (std::size_t row = 0; row < s.rows.size(); ++row) {
    const std::optional<PairOutlines> o = pair_outlines(s, row, 0);
    if (!o || o->ligature) continue;
    const JoinMeasure m = analyze_join(o->first, o->second, s.units_per_em);
    SCOPED_TRACE(s.rows[row].name);
    const Silhouette silhouette(o->first, o->second);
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
      continue;
    }
    ++suspects;
    for (const JoinHit& h : m.hits) {
      if (h.angle < kSuspectAngle) continue;
      // Where the curves truly cross, at the silhouette's angle there.
      const auto k = std::min_element(corners.begin(), corners.end(),
                                      [&](const SilhouetteCorner& a, const SilhouetteCorner& b) {
                                        return std::hypot(a.p.x - h.x, a.p.y - h.y) <
                                               std::hypot(b.p.x - h.x, b.p.y - h.y);
                                      });
      ASSERT_NE(k, corners.end()) << "hit at " << h.x << ", " << h.y << " where nothing crosses";
      EXPECT_LE(std::hypot(k->p.x - h.x, k->p.y - h.y), 0.05) << "hit at " << h.x << ", " << h.y;
      EXPECT_TRUE(real_notch(*k) && same_angle(*k, h.angle))
          << "hit at " << h.x << ", " << h.y << ", " << h.angle << "°: " << opening(*k);
    }
  }
  EXPECT_GE(suspects, c.least_suspects);
}

INSTANTIATE_TEST_SUITE_P(ScriptAndArabic, JoinFeatures,
                         testing::Values(SuspectCase{LOBSTER_TWO, 480}, SuspectCase{KAUSHAN, 3},
                                         SuspectCase{AMIRI, 70}));

}  // namespace
}  // namespace join_corners_test
}  // namespace tv
