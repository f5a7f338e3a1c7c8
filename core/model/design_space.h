#pragma once
// Locations in the design space: axis maps, the nearest master, the names
// of intermediate layers and the axis-range rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/axis.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/location.h"
#include "core/model/master.h"

namespace tv {

// Passes `value` through the axis's piecewise-linear map; a map of fewer
// than two finite pairs leaves it unchanged.
double map_axis_value(const Axis& axis, double value);

// The master closest to `location` in normalised coordinates; equal
// distances keep the earlier master. None only when the font has no master.
const Master* nearest_master(const Font& font, const Location& location);

// "tag=value" with the value in its shortest exact decimal form: whole
// numbers without a point, "inf", "-inf", "NaN".
std::string format_location_entry(std::string_view tag, double value);

// "{opsz=12.5,wght=400}": the key of an intermediate layer.
std::string location_layer_name(const Location& location);

// Reads a location layer name back; none for any other text.
std::optional<Location> parse_location_layer_name(std::string_view text);

// The glyph's layer keys that begin with "{", in key order.
std::vector<std::string> intermediate_layer_names(const Glyph& glyph);

// Gives every glyph that a rule substitutes at `location` the layers of its
// substitute; the font keeps no rules afterwards.
void apply_rules_at_location(Font& font, const Location& location);

// An exported glyph without layers, with the code point when there is one.
Glyph new_glyph(std::string name, std::optional<std::uint32_t> code_point = std::nullopt);

}  // namespace tv
