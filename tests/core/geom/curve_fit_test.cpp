#include "core/geom/curve_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/base/message.h"
#include "core/geom/flatten.h"
#include "core/geom/polygons.h"
#include "core/geom/traced_flatten.h"

namespace tv {
namespace curve_fit_test {
namespace {

using test::circle;

using std::numbers::pi;

// The edges of a path flattened finely, the closing edge of a closed ring
// included.
std::vector<std::pair<Point, Point>> edges_of(const OutlinePath& path) {
  std::vector<std::pair<Point, Point>> out;
  for (const TracedRing& ring : flatten_traced(path, 0.01).rings) {
    const std::size_t m = ring.points.size();
    for (std::size_t i = 0; i + 1 < m; ++i) out.emplace_back(ring.points[i].p, ring.points[i + 1].p);
    if (ring.closed && m > 1) out.emplace_back(ring.points[m - 1].p, ring.points[0].p);
  }
  return out;
}

double distance_to(Point p, const std::vector<std::pair<Point, Point>>& edges) {
  double best = 1e300;
  for (const auto& [a, b] : edges) best = std::min(best, length(p - nearest_on_edge(p, a, b)));
  return best;
}

// Both ways: the polygon's points from the fit, the fit's points from the
// polygon.
double two_sided(const OutlinePath& poly, const OutlinePath& fit) {
  const auto fe = edges_of(fit);
  const auto pe = edges_of(poly);
  double worst = 0.0;
  for (const auto& e : pe) worst = std::max(worst, distance_to(e.first, fe));
  for (const auto& e : fe) worst = std::max(worst, distance_to(e.first, pe));
  return worst;
}

std::size_t curves(const OutlinePath& p) {
  return static_cast<std::size_t>(std::count_if(p.elements.begin(), p.elements.end(), [](auto& e) {
    return e.verb == PathVerb::Cubic || e.verb == PathVerb::Line;
  }));
}

bool has_node(const OutlinePath& p, Point q) {
  for (const PathElement& e : p.elements) {
    const Point end = e.verb == PathVerb::Cubic ? e.pts[2] : e.pts[0];
    if (e.verb != PathVerb::Close && length(end - q) < 1e-9) return true;
  }
  return false;
}

struct Shape {
  const char* name;
  std::vector<Point> pts;
  bool closed;
  std::vector<Point> corners;  // must stay nodes of the fit
  std::size_t most_segments;   // optimising mode, at most
};

std::vector<Shape> shapes() {
  std::vector<Shape> out;
  out.push_back({"circle of 64 points", circle(100, 64), true, {}, 6});
  std::vector<Point> s;
  for (int i = 0; i <= 80; ++i) {
    const double t = i / 80.0;
    s.push_back({400.0 * t, 80.0 * std::sin(2.0 * pi * t)});
  }
  out.push_back({"open S-curve", s, false, {}, 4});
  // A half disc: two right-angle corners between an arc and a diameter.
  std::vector<Point> d;
  for (int i = 0; i <= 40; ++i) {
    const double a = pi * i / 40.0;
    d.push_back({150.0 * std::cos(a), 150.0 * std::sin(a)});
  }
  out.push_back({"half disc", d, true, {{150, 0}, {-150, 0}}, 4});
  // An almond: two points where the arcs meet at a sharp angle.
  std::vector<Point> al;
  for (int i = 0; i <= 30; ++i) {
    const double a = pi / 3 + (pi / 3) * i / 30.0;
    al.push_back({200.0 * std::cos(a), 200.0 * std::sin(a) - 100.0});
  }
  for (int i = 1; i < 30; ++i) {
    const double a = pi / 3 + pi + (pi / 3) * i / 30.0;
    al.push_back({200.0 * std::cos(a), 200.0 * std::sin(a) + 100.0});
  }
  out.push_back({"almond", al, true, {al[0], al[30]}, 4});
  return out;
}

TEST(FitCurves, StaysWithinTheAccuracyAndKeepsCorners) {
  for (const Shape& shape : shapes()) {
    for (CurveFitMode mode : {CurveFitMode::Subdivision, CurveFitMode::Optimising}) {
      for (double accuracy : {0.5, 2.0}) {
        SCOPED_TRACE(::testing::Message() << shape.name << ", mode " << int(mode) << ", accuracy "
                                          << accuracy);
        const OutlinePath poly = test::polygon_path(shape.pts, shape.closed);
        CurveFitSettings settings;
        settings.accuracy = accuracy;
        settings.mode = mode;
        const Result<CurveFit> fit = fit_curves(poly, settings);
        ASSERT_TRUE(fit.ok()) << fit.message();
        // The point checks hold the points; between them a curve may bulge
        // by a little more than the accuracy.
        EXPECT_LE(two_sided(poly, fit->path), 1.25 * accuracy);
        EXPECT_EQ(fit->path.elements.back().verb == PathVerb::Close, shape.closed);
        for (Point c : shape.corners) EXPECT_TRUE(has_node(fit->path, c)) << c.x << ", " << c.y;
        if (mode == CurveFitMode::Optimising) {
          EXPECT_LE(curves(fit->path), shape.most_segments);
        }
        EXPECT_GT(fit->work, 0u);
        EXPECT_LE(fit->work, settings.budget);
      }
    }
  }
}

TEST(FitCurves, OptimisingNeedsNoMoreSegmentsThanSubdivision) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    CurveFitSettings settings;
    settings.accuracy = 0.5;
    const auto sub = fit_curves(test::polygon_path(shape.pts, shape.closed), settings);
    settings.mode = CurveFitMode::Optimising;
    const auto opt = fit_curves(test::polygon_path(shape.pts, shape.closed), settings);
    ASSERT_TRUE(sub.ok() && opt.ok());
    EXPECT_LE(curves(opt->path), curves(sub->path));
  }
}

TEST(FitCurves, StraightEdgesBetweenCornersStayLines) {
  const OutlinePath square = test::polygon_path({{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}});
  const auto fit = fit_curves(square, {});
  ASSERT_TRUE(fit.ok());
  ASSERT_EQ(fit->path.elements.size(), 6u);  // move, four lines, close
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(fit->path.elements[i].verb, PathVerb::Line);
}

// A stadium (two straight sides, two half discs of radius 20 flattened
// finely, as a boolean result gives them) and a circle of large radius
// flattened into long edges: with `straight_edge`, the sides stay single
// lines and the arcs leave along them; the circle has no line.
TEST(FitCurves, StraightStretchesStayLinesThatArcsMeetSmoothly) {
  std::vector<Point> stadium;
  for (int i = 0; i <= 40; ++i) {
    const double a = -pi / 2 + pi * i / 40.0;
    stadium.push_back({200.0 + 20.0 * std::cos(a), 20.0 * std::sin(a)});
  }
  stadium.push_back({100.0, 20.0});  // a straight side cut in two, as crossings leave it
  for (int i = 0; i <= 40; ++i) {
    const double a = pi / 2 + pi * i / 40.0;
    stadium.push_back({20.0 * std::cos(a), 20.0 * std::sin(a)});
  }
  auto turns = [](const OutlinePath& p) {
    // The largest turn at a node, in degrees, from segment to segment.
    std::vector<Point> in, out;  // arriving and leaving direction of each segment
    Point at = p.elements[0].pts[0];
    for (const PathElement& e : p.elements) {
      if (e.verb == PathVerb::Line) {
        out.push_back(e.pts[0] - at);
        in.push_back(e.pts[0] - at);
        at = e.pts[0];
      } else if (e.verb == PathVerb::Cubic) {
        out.push_back(e.pts[0] - at);
        in.push_back(e.pts[2] - e.pts[1]);
        at = e.pts[2];
      }
    }
    double worst = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i) {
      const Point a = in[i], b = out[(i + 1) % out.size()];
      worst = std::max(worst, std::acos(std::clamp(dot(a, b) / (length(a) * length(b)), -1.0, 1.0)) * 180.0 / pi);
    }
    return worst;
  };
  auto lines = [](const OutlinePath& p) {
    return std::count_if(p.elements.begin(), p.elements.end(), [](auto& e) { return e.verb == PathVerb::Line; });
  };
  CurveFitSettings settings;
  settings.accuracy = 0.5;
  settings.straight_edge = 6.0;
  const OutlinePath poly = test::polygon_path(stadium);
  const auto fit = fit_curves(poly, settings);
  ASSERT_TRUE(fit.ok());
  EXPECT_EQ(lines(fit->path), 2);
  EXPECT_LE(turns(fit->path), 0.5);
  EXPECT_LE(two_sided(poly, fit->path), 1.25 * settings.accuracy);
  // Sides split into edges of 5 units, half discs of radius 36 in facets of
  // 14 (a stroke's hulls and its nib polygons): the longest edge is a facet,
  // and no node may come out a corner there.
  std::vector<Point> coarse;
  for (int i = 0; i <= 8; ++i) {
    const double a = -pi / 2 + pi * i / 8.0;
    coarse.push_back({200.0 + 36.0 * std::cos(a), 36.0 * std::sin(a)});
  }
  for (int x = 195; x > 0; x -= 5) coarse.push_back({static_cast<double>(x), 36.0});
  for (int i = 0; i <= 8; ++i) {
    const double a = pi / 2 + pi * i / 8.0;
    coarse.push_back({36.0 * std::cos(a), 36.0 * std::sin(a)});
  }
  for (int x = 5; x < 200; x += 5) coarse.push_back({static_cast<double>(x), -36.0});
  settings.accuracy = 2.0;
  settings.straight_edge = 16.0;
  const OutlinePath faceted = test::polygon_path(coarse);
  const auto sides = fit_curves(faceted, settings);
  ASSERT_TRUE(sides.ok());
  EXPECT_EQ(lines(sides->path), 2);
  EXPECT_LE(turns(sides->path), 0.5);
  EXPECT_LE(two_sided(faceted, sides->path), 1.25 * settings.accuracy);
  settings.accuracy = 0.5;
  settings.straight_edge = 6.0;
  const auto big = fit_curves(test::polygon_path(circle(2000, 200)), settings);  // edges of 63 units
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(lines(big->path), 0);
  // A semicircle is one cubic unless the turn of a segment is limited.
  settings.widest_turn = 150.0 * pi / 180.0;
  const auto capped = fit_curves(poly, settings);
  ASSERT_TRUE(capped.ok());
  EXPECT_GE(curves(capped->path), 6u);  // two lines, two arcs a cap
  EXPECT_LE(turns(capped->path), 0.5);
}

TEST(FitCurves, LowerCornerAngleKeepsMoreCorners) {
  // A regular 12-gon turns by 0.52 rad at each vertex: smooth at 1.0,
  // all corners at 0.3.
  const OutlinePath poly = test::polygon_path(circle(100, 12));
  CurveFitSettings settings;
  settings.accuracy = 4.0;
  const auto smooth = fit_curves(poly, settings);
  settings.corner_angle = 0.3;
  const auto cornered = fit_curves(poly, settings);
  ASSERT_TRUE(smooth.ok() && cornered.ok());
  for (const PathElement& e : cornered->path.elements) EXPECT_NE(e.verb, PathVerb::Cubic);
  EXPECT_TRUE(std::any_of(smooth->path.elements.begin(), smooth->path.elements.end(),
                          [](auto& e) { return e.verb == PathVerb::Cubic; }));
}

// A ring roughened by about the accuracy: every stretch is a near miss, so
// the optimising mode searches long. It must end within its budget, with a
// failure when the budget is small.
TEST(FitCurves, OptimisingEndsWithinItsBudget) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-0.6, 0.6);
  std::vector<Point> pts = circle(200, 400);
  for (Point& p : pts) p = p + Point{noise(rng), noise(rng)};
  CurveFitSettings settings;
  settings.accuracy = 0.5;
  settings.corner_angle = 3.0;  // no corner: one long run to search
  settings.mode = CurveFitMode::Optimising;
  const auto full = fit_curves(test::polygon_path(pts), settings);
  ASSERT_TRUE(full.ok()) << full.message();
  EXPECT_LE(full->work, settings.budget);
  EXPECT_GT(full->work, 100'000u);
  settings.budget = 100'000;
  const auto cut = fit_curves(test::polygon_path(pts), settings);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(message_outline(cut.message()), "curve_fit_budget");
}

TEST(FitCurves, DegenerateInputs) {
  EXPECT_TRUE(fit_curves(OutlinePath{}, {})->path.empty());
  // Repeated points and a two-point ring come back as lines.
  const auto two = fit_curves(test::polygon_path({{0, 0}, {0, 0}, {10, 0}}), {});
  ASSERT_TRUE(two.ok());
  for (const PathElement& e : two->path.elements) EXPECT_NE(e.verb, PathVerb::Cubic);
}

TEST(TurningAngle, FromTheArrivingToTheLeavingEdge) {
  const std::vector<Point> sq{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_NEAR(turning_angle(sq, 1), pi / 2, 1e-12);
  const std::vector<Point> straight{{0, 0}, {5, 0}, {10, 0}};
  EXPECT_NEAR(turning_angle(straight, 1), 0.0, 1e-12);
  EXPECT_NEAR(turning_angle(straight, 2), pi, 1e-12);  // back to the start
  const std::vector<Point> dup{{0, 0}, {0, 0}, {10, 0}};
  EXPECT_EQ(turning_angle(dup, 1), 0.0);
}

// The side of a tapered stroke closing on itself, between the corners of
// its tip: a straight flank, a bend of the nib's end disc (radius 65, 46°),
// most of a circle, the bend and the flank again, as a polyline of edges
// about `step` long. Cuts where the fit strayed most left each flank and
// its bend apart and the circle in four uneven arcs: eight pieces where
// six fit.
std::vector<Point> tapered_ring_side(double radius, double step) {
  std::vector<Point> pts{{0.0, 0.0}};
  Point at{0.0, 0.0};
  double heading = 0.0;
  auto walk = [&](double length, double bend_radius) {
    const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
    for (int i = 0; i < n; ++i) {
      const double l = length / n;
      if (bend_radius > 0.0) {
        const double turn = l / bend_radius;
        const double chord = 2.0 * bend_radius * std::sin(turn / 2.0);
        at = at + Point{std::cos(heading + turn / 2.0), std::sin(heading + turn / 2.0)} * chord;
        heading += turn;
      } else {
        at = at + Point{std::cos(heading), std::sin(heading)} * l;
      }
      pts.push_back(at);
    }
  };
  const double bend = 46.0 * pi / 180.0;
  walk(90.0, 0.0);
  walk(65.0 * bend, 65.0);
  walk(radius * (2.0 * pi - 2.0 * bend - 1.0), radius);
  walk(65.0 * bend, 65.0);
  walk(90.0, 0.0);
  return pts;
}

// The outline a round nib of 19 facets (radius 36.25) sweeps along a
// straight spine: the hull of the nib at both ends, every edge cut into
// pieces of at most 6 units, as the ink engine thins a silhouette.
std::vector<Point> swept_nib(Point from, Point to) {
  std::vector<Point> v;
  for (Point c : {from, to}) {
    for (Point q : circle(36.25, 19, c)) v.push_back(q);
  }
  std::sort(v.begin(), v.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Point> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t base = hull.size();
    for (Point q : v) {
      while (hull.size() >= base + 2 && cross(hull.back() - hull[hull.size() - 2], q - hull.back()) <= 0.0) {
        hull.pop_back();
      }
      hull.push_back(q);
    }
    hull.pop_back();
    std::reverse(v.begin(), v.end());
  }
  std::vector<Point> pts;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Point a = hull[i], b = hull[(i + 1) % hull.size()];
    const int parts = static_cast<int>(std::ceil(length(b - a) / 6.0));
    for (int k = 0; k < parts; ++k) pts.push_back(a + (b - a) * (static_cast<double>(k) / parts));
  }
  return pts;
}

// The optimised fit of a swept nib keeps its straight sides as lines and
// its ends as arcs that meet them smoothly; reaching as far as each piece
// fits left the last piece of an end a stub of a few units, whose handles,
// once on whole units, no longer lay along the outline: the font's outline
// kinked by several degrees where the end met a side.
TEST(FitCurves, OptimisedEndsOfASweptNibStaySmoothOnWholeUnits) {
  struct Case {
    const char* name;
    Point from, to;
  };
  for (const Case& c : {Case{"slanted", {100, 100}, {500, 400}}, Case{"upright", {90, 20}, {90, 480}}}) {
    SCOPED_TRACE(c.name);
    const std::vector<Point> pts = swept_nib(c.from, c.to);
    const OutlinePath poly = test::polygon_path(pts);
    CurveFitSettings settings;
    settings.accuracy = 2.0;
    settings.corner_angle = 0.45;
    settings.mode = CurveFitMode::Optimising;
    settings.straight_edge = 16.0;
    const Result<CurveFit> fit = fit_curves(poly, settings);
    ASSERT_TRUE(fit.ok()) << fit.message();
    EXPECT_LE(two_sided(poly, fit->path), 1.25 * settings.accuracy);
    // Every node and handle on whole units, as a font stores them.
    auto whole = [](Point p) { return Point{std::round(p.x), std::round(p.y)}; };
    // How far, in degrees, a direction leaving or arriving at the node that
    // stands for polygon point `exact` turns outside the polygon's own edges
    // there: anywhere from the edge arriving to the edge leaving is along it.
    auto astray = [&](Point exact, Point d) {
      std::size_t k = 0;
      for (std::size_t i = 1; i < pts.size(); ++i) {
        if (length(pts[i] - exact) < length(pts[k] - exact)) k = i;
      }
      const Point a = pts[k] - pts[(k + pts.size() - 1) % pts.size()];
      const Point b = pts[(k + 1) % pts.size()] - pts[k];
      auto angle = [](Point u, Point v) { return std::atan2(cross(u, v), dot(u, v)); };
      const double ab = angle(a, b), ad = angle(a, d);
      const bool inside = ab >= 0.0 ? ad >= 0.0 && ad <= ab : ad <= 0.0 && ad >= ab;
      return inside ? 0.0 : std::min(std::abs(ad), std::abs(ad - ab)) * 180.0 / pi;
    };
    double worst = 0.0;
    Point exact_at = fit->path.elements[0].pts[0];
    for (const PathElement& e : fit->path.elements) {
      if (e.verb != PathVerb::Line && e.verb != PathVerb::Cubic) continue;
      const Point exact_end = e.verb == PathVerb::Cubic ? e.pts[2] : e.pts[0];
      const Point at = whole(exact_at), end = whole(exact_end);
      const Point leave = e.verb == PathVerb::Cubic ? whole(e.pts[0]) - at : end - at;
      const Point arrive = e.verb == PathVerb::Cubic ? end - whole(e.pts[1]) : end - at;
      if (length(leave) > 0.0) worst = std::max(worst, astray(exact_at, leave));
      if (length(arrive) > 0.0) worst = std::max(worst, astray(exact_end, arrive));
      exact_at = exact_end;
    }
    // Rounding a handle of 15 units moves it by up to 2.7°; a stub's moved
    // by 8° and more.
    EXPECT_LE(worst, 4.0);
  }
}

TEST(FitCurves, ARunBetweenCornersTakesNoMorePiecesThanItsFlanksAndArcs) {
  struct Case {
    double radius, step;
  };
  for (const Case c : {Case{315.0, 3.0}, Case{315.0, 5.0}, Case{250.0, 5.0}}) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius << ", step " << c.step);
    const std::vector<Point> pts = tapered_ring_side(c.radius, c.step);
    const OutlinePath poly = test::polygon_path(pts, false);
    CurveFitSettings settings;
    settings.accuracy = 1.6;
    settings.corner_angle = 0.45;
    const Result<CurveFit> fit = fit_curves(poly, settings);
    ASSERT_TRUE(fit.ok()) << fit.message();
    // A flank with its bend each, and at most four arcs between.
    EXPECT_LE(curves(fit->path), 6u);
    const auto edges = edges_of(fit->path);
    double worst = 0.0;
    for (Point p : pts) worst = std::max(worst, distance_to(p, edges));
    EXPECT_LE(worst, 0.5 * settings.accuracy + 0.05);
    EXPECT_LE(two_sided(poly, fit->path), 1.25 * settings.accuracy);
    EXPECT_TRUE(has_node(fit->path, pts.front()));
    EXPECT_TRUE(has_node(fit->path, pts.back()));
  }
}

}  // namespace
}  // namespace curve_fit_test
}  // namespace tv

