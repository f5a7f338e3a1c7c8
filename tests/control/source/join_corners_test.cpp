// The crossings that make a pair of a real font suspect are real corners:
// each steep hit of the join measure is checked against a brute-force
// search made here on finely sampled outlines, with angles from the
// curves' derivatives and the silhouette tested by the non-zero rule; and
// every knot's vertex shows on the silhouette.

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
#include "core/geom/bezier.h"
#include "support.h"

namespace tv {
namespace join_corners_test {
namespace {

namespace fs = std::filesystem;

using test::AMIRI;
using test::KAUSHAN;
using test::LOBSTER_TWO;

// Every segment cut into this many pieces of equal parameter.
constexpr int kPieces = 400;

struct FineEdge {
  Point a, b;
  BezierSegment segment;  // where it came from
  double t0 = 0, t1 = 0;
};

struct Fine {
  std::vector<std::vector<FineEdge>> contours;
};

Fine sample(const OutlinePath& path) {
  Fine out;
  std::vector<FineEdge> contour;
  Point current, start;
  auto close = [&] {
    if (!contour.empty() && length(current - start) > 0)
      contour.push_back({current, start, BezierSegment::line(current, start), 0, 1});
    if (!contour.empty()) out.contours.push_back(std::move(contour));
    contour.clear();
    current = start;
  };
  auto add = [&](const BezierSegment& s) {
    const int n = s.kind == SegmentKind::Line ? 1 : kPieces;
    Point last = s.start();
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n;
      const Point p = point_at(s, t);
      contour.push_back({last, p, s, double(i - 1) / n, t});
      last = p;
    }
    current = s.end();
  };
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        close();
        current = start = e.pts[0];
        break;
      case PathVerb::Line:
        add(BezierSegment::line(current, e.pts[0]));
        break;
      case PathVerb::Quad:
        add(BezierSegment::quad(current, e.pts[0], e.pts[1]));
        break;
      case PathVerb::Cubic:
        add(BezierSegment::cubic(current, e.pts[0], e.pts[1], e.pts[2]));
        break;
      case PathVerb::Close:
        close();
        break;
    }
  }
  close();
  return out;
}

bool inside(const Fine& f, Point p) {
  int w = 0;
  for (const auto& c : f.contours)
    for (const FineEdge& e : c) {
      if ((e.a.y <= p.y) == (e.b.y <= p.y)) continue;
      const double x = e.a.x + (p.y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
      if (x > p.x) w += e.b.y > e.a.y ? 1 : -1;
    }
  return w != 0;
}

// Some point of the circle of radius `r` round `p` is outside both.
bool white_near(const Fine& f1, const Fine& f2, Point p, double r) {
  for (int k = 0; k < 120; ++k) {
    const double t = 2 * M_PI * k / 120;
    const Point q = p + Point{std::cos(t), std::sin(t)} * r;
    if (!inside(f1, q) && !inside(f2, q)) return true;
  }
  return false;
}

struct Corner {
  Point p;
  double angle = 0;
};

Point unit(Point d) {
  const double l = length(d);
  return l > 0 ? d * (1 / l) : d;
}

// The crossings of the two outlines within `reach` of `near` that lie on
// the silhouette: white somewhere on a small circle round them.
std::vector<Corner> corners_near(const Fine& f1, const Fine& f2, Point near, double reach) {
  auto close_by = [&](const FineEdge& e) {
    return std::min(e.a.x, e.b.x) <= near.x + reach && std::max(e.a.x, e.b.x) >= near.x - reach &&
           std::min(e.a.y, e.b.y) <= near.y + reach && std::max(e.a.y, e.b.y) >= near.y - reach;
  };
  std::vector<const FineEdge*> e1, e2;
  for (const auto& c : f1.contours)
    for (const FineEdge& e : c)
      if (close_by(e)) e1.push_back(&e);
  for (const auto& c : f2.contours)
    for (const FineEdge& e : c)
      if (close_by(e)) e2.push_back(&e);
  std::vector<Corner> out;
  for (const FineEdge* a : e1)
    for (const FineEdge* b : e2) {
      const Point da = a->b - a->a, db = b->b - b->a;
      const double c = cross(da, db);
      if (c == 0) continue;
      const Point d = b->a - a->a;
      const double s = cross(d, db) / c, r = cross(d, da) / c;
      if (s < 0 || s > 1 || r < 0 || r > 1) continue;
      const Point p = a->a + da * s;
      const Point u1 = unit(derivative_at(a->segment, a->t0 + s * (a->t1 - a->t0)));
      const Point u2 = unit(derivative_at(b->segment, b->t0 + r * (b->t1 - b->t0)));
      const double angle = std::acos(std::min(1.0, std::abs(dot(u1, u2)))) * 180 / M_PI;
      if (white_near(f1, f2, p, 1.5)) out.push_back({p, angle});
    }
  return out;
}

struct SuspectCase {
  const char* path;
  // Pairs suspect by angle: notches whose crossing fell near a vertex of
  // the flattening were missed once (Lobster Two then gave 424).
  std::size_t least_suspects;
};

class JoinFeatures : public testing::TestWithParam<SuspectCase> {};

TEST_P(JoinFeatures, SteepHitsAndKnotsLieOnTheSilhouette) {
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
    if (m.max_angle < kSuspectAngle && !m.knot) continue;
    SCOPED_TRACE(s.rows[row].name);
    const Fine f1 = sample(o->first), f2 = sample(o->second);
    if (m.knot) {
      // A knot stands out of the pair: white beside its vertex, never a
      // point buried in the other letter.
      EXPECT_TRUE(white_near(f1, f2, m.knot->position, 1.5))
          << "knot at " << m.knot->position.x << ", " << m.knot->position.y;
    }
    if (m.max_angle < kSuspectAngle) continue;
    ++suspects;
    for (const JoinHit& h : m.hits) {
      if (h.angle < kSuspectAngle) continue;
      const std::vector<Corner> found = corners_near(f1, f2, {h.x, h.y}, 3);
      const bool real = std::any_of(found.begin(), found.end(), [&](const Corner& k) {
        return std::hypot(k.p.x - h.x, k.p.y - h.y) <= 1 && std::abs(k.angle - h.angle) <= 1;
      });
      EXPECT_TRUE(real) << "hit at " << h.x << ", " << h.y << ", " << h.angle << "°";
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
