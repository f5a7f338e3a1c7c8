#pragma once
// Corner lists shared by all inked layers of a glyph, so that every master
// is cut into the same sections and yields the same sequence of contours.

#include <map>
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

}  // namespace tv
