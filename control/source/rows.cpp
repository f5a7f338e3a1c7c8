/*
 * Turns a list of glyph names and code points into sorted rows with look-ups by name and by
 * character. Each glyph gets a row and a sort key together; the key decides the order and is then
 * dropped, and the maps are filled from the final positions. Unencoded glyphs borrow a character
 * from their base name or their ligature parts, so that they sort near the letters they belong to.
 * The maps hold indices into the rows, so rows and maps must be replaced together.
 */
#include "control/source/rows.h"

#include <algorithm>

#include "control/source/session.h"
#include "core/glyphdata/glyph_names.h"

namespace tv {

std::optional<char32_t> row_char(const SessionItem& item) {
  if (item.pair) return item.pair->first;
  if (!item.code_points.empty()) return static_cast<char32_t>(item.code_points.front());
  return item.base_char;
}

namespace {

std::optional<std::uint32_t> lookup(const NameCodePoints& names, std::string_view name) {
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

// The character of one "_"-separated part of a ligature name. A part may
// carry its script only on the whole name: ka in ka_ssa-deva is ka-deva.
std::optional<std::uint32_t> part_code_point(std::string_view part, std::string_view base,
                                             const NameCodePoints& names) {
  const std::size_t dash = base.rfind('-');
  // For "ka" in "ka_ssa-deva" the script is "deva": "ka" is tried first, then "ka-deva". The part
  // "ssa-deva" has its own dash and is tried only as it stands.
  const std::string_view script =
      dash == std::string_view::npos ? std::string_view{} : base.substr(dash + 1);
  if (!part.empty()) {
    // The font's own names go before the general name data, so a font that encodes a name its own
    // way is followed.
    if (auto cp = lookup(names, part)) return cp;
    if (auto cp = code_point_for_glyph_name(part)) return cp;
  }
  if (dash == std::string_view::npos || script.empty() || part.find('-') != std::string_view::npos)
    return std::nullopt;
  std::string scripted(part);
  scripted += '-';
  scripted += script;
  if (auto cp = lookup(names, scripted)) return cp;
  return code_point_for_glyph_name(scripted);
}

}  // namespace

std::pair<RowSortKey, SessionItem> make_glyph_row(std::string_view name,
                                                  const std::vector<std::uint32_t>& code_points,
                                                  const NameCodePoints& names) {
  // The first dot splits the name: "f_i.alt.ss01" has base "f_i" and suffix "alt.ss01", while
  // ".notdef" has an empty base.
  const std::size_t dot = name.find('.');
  const std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  SessionItem item;
  item.name = std::string(name);
  item.code_points = code_points;
  if (dot != std::string_view::npos) item.suffix = std::string(name.substr(dot + 1));

  // "f_i" gives "f" and then "i". One part without a character empties the whole list, so
  // components are either complete or absent.
  if (code_points.empty() && base.find('_') != std::string_view::npos) {
    std::size_t from = 0;
    for (;;) {
      const std::size_t us = base.find('_', from);
      const std::string_view part = base.substr(from, us == std::string_view::npos ? us : us - from);
      const std::optional<std::uint32_t> cp = part_code_point(part, base, names);
      if (!cp) {
        item.components.clear();
        break;
      }
      item.components.push_back(*cp);
      if (us == std::string_view::npos) break;
      from = us + 1;
    }
  }

  RowSortKey key;
  if (!code_points.empty()) {
    key.code_point = code_points.front();
    item.group = glyph_group_of_codepoint(key.code_point);
  } else {
    key.unencoded = true;
    // The whole base name is tried before the parts, so a ligature with a known character of its
    // own uses that one; otherwise "f_i" sorts with "f".
    std::optional<std::uint32_t> c = lookup(names, base);
    if (!c) c = code_point_for_glyph_name(base);
    if (!c && !item.components.empty()) c = item.components.front();
    if (c) {
      key.code_point = *c;
      item.group = glyph_group_of_codepoint(*c);
      item.base_char = static_cast<char32_t>(*c);
    } else {
      // The highest Unicode code point puts rows without a character after the other unencoded
      // rows of their group.
      key.code_point = 0x10FFFF;
      item.group = GROUP_OTHER;
    }
  }
  key.group = item.group;
  return {key, std::move(item)};
}

GlyphRows build_glyph_rows(const GlyphList& glyphs) {
  // This map must be complete before the first row is made, since "a.sc" may come before "a" in
  // the list.
  NameCodePoints names;
  for (const GlyphListEntry& g : glyphs)
    if (!g.code_points.empty()) names[g.name] = g.code_points.front();

  std::vector<std::pair<RowSortKey, SessionItem>> keyed;
  keyed.reserve(glyphs.size());
  for (const GlyphListEntry& g : glyphs) keyed.push_back(make_glyph_row(g.name, g.code_points, names));
  // Rows with the same key and name keep their list order, which settles which of them the maps
  // below point to.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.name < b.second.name;  // bytewise
  });

  GlyphRows out;
  out.rows.reserve(keyed.size());
  for (auto& k : keyed) out.rows.push_back(std::move(k.second));
  out.by_name.reserve(out.rows.size());
  for (std::size_t i = 0; i < out.rows.size(); ++i) {
    // Assignment lets a later row replace an earlier one, while emplace for the characters leaves
    // the first in place.
    out.by_name[out.rows[i].name] = i;
    for (std::uint32_t cp : out.rows[i].code_points) out.by_char.emplace(cp, i);
  }
  return out;
}

void rebuild_glyph_rows(FontSession& session, const GlyphList& glyphs) {
  GlyphRows built = build_glyph_rows(glyphs);
  session.rows = std::move(built.rows);
  session.row_by_name = std::move(built.by_name);
  session.row_by_char = std::move(built.by_char);
}

std::optional<std::string> glyph_name_for_char(const FontSession& session, std::uint32_t code_point) {
  auto it = session.row_by_char.find(code_point);
  if (it == session.row_by_char.end()) return std::nullopt;
  // The character map holds positions among the glyph rows, which joins mode has moved into the
  // pair data; the rows on show are letter pairs then.
  const std::vector<SessionItem>& rows = session.pairs ? session.pairs->glyph_rows : session.rows;
  if (it->second >= rows.size()) return std::nullopt;
  return rows[it->second].name;
}

bool has_char(const FontSession& session, std::uint32_t code_point) {
  return session.row_by_char.contains(code_point);
}

}  // namespace tv
