#pragma once
// Features that look at the neighbours: repeated letters take the next
// numbered alternate (a a a gives a a.alt1 a.alt2), and the positional forms
// isol, init, medi and fina, chosen in context outside the joining scripts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/features/auto_features.h"

namespace tv::features {

// The number after the last ".alt" (a.alt12 gives 12); 0 when there is none.
std::uint32_t alt_number(std::string_view name);

bool is_letter_glyph(const Glyph& glyph);

// Exported letters (by category, or by the name before their suffix), in
// glyph order.
std::vector<std::string> letter_glyph_names(const std::vector<Glyph>& glyphs);

// The pairs whose base is missing or has no code point of a joining script.
std::vector<NamePair> non_joining_pairs(const std::vector<NamePair>& pairs, const Font& font);

void add_repeated_letters(AutoWork& work);
void add_positional_forms(AutoWork& work);

}  // namespace tv::features
