#pragma once
// A static build hands the quadratic contours of a TrueType-outline source
// over as the source drew them, rather than converting back the cubics the
// import raised them to (more points, and time spent on every glyph).

#include <cstddef>
#include <optional>
#include <vector>

#include "core/model/layer.h"
#include "core/ufo/glif.h"

namespace tv {

// The source's quadratic contours of the layer, when the layer still draws
// exactly what was read from them: none once anything changed its contours,
// when it is inked, or when one of them is open (the export shuts those its
// own way). Those of fewer than two on-curve points, implied ones counted,
// are left out as the export leaves them out; none unless as many remain as
// `exported`, the number of contours the export makes of the layer.
std::optional<std::vector<UfoContour>> unchanged_source_contours(const Layer& layer, std::size_t exported);

}  // namespace tv
