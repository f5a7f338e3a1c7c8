// The overlapping contours of a real variable font (Karla keeps its overlaps
// in the default instance) merged into clean outlines, checked against the
// non-zero fill of the original contours cell by cell.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "core/compiled/compiled_font.h"
#include "core/geom/path.h"
#include "core/geom/winding.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/raster_mask.h"
#include "core/model/contour_path.h"

namespace tv {
namespace ink_merge_test {
namespace {

const char* const karla = "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf";

OutlinePath path_of(const std::vector<Contour>& cs) {
  OutlinePath p;
  for (const Contour& c : cs) append_contour_path(c, p);
  return p;
}

TEST(MergePiecesOnRealOutlines, KarlaGlyphsKeepTheirFilledRegion) {
  std::ifstream in(karla, std::ios::binary);
  ASSERT_TRUE(in) << karla << " (fonts-karla) is missing";
  auto font = load_compiled_font({std::istreambuf_iterator<char>(in), {}});
  ASSERT_TRUE(font.ok()) << font.message();
  std::size_t merged_glyphs = 0, overlapping = 0;
  for (std::uint32_t g = 0; g < font->glyph_names.size(); ++g) {
    const OutlinePath original = draw_compiled_glyph(*font, g, {});
    std::vector<Contour> cs = contours_from_path(original);
    if (cs.size() < 2) continue;
    SCOPED_TRACE(font->glyph_names[g]);
    double summed = 0;
    for (const Contour& c : cs) summed += std::abs(path_signed_area(path_of({c})));
    ASSERT_TRUE(merge_pieces(cs));
    ++merged_glyphs;
    const OutlinePath merged = path_of(cs);
    const double area = path_signed_area(merged);
    if (summed > area + 100) ++overlapping;

    // Closed, integer, outer contours counter-clockwise, largest first.
    ASSERT_FALSE(cs.empty());
    EXPECT_GT(path_signed_area(path_of({cs[0]})), 0);
    for (std::size_t i = 0; i < cs.size(); ++i) {
      EXPECT_TRUE(cs[i].closed);
      for (const Node& n : cs[i].nodes) EXPECT_TRUE(n.x == std::round(n.x) && n.y == std::round(n.y));
      if (i > 0) {
        EXPECT_GE(std::abs(path_signed_area(path_of({cs[i - 1]}))), std::abs(path_signed_area(path_of({cs[i]}))));
      }
    }

    // Same cells covered, but for the band along the boundary that the
    // rounding to whole units may move.
    const std::optional<Box> box = path_bounds(original);
    ASSERT_TRUE(box);
    const double scale = 0.5;  // two units a cell
    const auto width = static_cast<std::size_t>((box->x1 - box->x0) * scale) + 4;
    std::vector<double> rows;
    for (double y = box->y0 - 2 + 1; y < box->y1 + 2; y += 1 / scale) rows.push_back(y);
    const auto a = rasterize_path(original, width, rows, box->x0 - 2, scale);
    const auto b = rasterize_path(merged, width, rows, box->x0 - 2, scale);
    std::size_t differ = 0, inside = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      differ += a[i] != b[i];
      inside += a[i];
    }
    EXPECT_LE(differ, 2 + inside / 50) << differ << " of " << inside << " cells differ";
    // And point by point away from the boundary: inside stays inside.
    for (std::size_t r = 0; r < rows.size(); r += 7) {
      for (std::size_t c = 0; c < width; c += 7) {
        const Point p{box->x0 - 2 + (c + 0.5) / scale, rows[r]};
        const bool was = winding_number(original, p) != 0;
        const bool is = winding_number(merged, p) != 0;
        if (was != is) {
          // Only within a unit or two of an edge.
          const Point q1{p.x + 2, p.y}, q2{p.x - 2, p.y}, q3{p.x, p.y + 2}, q4{p.x, p.y - 2};
          bool near_edge = false;
          for (Point q : {q1, q2, q3, q4}) near_edge = near_edge || (winding_number(original, q) != 0) != was;
          EXPECT_TRUE(near_edge) << "at " << p.x << ", " << p.y;
        }
      }
    }
  }
  EXPECT_GT(merged_glyphs, 100u);
  EXPECT_GT(overlapping, 10u);  // the font really has overlaps to merge
}

}  // namespace
}  // namespace ink_merge_test
}  // namespace tv
