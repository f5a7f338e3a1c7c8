/*
 * Shapes text with the font of one master and turns a join pair into placed glyphs and then
 * outlines. A request for outlines first looks for the pair's layout in the session's cache. On a
 * miss, a sample text is shaped, cut down to the pair's own glyphs and stored. The cache is shared
 * state, locked for the look-up and again for the store, but not during the shaping between them.
 */
#include "control/source/shaping.h"

#include <limits>

#include "control/source/outlines.h"
#include "core/geom/path.h"

namespace tv {

namespace {

std::string name_of(const std::vector<std::string>& names, std::uint32_t id) {
  return id < names.size() ? names[id] : std::string{};
}

std::vector<PlacedGlyph> place(const std::vector<ShapedGlyph>& shaped,
                               const std::vector<std::string>& names) {
  std::vector<PlacedGlyph> out;
  out.reserve(shaped.size());
  // Offsets shift only their own glyph and never move the pen: advances 600, -50 and 400 put the
  // glyphs at 0, 600 and 550.
  double pen = 0.0;
  for (const ShapedGlyph& g : shaped) {
    PlacedGlyph p;
    p.name = name_of(names, g.glyph_id);
    p.pen_x = pen;
    p.x_offset = g.offset.x;
    p.y_offset = g.offset.y;
    p.advance = g.advance;
    p.cluster = g.cluster;
    pen += g.advance;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

std::optional<std::vector<PlacedGlyph>> shape_context_text(
    const FontSession& session, std::size_t master, std::string_view text,
    const std::vector<FeatureSetting>& features) {
  if (master >= session.masters.size()) return std::nullopt;
  const SessionMaster& m = session.masters[master];
  // Without a model the document is compiled fonts: the column names its font, and its location
  // picks the instance within it.
  if (!session.model) {
    if (m.font_index >= session.fonts.size()) return std::nullopt;
    const SessionFont& font = session.fonts[m.font_index];
    return place(shape_text(font.font, text, features, m.location), font.glyph_names);
  }
  if (!session.context) return std::nullopt;
  // The share keeps the font alive after the lock is released.
  const std::shared_ptr<const ContextFont> context = ready_context_font(*session.context);
  if (!context) return std::nullopt;
  // One variable font serves the masters through their locations. In the other form the master
  // picks its own font, so the location passed is empty.
  if (const auto* variable = std::get_if<VariableContextFont>(context.get()))
    return place(shape_text(variable->font, text, features, m.location), variable->font.glyph_names);
  const auto& per_master = std::get<PerMasterContextFont>(*context);
  if (master >= per_master.fonts.size() || !per_master.fonts[master]) return std::nullopt;
  const CompiledFont& font = *per_master.fonts[master];
  return place(shape_text(font, text, features, {}), font.glyph_names);
}

std::shared_ptr<const PairLayout> layout_from_shaped(const std::vector<PlacedGlyph>& shaped,
                                                     const PairSample& sample) {
  // These point into `shaped`, so the names are copied into the layout before returning.
  std::vector<const PlacedGlyph*> kept;
  for (const PlacedGlyph& g : shaped)
    if (g.cluster >= sample.first_start && g.cluster < sample.end) kept.push_back(&g);
  if (kept.empty()) return nullptr;
  // The leftmost pen is searched for, since a negative advance can put a later glyph further left.
  // Pens 600 and 550 give a minimum of 550 and positions 50 and 0, before offsets.
  double min_x = std::numeric_limits<double>::max();
  for (const PlacedGlyph* g : kept)
    if (g->pen_x < min_x) min_x = g->pen_x;  // a NaN never wins
  auto layout = std::make_shared<PairLayout>();
  // Holds until a kept glyph starts in the second letter. With first_start 1, second_start 2 and
  // end 3, a lone cluster 1 stays a ligature, while clusters 1 and 2 clear the flag.
  layout->ligature = true;
  for (const PlacedGlyph* g : kept) {
    PairGlyph p;
    p.name = g->name;
    p.x = g->pen_x - min_x + g->x_offset;
    p.y = g->y_offset;
    p.second = g->cluster >= sample.second_start;
    if (p.second) layout->ligature = false;
    layout->advance += g->advance;
    layout->glyphs.push_back(std::move(p));
  }
  return layout;
}

std::shared_ptr<const PairLayout> compose_pair(const FontSession& session, std::size_t pair,
                                               std::size_t master) {
  if (!session.pairs) return nullptr;
  Locked<LayoutMap>& cache = *session.pairs->layouts;
  const PairKey key{pair, master};
  {
    // The block frees the lock before the shaping and before the second lock below.
    auto guard = cache.lock();
    if (guard.poisoned()) return nullptr;
    auto it = guard->find(key);
    if (it != guard->end()) return it->second;
  }
  // An index out of range is never stored, so it always misses above and stops here.
  if (pair >= session.pairs->pairs.size()) return nullptr;
  const PairSample sample = choose_context_letter(
      session.pairs->pairs[pair], [&session](char32_t c) { return has_char(session, c); });
  // No feature settings are passed, so pair and master suffice as the cache key.
  const std::optional<std::vector<PlacedGlyph>> shaped =
      shape_context_text(session, master, sample.text, {});
  if (!shaped) return nullptr;
  std::shared_ptr<const PairLayout> layout = layout_from_shaped(*shaped, sample);
  if (!layout) return nullptr;
  auto guard = cache.lock();
  if (guard.poisoned()) return nullptr;
  (*guard)[key] = layout;  // replaces one stored meanwhile: the same layout
  return layout;
}

std::optional<PairOutlines> pair_outlines(const FontSession& session, std::size_t pair,
                                          std::size_t master) {
  const std::shared_ptr<const PairLayout> layout = compose_pair(session, pair, master);
  if (!layout) return std::nullopt;
  PairOutlines out;
  out.ligature = layout->ligature;
  for (const PairGlyph& g : layout->glyphs) {
    // A glyph without an outline is skipped; the others keep their places, already fixed in the
    // layout. A ligature goes wholly into `first`.
    const std::optional<OutlinePath> part = glyph_outline(session, g.name, master);
    if (part) append_transformed(g.second ? out.second : out.first, *part, Affine{1, 0, 0, 1, g.x, g.y});
  }
  return out;
}

}  // namespace tv
