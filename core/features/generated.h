#pragma once
// The generated blocks of a font's feature text: the collisions block made
// from its fixes and the automatic block made from its glyph names, each
// fenced by marker lines beside the designer's own text, which is kept
// byte for byte.

#include <map>
#include <string>
#include <string_view>

#include "core/model/font.h"

namespace tv {

inline constexpr std::string_view auto_begin_marker =
    "# tarvenel:auto début (bloc généré d'après les noms des glyphes, ne pas modifier)";
inline constexpr std::string_view auto_end_marker = "# tarvenel:auto fin";

// The designer's text: the feature text without one collisions block and
// one automatic block.
std::string strip_generated_blocks(const Font& font);

// Rebuilds the generated blocks (the automatic one only when
// `auto_features` is set) so that every lookup, generated or the
// designer's, applies under every language system of the font. Without a
// languagesystem statement in the user text the blocks come first, every
// generated languagesystem line at their top, DFLT first; otherwise they
// come right after the line of the designer's last statement and declare
// the non-DFLT systems it lacks. Changes nothing else; never fails.
// A font renamed for the compiler gives the names it was renamed with
// (source name → compiled name, compiled_names.h): the automatic block
// then decides from the source's names and writes the font's.
void update_generated_features(Font& font, const std::map<std::string, std::string>& renamed = {});

}  // namespace tv
