/*
 * Finds where two letter outlines cross and measures, by dense sampling, how far the white opens
 * round each crossing. FineOutline cuts an outline into short straight edges, finest where the two
 * letters may meet, and files them by height so that a winding number reads a single row.
 * Silhouette holds two such outlines and calls a point ink when either winds round it. Its
 * corners() files the first outline's edges in a grid, intersects the second's edges with those in
 * the same cells, then walks circles round each crossing and asks ink() at every degree.
 */
#include "silhouette_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace tv::test {
namespace {

constexpr double kPiece = 0.25;  // longest piece of a fine curve, units
constexpr double kCoarse = 4.0;  // far from where the letters meet
// Margin added round the meeting box; a curve whose hull reaches into it is cut finely.
constexpr double kFar = 5.0;
// An edge is filed in every row it spans, so this height affects speed and not the winding.
constexpr double kRowHeight = 2.0;
// Two edges that cross share the cell holding their crossing, so the cell size affects only how
// many pairs are tried.
constexpr double kCell = 2.0;
constexpr int kSamples = 360;  // per circle: one a degree

// The control polygon is never shorter than the curve, so a piece count taken from it errs towards
// finer pieces.
double polygon_length(const BezierSegment& s) {
  double len = 0;
  for (std::size_t i = 0; i < s.order(); ++i) len += length(s.pts[i + 1] - s.pts[i]);
  return len;
}

Point unit(Point d) {
  const double l = length(d);
  return l > 0 ? d * (1 / l) : d;
}

// The sign of the dot product is dropped, so directions 170 degrees apart read as 10. The min()
// keeps a rounding excess above 1 from turning acos into NaN, and a zero vector, which unit()
// returns unchanged, reads as 90.
double line_angle(Point u, Point v) {
  return std::acos(std::min(1.0, std::abs(dot(unit(u), unit(v))))) * 180 / M_PI;
}

// The angle between the two sides of a white arc of `w` degrees.
double arc_angle(double w) {
  // An arc of 170 degrees reads 10. One of 300 folds to 120 and then reads 60.
  const double folded = w <= 180 ? w : w - 180;
  return std::min(folded, 180 - folded);
}

}  // namespace

FineOutline::FineOutline(const OutlinePath& path, const Box& near) {
  Point current, start;
  bool open = false;
  const Box close_by{near.x0 - kFar, near.y0 - kFar, near.x1 + kFar, near.y1 + kFar};
  auto add = [&](const BezierSegment& s) {
    // The hull of the control points contains the curve, so no curve that reaches the close area
    // is cut coarsely.
    Box hull = point_box(s.pts[0]);
    for (std::size_t i = 1; i <= s.order(); ++i) hull = include(hull, s.pts[i]);
    const bool fine = hull.x1 >= close_by.x0 && hull.x0 <= close_by.x1 && hull.y1 >= close_by.y0 &&
                      hull.y0 <= close_by.y1;
    // A curve with a polygon of 10 units gets 40 pieces when fine; when coarse, 10 / 4 rounds up
    // to 3 and is raised to 8. The cap of 4000 pieces is reached at 1000 units when fine.
    const int n = s.kind == SegmentKind::Line
                      ? 1
                      : std::clamp(int(std::ceil(polygon_length(s) / (fine ? kPiece : kCoarse))),
                                   8, 4000);
    Point last = s.start();
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n;
      // The last piece takes the exact end point, so that the next segment starts where this one
      // stops and rounding leaves no gap in the contour.
      const Point p = i == n ? s.end() : point_at(s, t);
      // The source segment and the parameter range stay with the edge; corners() needs them to
      // find the curve's own tangent.
      edges_.push_back({last, p, s, double(i - 1) / n, t});
      last = p;
    }
    current = s.end();
  };
  // Adds an edge only if the contour has not returned to its start. It also runs before each Move
  // and after the last element, so contours without a Close are closed as well, as the winding
  // count requires.
  auto close = [&] {
    if (open && length(current - start) > 0) add(BezierSegment::line(current, start));
    open = false;
    current = start;
  };
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        close();
        current = start = e.pts[0];
        open = true;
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
  if (edges_.empty()) return;
  double y0 = edges_[0].a.y, y1 = y0;
  for (const FineEdge& e : edges_) {
    y0 = std::min({y0, e.a.y, e.b.y});
    y1 = std::max({y1, e.a.y, e.b.y});
  }
  y0_ = y0;
  // The extra row takes the topmost points: for heights 0 to 10 there are 6 rows, and y = 10 falls
  // in row 5.
  rows_.resize(std::size_t((y1 - y0) / kRowHeight) + 1);
  for (std::size_t k = 0; k < edges_.size(); ++k) {
    const FineEdge& e = edges_[k];
    const auto r0 = std::size_t((std::min(e.a.y, e.b.y) - y0) / kRowHeight);
    const auto r1 = std::size_t((std::max(e.a.y, e.b.y) - y0) / kRowHeight);
    for (std::size_t r = r0; r <= r1 && r < rows_.size(); ++r) rows_[r].push_back(k);
  }
}

int FineOutline::winding(Point p) const {
  // Points below the outline leave before the cast, as converting a negative double to an unsigned
  // type is undefined.
  if (rows_.empty() || p.y < y0_) return 0;
  const auto r = std::size_t((p.y - y0_) / kRowHeight);
  if (r >= rows_.size()) return 0;
  int w = 0;
  for (std::size_t k : rows_[r]) {
    const FineEdge& e = edges_[k];
    // An end exactly at p.y counts as below, so a vertex shared by two edges is not counted twice.
    // Horizontal edges are skipped too, which keeps the division below from dividing by zero.
    if ((e.a.y <= p.y) == (e.b.y <= p.y)) continue;
    const double x = e.a.x + (p.y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
    // Only crossings to the right of the point count: +1 for an edge going up, -1 for one going
    // down.
    if (x > p.x) w += e.b.y > e.a.y ? 1 : -1;
  }
  return w;
}

bool SilhouetteCorner::white_everywhere() const {
  return std::all_of(white.begin(), white.end(), [](bool w) { return w; });
}

double SilhouetteCorner::least_angle() const {
  if (!white_everywhere()) return 0;
  return *std::min_element(angle.begin(), angle.end());
}

// white and angle run in parallel, one entry per radius; without white at any radius the result is
// 0.
double SilhouetteCorner::greatest_angle() const {
  double best = 0;
  for (std::size_t i = 0; i < angle.size(); ++i)
    if (white[i]) best = std::max(best, angle[i]);
  return best;
}

namespace {

// The box of every point of the path, control points included.
Box hull_of(const OutlinePath& path) {
  // Inside out until the first point replaces it, and returned like this for a path without
  // points.
  Box b{0, 0, -1, -1};
  bool any = false;
  for (const PathElement& e : path.elements) {
    const int used = e.verb == PathVerb::Close ? 0
                     : e.verb == PathVerb::Quad ? 2
                     : e.verb == PathVerb::Cubic ? 3
                                                 : 1;
    for (int i = 0; i < used; ++i) {
      b = any ? include(b, e.pts[i]) : point_box(e.pts[i]);
      any = true;
    }
  }
  return b;
}

// Where the two letters may meet: their boxes' overlap, two units wider.
Box meeting(const OutlinePath& first, const OutlinePath& second) {
  // Boxes with a small gap still give a proper meeting box: a first letter ending at x = 100 and a
  // second starting at 103 give 101 to 102.
  const Box a = hull_of(first), b = hull_of(second);
  return {std::max(a.x0, b.x0) - 2, std::max(a.y0, b.y0) - 2, std::min(a.x1, b.x1) + 2,
          std::min(a.y1, b.y1) + 2};
}

}  // namespace

// Both outlines get the same meeting box, so both are cut finely where they face each other.
Silhouette::Silhouette(const OutlinePath& first, const OutlinePath& second)
    : first_(first, meeting(first, second)), second_(second, meeting(first, second)) {}

// The windings are tested apart, not added: letters drawn in opposite directions would cancel to 0
// where they overlap.
bool Silhouette::ink(Point p) const { return first_.winding(p) != 0 || second_.winding(p) != 0; }

bool Silhouette::white_near(Point p, double r) const {
  for (int k = 0; k < kSamples; ++k) {
    const double t = 2 * M_PI * k / kSamples;
    if (!ink(p + Point{std::cos(t), std::sin(t)} * r)) return true;
  }
  return false;
}

std::vector<SilhouetteCorner> Silhouette::corners() const {
  auto box_of = [](const FineEdge& e) {
    return Box{std::min(e.a.x, e.b.x), std::min(e.a.y, e.b.y), std::max(e.a.x, e.b.x),
               std::max(e.a.y, e.b.y)};
  };
  // Only where the two outlines' boxes overlap can they cross.
  auto bounds = [&](const FineOutline& f) {
    Box b = box_of(f.edges().front());
    for (const FineEdge& e : f.edges()) b = include(include(b, e.a), e.b);
    return b;
  };
  std::vector<SilhouetteCorner> out;
  // Must come before bounds(), which reads the first edge of each outline.
  if (first_.edges().empty() || second_.edges().empty()) return out;
  const Box b1 = bounds(first_), b2 = bounds(second_);
  const Box window{std::max(b1.x0, b2.x0) - 1, std::max(b1.y0, b2.y0) - 1,
                   std::min(b1.x1, b2.x1) + 1, std::min(b1.y1, b2.y1) + 1};
  // The window is inside out when the boxes lie more than two units apart, and then nothing can
  // cross.
  if (window.x0 > window.x1 || window.y0 > window.y1) return out;
  auto meets = [&](const Box& b) {
    return b.x1 >= window.x0 && b.x0 <= window.x1 && b.y1 >= window.y0 && b.y0 <= window.y1;
  };
  // Both indices pass through 32 bits first, so a negative j cannot spread its sign bits over the
  // half that holds i.
  auto key = [](long i, long j) {
    return (std::uint64_t(std::uint32_t(i)) << 32) | std::uint32_t(j);
  };
  std::unordered_map<std::uint64_t, std::vector<const FineEdge*>> cells;
  for (const FineEdge& e : first_.edges()) {
    const Box b = box_of(e);
    if (!meets(b)) continue;
    // floor() instead of truncation, which would put -0.5 and 0.5 into the same cell 0.
    for (long i = long(std::floor(b.x0 / kCell)); i <= long(std::floor(b.x1 / kCell)); ++i)
      for (long j = long(std::floor(b.y0 / kCell)); j <= long(std::floor(b.y1 / kCell)); ++j)
        cells[key(i, j)].push_back(&e);
  }
  std::vector<const FineEdge*> seen;
  for (const FineEdge& b : second_.edges()) {
    const Box bb = box_of(b);
    if (!meets(bb)) continue;
    seen.clear();
    for (long i = long(std::floor(bb.x0 / kCell)); i <= long(std::floor(bb.x1 / kCell)); ++i)
      for (long j = long(std::floor(bb.y0 / kCell)); j <= long(std::floor(bb.y1 / kCell)); ++j) {
        const auto it = cells.find(key(i, j));
        if (it == cells.end()) continue;
        for (const FineEdge* a : it->second) {
          // Two edges may share several cells; each edge of the first outline is tried once
          // against the current edge of the second.
          if (std::find(seen.begin(), seen.end(), a) != seen.end()) continue;
          seen.push_back(a);
          const Point da = a->b - a->a, db = b.b - b.a;
          const double c = cross(da, db);
          // Parallel edges, including those lying on top of each other, yield no crossing.
          if (c == 0) continue;
          const Point d = b.a - a->a;
          // s is the fraction along the first edge and r along the second. With da = (2, 0), db =
          // (0, 2) and d = (1, -1), c is 4 and both come to 0.5, so the edges cross at their
          // middles.
          const double s = cross(d, db) / c, r = cross(d, da) / c;
          if (s < 0 || s > 1 || r < 0 || r > 1) continue;
          const Point p = a->a + da * s;
          // Ends count as crossings, so one at a vertex is found by both neighbouring edges; the
          // later finding is dropped here.
          if (std::any_of(out.begin(), out.end(),
                          [&](const SilhouetteCorner& k) { return length(k.p - p) <= 0.02; }))
            continue;
          SilhouetteCorner k;
          k.p = p;
          // The fraction along the piece is turned into the curve's own parameter, so the angle is
          // that of the true tangents and not of the straight pieces.
          k.tangent_angle =
              line_angle(derivative_at(a->segment, a->t0 + s * (a->t1 - a->t0)),
                         derivative_at(b.segment, b.t0 + r * (b.t1 - b.t0)));
          for (double radius : kSilhouetteRadii) {
            bool white[kSamples];
            int whites = 0;
            for (int n = 0; n < kSamples; ++n) {
              const double t = 2 * M_PI * n / kSamples;
              white[n] = !ink(p + Point{std::cos(t), std::sin(t)} * radius);
              whites += white[n];
            }
            double best = 0;
            // The angle reads 0, yet the radius is still recorded as having white.
            if (whites == kSamples) best = 0;  // nothing of either letter round it
            else if (whites > 0) {
              // Runs of white round the circle, from an inked sample.
              int from = 0;
              while (white[from]) ++from;
              int run = 0;
              // The last step, n = kSamples, comes back to the inked start and so closes a run
              // that reaches the end of the circle.
              for (int n = 1; n <= kSamples; ++n) {
                if (white[(from + n) % kSamples]) {
                  ++run;
                } else if (run > 0) {
                  best = std::max(best, arc_angle(run * 360.0 / kSamples));
                  run = 0;
                }
              }
            }
            k.white.push_back(whites > 0);
            k.angle.push_back(best);
          }
          out.push_back(std::move(k));
        }
      }
  }
  return out;
}

}  // namespace tv::test
