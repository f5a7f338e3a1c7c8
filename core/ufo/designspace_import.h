#pragma once
// A designspace document with its UFO sources as one multi-master font.
// Every location and axis limit of the result is in user coordinates.

#include <filesystem>
#include <span>

#include "core/base/result.h"
#include "core/model/font.h"
#include "core/model/location.h"
#include "core/ufo/designspace.h"

namespace tv {

// One master per source without a "layer" (ids from the source's position,
// m01, m02, …), intermediate layers from the layer sources, axes, rules and
// instances.
Result<Font> load_designspace(const std::filesystem::path& path);

// The user location of a designspace location: a user value as it stands, a
// design value read backwards through the axis map. Keyed by axis tag; an
// axis that no dimension names gets no entry.
Location location_from_dimensions(std::span<const DsAxis> axes,
                                  std::span<const DsDimension> dimensions);

}  // namespace tv
