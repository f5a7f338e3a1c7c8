#pragma once
// The rows of the review list: one per glyph, sorted by group and
// character, with the look-ups from names and characters to rows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "control/links/glyph_groups.h"
#include "core/model/font.h"

namespace tv {

struct FontSession;

// One row: a glyph, or in joins mode a letter pair.
struct SessionItem {
  std::string name;
  std::vector<std::uint32_t> code_points;  // the glyph's own, as the source gives them
  std::string suffix;                      // after the first "." of the name
  std::vector<std::uint32_t> components;   // the parts of an unencoded ligature name (f_i)
  std::optional<char32_t> base_char;       // what an unencoded glyph stands for (a.sc: a)
  std::optional<std::pair<char32_t, char32_t>> pair;
  GlyphGroup group = 0;

  bool operator==(const SessionItem&) const = default;
};

// The character a row shows: the pair's first letter, else its first code
// point, else its base character.
std::optional<char32_t> row_char(const SessionItem& item);

// A source's glyphs in its own order, as (name, code points).
struct GlyphListEntry {
  std::string name;
  std::vector<std::uint32_t> code_points;
};
using GlyphList = std::vector<GlyphListEntry>;

using NameCodePoints = std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>>;
using RowByName = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;
using RowByChar = std::unordered_map<std::uint32_t, std::size_t>;

// Rows sort by group, encoded before unencoded, this code point, then name.
struct RowSortKey {
  GlyphGroup group = 0;
  bool unencoded = false;
  std::uint32_t code_point = 0;

  auto operator<=>(const RowSortKey&) const = default;
};

// `names` maps each encoded glyph name of the list to its first code point.
std::pair<RowSortKey, SessionItem> make_glyph_row(std::string_view name,
                                                  const std::vector<std::uint32_t>& code_points,
                                                  const NameCodePoints& names);

struct GlyphRows {
  std::vector<SessionItem> rows;
  RowByName by_name;  // a repeated name keeps its last row
  RowByChar by_char;  // own code points only; the first row in order wins
};

GlyphRows build_glyph_rows(const GlyphList& glyphs);

// Replaces the session's rows and both maps.
void rebuild_glyph_rows(FontSession& session, const GlyphList& glyphs);

// The glyph row carrying the code point, also in joins mode.
std::optional<std::string> glyph_name_for_char(const FontSession& session, std::uint32_t code_point);

bool has_char(const FontSession& session, std::uint32_t code_point);

}  // namespace tv
