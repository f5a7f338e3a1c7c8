#pragma once
// Corner lists shared by all inked layers of a glyph, so that every master
// is cut into the same sections and yields the same sequence of contours;
// and the strokes that continue one another, drawn as one brush movement.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ink/stroke_expansion.h"
#include "core/model/layer.h"

namespace tv {

// `find_stroke_corners` of every open contour, in order.
std::vector<CornerList> collect_stroke_corners(const std::vector<Contour>& contours);

// Position by position, the sorted union of the two lists (of equal count).
std::vector<CornerList> merge_corner_lists(std::vector<CornerList> a, const std::vector<CornerList>& b);

// The union of the corner lists of every layer with a brush; empty when
// those layers disagree on their number of strokes, or none has a brush.
std::vector<CornerList> shared_stroke_corners(const std::map<std::string, Layer>& layers);

// Two strokes of a layer that meet end to start: the first ends within half
// a unit of where the second begins, both heading the same way there within
// the corner angle, with the same brush, and that brush without taper (the
// tapers where a designer's two strokes meet are part of the drawing).
// Numbered among the layer's open contours, in order.
struct StrokeJoin {
  std::size_t first = 0;
  std::size_t second = 0;
  bool operator==(const StrokeJoin&) const = default;
};

// Every such pair, each stroke continued at most once and continuing at most
// one, without a ring of strokes. `layer_brush` is the brush of the strokes
// without their own.
std::vector<StrokeJoin> find_stroke_joins(const std::vector<Contour>& contours,
                                          const std::optional<Brush>& layer_brush);

// The contours with each chain of joined strokes made one stroke, at the
// place of its first; the meeting node is no end any more and loses its cut.
std::vector<Contour> join_strokes(const std::vector<Contour>& contours, const std::vector<StrokeJoin>& joins);

// The joins of the glyph's inked layers when they all have the same ones
// (so that every master keeps the same contours), none otherwise.
std::vector<StrokeJoin> shared_stroke_joins(const std::map<std::string, Layer>& layers);

}  // namespace tv
