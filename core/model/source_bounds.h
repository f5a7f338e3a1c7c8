#pragma once
// What a source may hold at most. Past these numbers the steps behind the
// readers (ink, curve conversion, the compiler, the canvas) overflow, spin or
// exhaust memory, so a source beyond them is refused with a message naming
// the glyph instead of reaching them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/model/font.h"

namespace tv {

// Any coordinate, offset, advance and radius of a glyph, in font units.
inline constexpr double max_source_coordinate = 1e6;
// The four linear numbers of a component's transformation, and how much
// nested components may enlarge their base once composed.
inline constexpr double max_component_scale = 1e3;
// Every number of a brush, and the pressure and end angle of a stroke node.
inline constexpr double max_brush_number = 1e6;
// Nodes of one layer, its contours and background together.
inline constexpr std::size_t max_nodes_per_layer = 200'000;
// Leaves of one layer's component tree, each repeated use counted.
inline constexpr std::uint64_t max_component_expansion = 1u << 16;
// Nodes of the contours one layer draws once its components are expanded,
// each repeated use counted: components multiply points cheaply, and what
// one layer may hold is what a glyph may draw.
inline constexpr std::uint64_t max_expanded_points = max_nodes_per_layer;
// Levels of nested components below a layer; the canvas draws nine of
// them, a source may hold a few more.
inline constexpr unsigned max_component_nesting = 32;
// Sources of one designspace document.
inline constexpr std::size_t max_designspace_sources = 256;
// Bytes of one file: a native document, and each file of a UFO.
inline constexpr std::uint64_t max_native_file_bytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t max_glif_file_bytes = std::uint64_t{16} << 20;
inline constexpr std::uint64_t max_xml_file_bytes = std::uint64_t{256} << 20;

// The first glyph whose data lies beyond the bounds above, as the message
// that refuses the source (bound_glyph, coded for the interface language);
// none when all hold.
// Cyclic components are left to the walks that draw and build them.
std::optional<std::string> source_bounds_fault(const Font& font);

}  // namespace tv
