#pragma once
// The sample line that sets a glyph among neighbours of its own script and
// case, the templates of the Arabic joining forms, the feature a glyph-name
// suffix switches on, and which code points count as blank.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// The character's sample (UTF-8); empty for a value that is not a Unicode
// scalar value.
std::string sample_text_for_codepoint(std::uint32_t code_point);

// Every "{c}" of the template replaced by the character.
std::string fill_sample_template(std::string_view sample_template, std::uint32_t code_point);

// "isol", "init", "medi" or "fina": the form's text, "{b}" standing for the
// base letter; none for anything else.
std::optional<std::string_view> joining_form_template(std::string_view suffix);

// The feature tag for the part of a suffix before its first ".": "sc" gives
// "smcp", "ss01" itself; none when it names no feature.
std::optional<std::string> feature_for_suffix(std::string_view suffix);

// White space, controls, zero-width and invisible formatting characters.
bool is_blank_codepoint(std::uint32_t code_point);

}  // namespace tv
