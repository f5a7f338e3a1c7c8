#pragma once
// Which glyph names generated feature code may write: a name the feature
// compiler would refuse, or read as a keyword, would break the whole file.

#include <string_view>

namespace tv {

// ASCII letters, digits and . _ * + - : ^ ~, not starting with a digit or a
// hyphen, at most 63 bytes, and not a keyword of the feature syntax.
bool is_feature_glyph_name(std::string_view name);

}  // namespace tv
