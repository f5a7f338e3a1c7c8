#pragma once
// The automatic block: feature code written from nothing but the font's
// glyph names, code points, fixes, axes, instances and masters (a.sc gives
// smcp, f_i gives liga, one.osf gives onum...). A pure function of its
// arguments: it never changes the font and cannot fail.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/font.h"

namespace tv {

// The content of the automatic block, empty when nothing applies.
// `existing` is the feature code that stands beside it; only asked whether it
// already holds a languagesystem line or a STAT table. A font whose glyphs
// were renamed for the compiler gives `source_names` (compiled name →
// source name): case and pairing are decided from the source's names, the
// rules written with the font's.
std::string generate_auto_features(const Font& font, std::string_view existing,
                                   const std::map<std::string, std::string>& source_names = {});

namespace features {

// A name of the name set with exactly one full stop inside it (a.sc).
struct DottedName {
  std::string name;
  std::string base;
  std::string suffix;
};

struct FeatureBlock {
  std::string tag;
  std::vector<std::string> lines;  // each with its own leading blanks
};

using NamePair = std::pair<std::string, std::string>;

// What every feature group reads and adds to, built once per call.
struct AutoWork {
  const Font& font;
  std::string_view existing;
  // Exported glyphs whose names the feature syntax accepts, in byte order.
  std::set<std::string, std::less<>> names;
  std::vector<DottedName> dotted;
  std::vector<FeatureBlock> blocks;
  std::vector<std::string> prelude;
  std::set<std::string> language_systems;  // "latn TRK", "grek dflt"
  const std::map<std::string, std::string>& source_names;  // compiled → source, renamed glyphs only
  std::map<std::string, std::string, std::less<>> compiled_names;  // its inverse

  bool exists(std::string_view name) const { return names.find(name) != names.end(); }
  // The name the source gives the glyph of this name, and the reverse.
  std::string source_name(std::string_view name) const;
  std::string compiled_name(std::string_view source) const;
  // Adds the block when it has a line.
  void add_block(std::string tag, std::vector<std::string> lines);
};

// Names of the exported glyphs, in glyph order. A name that a glyph not
// exported also has is left out: the export skips every glyph of that name.
std::vector<std::string> exported_glyph_names(const std::vector<Glyph>& glyphs);

// (base, name) of every dotted name with exactly this suffix whose base
// exists, in dotted-name order.
std::vector<NamePair> suffix_pairs(const AutoWork& work, std::string_view suffix);

// "    sub a by b;" per pair.
std::vector<std::string> substitution_lines(const std::vector<NamePair>& pairs);

// Sorted by first then second name, repeated pairs kept.
void sort_pairs(std::vector<NamePair>& pairs);

}  // namespace features
}  // namespace tv
