/*
 * Turns one row at one master into a run of placed glyphs, then scales that run into its strip.
 * Candidate texts are shaped in order until one yields the reviewed glyph; a pair has a single
 * text of its own. Where shaping cannot serve, the glyphs are set side by side by their advances.
 * Positions stay in font units until the draw, so a cached line fits any strip size, and only
 * finished lines enter the cache.
 */
#include "control/view/context_line.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "control/app/app.h"
#include "control/links/join_pairs.h"
#include "control/links/samples.h"
#include "control/source/outlines.h"
#include "control/source/shaping.h"
#include "control/view/outline_mesh.h"
#include "core/base/utf8.h"

namespace tv {
namespace {

// Also true for an empty text. Only the plain space counts as blank, not a tab or a no-break
// space.
bool only_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Surrogates and values above 0x10FFFF have no valid UTF-8 form, so they are left out and the rest
// keeps its order.
std::string chars_from_code_points(const std::vector<std::uint32_t>& code_points) {
  std::string out;
  for (std::uint32_t c : code_points)
    if (c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) append_utf8(out, c);
  return out;
}

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would match at every position and the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

double advance_sum(const std::vector<PlacedGlyph>& shaped) {
  double w = 0.0;
  for (const PlacedGlyph& g : shaped) w += g.advance;
  return w;
}

// The reviewed glyph between the first reference letter the font has.
ContextLine fallback_line(const FontSession& s, const std::vector<std::string>& reviewed,
                          std::size_t master) {
  // The order of the letters is the preference: a font with both H and beh gets H, and beh or he
  // serves fonts without the three Latin letters.
  std::optional<std::string> base;
  for (char32_t c : {U'H', U'n', U'o', U'\u0628', U'\u05D4'}) {
    if (!has_char(s, c)) continue;
    base = glyph_name_for_char(s, c);
    break;
  }
  // With a base H and a reviewed pair a, b the line reads H H a b H H; without a base it reads a b
  // a b a b.
  std::vector<std::pair<std::string, bool>> names;
  if (base) {
    names = {{*base, false}, {*base, false}};
    for (const std::string& r : reviewed) names.push_back({r, true});
    names.push_back({*base, false});
    names.push_back({*base, false});
  } else {
    for (int i = 0; i < 3; ++i)
      for (const std::string& r : reviewed) names.push_back({r, true});
  }
  ContextLine line;
  // Each glyph starts at the width reached so far: advances of 600, 600 and 500 give x = 0, 600
  // and 1200, and a width of 1700. A glyph without an advance counts as 0, so the next one starts
  // at the same x.
  for (const auto& [name, is_reviewed] : names) {
    line.glyphs.push_back({name, line.width, 0.0, is_reviewed});
    line.width += glyph_advance(s, name, master).value_or(0.0);
  }
  return line;
}

}  // namespace

std::vector<ContextSample> glyph_context_samples(const FontSession& s, const SessionItem& row) {
  std::vector<ContextSample> out;
  // An encoded glyph can be typed directly, so its own sample is the only one and the component
  // and suffix cases below are not tried.
  if (!row.code_points.empty()) {
    const std::uint32_t c = row.code_points.front();
    out.push_back({keep_font_chars(sample_text_for_codepoint(c), static_cast<char32_t>(c), s), {}});
    return out;
  }
  // The part before the first dot: "fina.alt" gives "fina", and a suffix without a dot is taken
  // whole.
  const std::string_view suffix = row.suffix;
  const std::string_view form = suffix.substr(0, suffix.find('.'));
  if (!row.components.empty()) {
    std::string t = chars_from_code_points(row.components);
    // A final form needs a joining letter before it, so beh goes first.
    if (form == "fina") t = "\u0628" + t;
    // 0x110000 is one past the last Unicode code point, so it equals no character of the text.
    out.push_back({keep_font_chars(t + "  " + t, 0x110000, s), {}});
  }
  if (row.base_char) {
    const char32_t b = *row.base_char;
    std::string base;
    append_utf8(base, b);
    if (const auto form_template = joining_form_template(form)) {
      const std::string t = replace_all(std::string(*form_template), "{b}", base);
      // The same template again with seen in place of beh, to show the form beside a second
      // neighbour.
      const std::string t2 = replace_all(t, "\u0628", "\u0633");
      out.push_back({sample_text_for_char(s, t + "   " + t2, b), {}});
    }
    // The lookup takes the whole suffix, not just its first part. The base letter's text is shaped
    // with that feature on, which is what can bring the variant glyph into the line.
    if (const auto tag = feature_for_suffix(suffix))
      out.push_back({sample_text_for_char(s, sample_text_for_codepoint(b), b), {{*tag, 1}}});
  }
  return out;
}

// Past the first check every path returns a line, so none means a pending build or a row out of
// range, and the caller may ask again later.
std::optional<ContextLine> build_context_line(const FontSession& s, std::size_t row,
                                              std::size_t master, bool joins_mode) {
  const ContextStatus status = poll_context_state(s);
  if (context_pending(status) || row >= s.rows.size()) return std::nullopt;
  const SessionItem& item = s.rows[row];
  const bool failed = status.kind == ContextStatus::Kind::Failed;

  if (joins_mode && s.pairs && row < s.pairs->pairs.size()) {
    const JoinPair& pair = s.pairs->pairs[row];
    std::vector<std::string> own;
    for (char32_t c : {pair.first, pair.second})
      if (auto name = glyph_name_for_char(s, c)) own.push_back(*name);
    if (failed) return fallback_line(s, own, master);
    const PairContextText text =
        pair_context_line(pair, [&s](char32_t c) { return has_char(s, c); });
    const auto shaped = shape_context_text(s, master, text.text, {});
    // Ready without a font for this master: the build is over, so waiting
    // would show the placeholder for good.
    if (!shaped) return fallback_line(s, own, master);
    ContextLine line;
    line.width = advance_sum(*shaped);
    for (const PlacedGlyph& g : *shaped) {
      // Matched by cluster, since shaping may replace a letter by a joined form with another name.
      // Ranges are half open: {2, 4} takes clusters 2 and 3.
      const bool mine = std::any_of(text.ranges.begin(), text.ranges.end(), [&](const auto& r) {
        return g.cluster >= r.first && g.cluster < r.second;
      });
      // Offsets move the glyph but do not count in the width, which sums advances alone.
      line.glyphs.push_back({g.name, g.pen_x + g.x_offset, g.y_offset, mine});
    }
    return line;
  }

  if (!failed) {
    for (const ContextSample& sample : glyph_context_samples(s, item)) {
      if (sample.text.empty() || only_blank(sample.text)) continue;
      const auto shaped = shape_context_text(s, master, sample.text, sample.features);
      if (!shaped) break;  // no font for this master: the fallback below
      // Shaping may have chosen other glyphs; a line without the reviewed one shows nothing
      // useful, so the next sample is tried.
      const bool found = std::any_of(shaped->begin(), shaped->end(),
                                     [&](const PlacedGlyph& g) { return g.name == item.name; });
      if (!found) continue;
      ContextLine line;
      line.width = advance_sum(*shaped);
      for (const PlacedGlyph& g : *shaped)
        line.glyphs.push_back({g.name, g.pen_x + g.x_offset, g.y_offset, g.name == item.name});
      return line;
    }
  }
  // Reached after a failed build, without a font for this master, or when no sample produced the
  // glyph.
  return fallback_line(s, {item.name}, master);
}

void draw_context_line(App& app, Painter& painter, const CanvasColors& col, std::size_t row,
                       std::size_t master, float left, float right, float top, float height,
                       bool english) {
  if (!app.source || master >= app.source->masters.size()) return;
  painter.line({left, top + 0.5f}, {right, top + 0.5f}, col.separator, 1.0f);
  std::shared_ptr<const ContextLine> line;
  // The key holds only row and master, not joins_mode, so entries must not outlive a change of
  // that mode.
  if (const auto cached = app.sample_cache.find({row, master}); cached != app.sample_cache.end()) {
    line = cached->second;
  } else if (auto built = build_context_line(*app.source, row, master, app.joins_mode)) {
    line = std::make_shared<const ContextLine>(std::move(*built));
    // An unfinished line is not stored, so the next draw tries the build again.
    app.sample_cache[{row, master}] = line;
  }
  if (!line) {
    painter.text(english ? "preparing the context…" : "contexte en préparation…",
                 FontFamily::Monospace, 10.5f, {(left + right) / 2.0f, top + height / 2.0f},
                 TextAnchor::Center, col.faint_text);
    return;
  }
  painter.push_clip({{left, top}, {right, top + height}});
  if (!line->glyphs.empty()) {
    const SessionMaster& m = app.source->masters[master];
    // At least 1, so that equal ascender and descender do not divide by zero below.
    const double extent = std::max(m.ascender - m.descender, 1.0);
    const double w = right - left;
    // The smaller of two fits, with 10 points kept free in height and 16 in width. A strip 116 by
    // 50, an extent of 1000 and a line of 5000 units give 0.04 by height and 0.02 by width, so
    // 0.02 is used.
    double s = (height - 10.0) / extent;
    const double by_width = (w - 16.0) / std::max(line->width, 1.0);
    s = std::isnan(s) ? by_width : std::min(s, by_width);
    const double x_start = (left + right) / 2.0 - line->width * s / 2.0;
    // The height left over is split evenly above and below. In a strip 50 high, with ascender 800,
    // extent 1000 and scale 0.02, the baseline is at top + 5 + 16 + 10.
    const double y_base = top + 5.0 + s * m.ascender + ((height - 10.0) - extent * s) / 2.0;
    for (const ContextGlyph& g : line->glyphs) {
      // Only the reviewed glyphs switch to the previous outline; neighbours, positions and
      // underline keep the current source.
      const bool previous = app.compare_source && app.show_before && g.reviewed;
      const float ox = static_cast<float>(x_start + g.x * s);
      if (auto mesh = draw_row_outline(app, g.name, master, previous)) {
        painter.mesh(place_outline_mesh(mesh->mesh, previous ? col.attention : col.strong_text, ox,
                                        static_cast<float>(y_base - g.y * s),
                                        static_cast<float>(s)));
      }
      // Drawn even when the glyph has no mesh, and at least 6 points long so that a mark of zero
      // advance still shows.
      if (g.reviewed) {
        const double a = glyph_advance(*app.source, g.name, master).value_or(0.0);
        const float y = top + height - 2.0f;
        painter.line({ox, y}, {ox + static_cast<float>(std::max(a * s, 6.0)), y}, col.approved, 2.0f);
      }
    }
  }
  painter.pop_clip();
}

}  // namespace tv
