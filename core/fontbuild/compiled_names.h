#pragma once
// Glyph names as the compiled font holds them. The compiler writes glyph
// names into the post table and into the feature code it generates
// (kerning, mark attachment), and both take ASCII names of letters, digits
// and a few signs only; glyph names of a UFO are any Unicode text. A glyph
// whose name the compiler cannot write is compiled under a name made for
// it, and the names read back from the compiled font are turned into the
// source's again, so that the program shows and finds glyphs by the names
// the designer gave them.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/font.h"

namespace tv {

// Source name → compiled name, for every glyph whose name the compiler
// cannot write as it is: not ASCII, or not a name of the feature syntax (a
// space or a bracket in it, a digit first, more than 63 bytes); names the
// export refuses are left to it. Empty when the compiler takes every name.
// A character's glyph gets "uniXXXX" (or "uXXXXX"), a variant or ligature
// of renamed glyphs the name made of theirs ("uni0436.alt", "uni0436_a"),
// any other glyph its name with each run of characters the syntax refuses
// as "uni" and their code points ("x.uni0436", "xuni0020y"), "_" before a
// digit first; a name that would be longer than 63 bytes is "glyph" and the
// glyph's position in the font from 0 (five digits). None of them is a name
// of the font, nor the name of another renamed glyph: ".1", ".2"... is
// added where one would be.
std::map<std::string, std::string> compiled_glyph_names(const Font& font);

// Every mention of the glyphs of `names` renamed: the glyphs themselves,
// components, group members, kerning sides, substitution rules, pair fixes
// and the glyph names of the carried libs (rename_in_carried_lib). The
// glyph index is rebuilt.
void rename_glyphs(Font& font, const std::map<std::string, std::string>& names);

// The glyph names of a font compiled from `source` (or from a copy of it
// reduced to one master), each compiled name made back into the source's.
void restore_source_glyph_names(std::vector<std::string>& compiled, const Font& source);

// A message of the compiler about a font compiled from `source`, with each
// compiled name of a renamed glyph given back as the source's.
std::string with_source_glyph_names(std::string_view message, const Font& source);

}  // namespace tv
