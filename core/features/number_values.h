#pragma once
// Number values in feature code, as Glyphs sources write them: "$name" for
// a value, "${name * 2 + 10}" for a sum of values and numbers.

#include <map>
#include <string>
#include <string_view>

namespace tv {

// The text with every "$name" of `numbers` replaced by its value and every
// "${...}" whose names are all in `numbers` by the integer part of its
// value; a token that cannot be read, names an unknown value or divides by
// zero is left as it is, for the compiler to point at. Glyph predicates
// ("$[...]") are left too. The text unchanged when `numbers` is empty.
std::string expand_number_values(std::string_view text, const std::map<std::string, double>& numbers);

}  // namespace tv
