/*
 * Pins down how rasterize_path marks the cells of a grid whose centres lie inside an outline. The
 * helpers build rectangles and rows of centre heights; the tests pass these with a grid width, a
 * left edge and a scale in cells per unit, then compare or count the 0 and 1 cells. Rectangles fix
 * the rules for edges, overlaps and the grid's sides, and curved shapes are held against
 * path_signed_area.
 */
#include "core/ink/raster_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "core/geom/path.h"

namespace tv {
namespace raster_mask_test {
namespace {

OutlinePath rect(double x0, double y0, double x1, double y1, bool ccw = true, bool closed = true) {
  OutlinePath p;
  p.move_to({x0, y0});
  if (ccw) {
    p.line_to({x1, y0});
    p.line_to({x1, y1});
    p.line_to({x0, y1});
  } else {
    p.line_to({x0, y1});
    p.line_to({x1, y1});
    p.line_to({x1, y0});
  }
  if (closed) p.close();
  return p;
}

// Row i lies at from + (i + 0.5) * step, the middle of its cell: from -5 with step 0.25 the first
// is -4.875.
std::vector<double> centres(int n, double from = 0.0, double step = 1.0) {
  std::vector<double> rows;
  for (int i = 0; i < n; ++i) rows.push_back(from + (i + 0.5) * step);
  return rows;
}

// The size_t start value makes the sum run in size_t; in the mask's own 8-bit type it would wrap
// at 256.
std::size_t count(const std::vector<std::uint8_t>& m) { return std::accumulate(m.begin(), m.end(), std::size_t{0}); }

TEST(RasterizePath, SquareFillsTheCellsWhoseCentresAreInside) {
  const std::vector<double> rows = centres(12);
  const std::vector<std::uint8_t> m = rasterize_path(rect(0, 0, 10, 10), 12, rows, 0, 1);
  ASSERT_EQ(m.size(), 144u);
  for (int r = 0; r < 12; ++r) {
    for (int c = 0; c < 12; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      EXPECT_EQ(m[r * 12 + c], (r < 10 && c < 10) ? 1 : 0);
    }
  }
}

TEST(RasterizePath, EdgeCases) {
  const OutlinePath sq = rect(0, 0, 10, 10);
  const double top[] = {10.0};
  const double bottom[] = {0.0};
  // The bottom edge belongs to the shape and the top edge does not: y = 0 fills 10 cells, y = 10
  // none.
  EXPECT_EQ(count(rasterize_path(sq, 12, top, 0, 1)), 0u);
  EXPECT_EQ(count(rasterize_path(sq, 12, bottom, 0, 1)), 10u);
  EXPECT_TRUE(rasterize_path(sq, 0, centres(4), 0, 1).empty());
  EXPECT_TRUE(rasterize_path(sq, 12, {}, 0, 1).empty());
  EXPECT_EQ(count(rasterize_path(OutlinePath{}, 12, centres(12), 0, 1)), 0u);
  // Left open, filled as if closed.
  EXPECT_EQ(count(rasterize_path(rect(0, 0, 10, 10, true, false), 12, centres(12), 0, 1)), 100u);
  // Cut at both sides of the grid.
  const std::vector<std::uint8_t> cut = rasterize_path(rect(-5, 0, 20, 1), 8, centres(1), 0, 1);
  EXPECT_EQ(cut, std::vector<std::uint8_t>(8, 1));
}

// Between x = 5 and 10 the windings add up to 2 when both rectangles turn the same way, which
// fills, and cancel to 0 when they turn opposite ways, which leaves a gap.
TEST(RasterizePath, OverlapFollowsTheNonZeroRule) {
  OutlinePath same = rect(0, 0, 10, 10);
  const OutlinePath b = rect(5, 0, 15, 10);
  same.elements.insert(same.elements.end(), b.elements.begin(), b.elements.end());
  OutlinePath opposite = rect(0, 0, 10, 10);
  const OutlinePath c = rect(5, 0, 15, 10, false);
  opposite.elements.insert(opposite.elements.end(), c.elements.begin(), c.elements.end());
  const double row[] = {5.0};
  const std::vector<std::uint8_t> s = rasterize_path(same, 16, row, 0, 1);
  const std::vector<std::uint8_t> o = rasterize_path(opposite, 16, row, 0, 1);
  for (int x = 0; x < 16; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(s[x], x < 15 ? 1 : 0);
    EXPECT_EQ(o[x], (x < 5 || (x >= 10 && x < 15)) ? 1 : 0);
  }
}

TEST(RasterizePath, CoveredAreaMatchesTheExactArea) {
  // A circle and a lens-like curved shape on grids of several densities:
  // the error stays within the band of cells that the boundary crosses.
  const double k = 0.5522847498 * 40;
  OutlinePath circle;
  circle.move_to({90, 50});
  circle.cubic_to({90, 50 + k}, {50 + k, 90}, {50, 90});
  circle.cubic_to({50 - k, 90}, {10, 50 + k}, {10, 50});
  circle.cubic_to({10, 50 - k}, {50 - k, 10}, {50, 10});
  circle.cubic_to({50 + k, 10}, {90, 50 - k}, {90, 50});
  circle.close();
  OutlinePath blob;
  blob.move_to({5, 5});
  blob.quad_to({95, 0}, {90, 90});
  blob.cubic_to({50, 120}, {0, 40}, {5, 5});
  blob.close();
  for (const OutlinePath* p : {&circle, &blob}) {
    const double exact = std::abs(path_signed_area(*p));
    for (double scale : {0.5, 1.0, 4.0}) {
      SCOPED_TRACE(scale);
      const auto width = static_cast<std::size_t>(110 * scale);
      const std::vector<double> rows = centres(static_cast<int>(width), -5, 1.0 / scale);
      // A cell is 1 / scale wide and high, so at scale 4 it takes 16 cells to make one unit of
      // area.
      const double covered =
          static_cast<double>(count(rasterize_path(*p, width, rows, -5, scale))) / (scale * scale);
      const double perimeter = 2 * std::sqrt(3.15 * exact);  // about, for a round shape
      // Allows half a cell along the whole boundary: for the circle, about 251 long, that is 31 at
      // scale 4.
      EXPECT_NEAR(covered, exact, 0.5 * perimeter / scale);
      EXPECT_NEAR(covered, exact, 0.05 * exact);
    }
  }
}

}  // namespace
}  // namespace raster_mask_test
}  // namespace tv
