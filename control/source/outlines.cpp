/*
 * Answers what to draw and how wide it is for a row name at one master. A name is first tried as a
 * pair row, whose composed layout places the single glyphs; otherwise it is looked up as one
 * glyph, in the source model if the session has one, else in the master's compiled font. Further
 * helpers filter sample texts by the session's characters and match masters between two versions
 * of a session.
 */
#include "control/source/outlines.h"

#include "control/source/compiled_metrics.h"
#include "control/source/shaping.h"
#include "core/base/utf8.h"
#include "core/geom/affine.h"
#include "core/geom/path.h"
#include "core/model/layer_outline.h"

namespace tv {

namespace {

// The pair row of that name, in joins mode.
std::optional<std::size_t> pair_row(const FontSession& session, std::string_view name) {
  // Outside joins mode this gives none, and the callers go on to treat the name as a glyph's.
  if (!session.pairs || session.row_by_name.empty()) return std::nullopt;
  auto it = session.row_by_name.find(name);
  if (it == session.row_by_name.end()) return std::nullopt;
  return it->second;
}

// The pointer leads into session.fonts, so it holds only while that vector is left unchanged.
const SessionFont* master_font(const FontSession& session, const SessionMaster& m) {
  return m.font_index < session.fonts.size() ? &session.fonts[m.font_index] : nullptr;
}

std::optional<std::uint32_t> glyph_id(const SessionFont& font, std::string_view name) {
  auto it = font.gid_by_name.find(name);
  if (it == font.gid_by_name.end()) return std::nullopt;
  return it->second;
}

// The layer of a source glyph for the master's id; intermediate layers
// never stand in for it.
const Layer* master_layer(const Font& font, std::string_view name, const SessionMaster& m,
                          const Glyph** glyph = nullptr) {
  // The layer and glyph handed out point into the font and must not outlive it.
  const std::optional<std::size_t> index = glyph_index_by_name(font, name);
  if (!index) return nullptr;
  const Glyph& g = font.glyphs[*index];
  auto it = g.layers.find(m.id);
  if (it == g.layers.end()) return nullptr;
  if (glyph) *glyph = &g;
  return &it->second;
}

// Where a master's glyph comes from: the source's layer when the session
// has a source, else the compiled font's glyph.
struct MasterGlyph {
  const SessionMaster* master = nullptr;
  const Layer* layer = nullptr;
  const SessionFont* font = nullptr;
  std::uint32_t gid = 0;
};

std::optional<MasterGlyph> master_glyph(const FontSession& session, std::string_view name,
                                        std::size_t master) {
  if (master >= session.masters.size()) return std::nullopt;
  MasterGlyph g;
  g.master = &session.masters[master];
  // Exactly one form is filled in: font and gid without a model, layer with one. Callers test
  // layer to tell them apart, and may then use font without a null check.
  if (!session.model) {
    g.font = master_font(session, *g.master);
    if (!g.font) return std::nullopt;
    const std::optional<std::uint32_t> gid = glyph_id(*g.font, name);
    if (!gid) return std::nullopt;
    g.gid = *gid;
    return g;
  }
  g.layer = master_layer(*session.model, name, *g.master);
  if (!g.layer) return std::nullopt;
  return g;
}

std::optional<OutlinePath> single_glyph_outline(const FontSession& session, std::string_view name,
                                                std::size_t master) {
  const std::optional<MasterGlyph> g = master_glyph(session, name, master);
  if (!g) return std::nullopt;
  if (!g->layer) return draw_compiled_glyph(g->font->font, g->gid, g->master->location);
  OutlinePath out;
  append_layer_outline(*session.model, *g->layer, g->master->id, identity_affine, 0, out);
  return out;
}

}  // namespace

std::optional<OutlinePath> glyph_outline(const FontSession& session, std::string_view name,
                                         std::size_t master) {
  if (const std::optional<std::size_t> row = pair_row(session, name)) {
    const std::shared_ptr<const PairLayout> layout = compose_pair(session, *row, master);
    if (!layout) return std::nullopt;
    OutlinePath out;
    for (const PairGlyph& g : layout->glyphs) {
      // A glyph without an outline at this master is skipped, and the rest of the pair is still
      // drawn.
      const std::optional<OutlinePath> part = single_glyph_outline(session, g.name, master);
      // The matrix only shifts: with g.x = 600 a point at x = 50 lands at 650.
      if (part) append_transformed(out, *part, Affine{1, 0, 0, 1, g.x, g.y});
    }
    return out;
  }
  return single_glyph_outline(session, name, master);
}

std::optional<double> glyph_advance(const FontSession& session, std::string_view name,
                                    std::size_t master) {
  // The pair's width comes from its layout and is not summed from the glyphs' own advances, so it
  // stays in step with the positions glyph_outline draws at.
  if (const std::optional<std::size_t> row = pair_row(session, name)) {
    const std::shared_ptr<const PairLayout> layout = compose_pair(session, *row, master);
    if (!layout) return std::nullopt;
    return layout->advance;
  }
  const std::optional<MasterGlyph> g = master_glyph(session, name, master);
  if (!g) return std::nullopt;
  if (!g->layer) return compiled_advance(g->font->font, g->gid, g->master->location);
  return g->layer->width;
}

std::string keep_font_chars(std::string_view text, char32_t c, const FontSession& session) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // next_utf8 moves pos past the character it reads, so start to pos spans its original bytes,
    // and kept characters are copied unchanged instead of being encoded again.
    const std::size_t start = pos;
    const std::uint32_t cp = next_utf8(text, pos);
    if (cp == 0x20 || cp == static_cast<std::uint32_t>(c) || has_char(session, cp))
      out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string sample_text_for_char(const FontSession& session, std::string sample, char32_t c) {
  return keep_font_chars(sample, c, session);
}

std::optional<std::size_t> previous_master(const FontSession& current, const FontSession& before,
                                           std::size_t master) {
  // With equal counts the position alone decides: names are not compared, and the index is handed
  // back without a range check. glyph_outline and glyph_advance check the range themselves.
  if (current.masters.size() == before.masters.size()) return master;
  if (master >= current.masters.size() || before.masters.empty()) return std::nullopt;
  const std::string& name = current.masters[master].name;
  for (std::size_t i = 0; i < before.masters.size(); ++i)
    if (before.masters[i].name == name) return i;
  // A lone master stands in for whichever one is asked for, as when a font with one master has
  // since gained a second.
  if (before.masters.size() == 1) return 0;
  return std::nullopt;
}

}  // namespace tv
