#pragma once
// The collisions block: ligatures and short forms that reviewers asked for
// by recording glyph pairs as fixes, in feature-file syntax, and the rule that
// finds a marked block inside a feature text.

#include <string>
#include <string_view>

#include "core/model/font.h"

namespace tv {

inline constexpr std::string_view collisions_begin_marker =
    "# tarvenel:collisions début (bloc généré depuis l'onglet Collisions, ne pas modifier)";
inline constexpr std::string_view collisions_end_marker = "# tarvenel:collisions fin";
// Written by earlier versions; recognised and removed, never written.
inline constexpr std::string_view earlier_collisions_begin_marker =
    "# mondrevel:collisions début (bloc généré depuis l'onglet Collisions, ne pas modifier)";
inline constexpr std::string_view earlier_collisions_end_marker = "# mondrevel:collisions fin";

// The text without the first block fenced by the two markers (and the line
// feed right after its end marker); unchanged when a marker is missing or the
// end marker comes first.
std::string remove_marked_block(std::string_view text, std::string_view begin,
                                std::string_view end);

// The feature text without one collisions block: the earlier form when the
// text holds one, otherwise the current form.
std::string strip_collisions_block(const Font& font);

// Whether some underscore-separated part of the name is the letter i or
// starts with "i." (i, f_i, i.sc; not idotless or ij).
bool has_dotted_i_part(std::string_view name);

// The content of the collisions block, empty when no fix names only
// glyphs that exist; languagesystem lines already in the rest of the feature
// text are left out.
std::string generate_collisions_block(const Font& font);

// The same, leaving out the languagesystem lines that `existing` holds.
std::string generate_collisions_block(const Font& font, std::string_view existing);

}  // namespace tv
