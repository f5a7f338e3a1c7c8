#include "core/ink/polygon_simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tv {
namespace polygon_simplify_test {
namespace {

using Poly = std::vector<Point>;

TEST(SimplifyPolygon, KnownAnswers) {
  struct Case {
    const char* name;
    Poly in;
    double tolerance;
    Poly out;
  };
  const Case cases[] = {
      {"empty", {}, 1, {}},
      {"three collinear points stay", {{0, 0}, {1, 0}, {2, 0}}, 1, {{0, 0}, {1, 0}, {2, 0}}},
      {"point on a side", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.3, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      // (10, 10) and (0, 10)… equally far from the start: the later one cuts.
      {"cut at the later of two farthest points", {{0, 0}, {10, 0}, {10, 10}, {5, 10.2}, {0, 10}, {-10, 10}}, 0.5,
       {{0, 0}, {10, 0}, {10, 10}, {-10, 10}}},
      {"exactly at the tolerance goes", {{0, 0}, {5, 0.5}, {10, 0}, {10, 10}, {0, 10}}, 0.5,
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"just beyond it stays", {{0, 0}, {5, 0.5000001}, {10, 0}, {10, 10}, {0, 10}}, 0.5,
       {{0, 0}, {5, 0.5000001}, {10, 0}, {10, 10}, {0, 10}}},
      // Two inner points equally far from the chord: the earlier splits;
      // the later then lies on its own chord and goes.
      {"earlier of two equal inner points splits", {{0, 0}, {3, 2}, {6, 2}, {9, 2.0}, {12, 0}, {6, 20}}, 1,
       {{0, 0}, {3, 2}, {9, 2}, {12, 0}, {6, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(simplify_polygon(c.in, c.tolerance), c.out);
  }
}

TEST(SimplifyRun, ARunBackToItsStartMeasuresFromThatPoint) {
  const Poly run = {{0, 0}, {4, 0}, {4, 4}, {0, 0}};
  Poly out;
  simplify_run(run, 1, out);
  EXPECT_EQ(out, (Poly{{0, 0}, {4, 0}, {4, 4}}));  // split at (4, 4), the farthest from the start
  out.clear();
  simplify_run(run, 10, out);
  EXPECT_EQ(out, (Poly{{0, 0}}));
}

TEST(SimplifyPolygon, ThinsADenseCircleWithinTheTolerance) {
  Poly circle;
  for (int i = 0; i < 3600; ++i) {
    const double a = i * 3.14159265358979 / 1800;
    circle.push_back({100 * std::cos(a), 100 * std::sin(a)});
  }
  const Poly thin = simplify_polygon(circle, 0.5);
  EXPECT_EQ(thin.front(), circle.front());
  EXPECT_LT(thin.size(), 60u);
  EXPECT_GT(thin.size(), 20u);
  // Every dropped point lies within the tolerance of the thinned polygon.
  for (const Point& p : circle) {
    double best = 1e9;
    for (std::size_t i = 0; i < thin.size(); ++i) {
      const Point a = thin[i], b = thin[(i + 1) % thin.size()];
      const Point d = b - a;
      const double t = std::clamp(dot(p - a, d) / dot(d, d), 0.0, 1.0);
      best = std::min(best, length(p - (a + d * t)));
    }
    EXPECT_LE(best, 0.5 + 1e-9);
  }
}

}  // namespace
}  // namespace polygon_simplify_test
}  // namespace tv
