#pragma once
// Which glyph names and tags generated feature code may write: a name the feature
// compiler would refuse, or read as a keyword, would break the whole file.

#include <string_view>

namespace tv {

// ASCII letters, digits and . _ * + - : ^ ~, not starting with a digit or a
// hyphen, at most 63 bytes, and not a keyword of the feature syntax.
bool is_feature_glyph_name(std::string_view name);

// An axis tag the feature code can write as it stands: four ASCII letters
// or digits, the first a letter (wght, GRAD, XOPQ).
bool is_feature_axis_tag(std::string_view tag);

}  // namespace tv
