#pragma once
// The strip under each cell: the reviewed glyph, or pair, set in a short
// line of text shaped with the document's context font at that master, the
// reviewed glyphs underlined. Built once per (row, master) and cached.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/view/cell_view.h"
#include "control/view/painter.h"
#include "core/compiled/shape.h"

namespace tv {

struct App;
struct FontSession;
struct SessionItem;

struct ContextGlyph {
  std::string name;
  double x = 0.0;  // font units, origin on the line
  double y = 0.0;
  bool reviewed = false;

  bool operator==(const ContextGlyph&) const = default;
};

struct ContextLine {
  std::vector<ContextGlyph> glyphs;
  double width = 0.0;  // font units
};

struct ContextSample {
  std::string text;
  std::vector<FeatureSetting> features;
};

// The glyph samples of a row, in the order they are tried.
std::vector<ContextSample> glyph_context_samples(const FontSession& session, const SessionItem& row);

// The line of (row, master), or none while the context font is compiling
// or when shaping cannot be done yet. Once the build is over, a text that
// gives nothing falls back to the glyph between reference letters.
std::optional<ContextLine> build_context_line(const FontSession& session, std::size_t row,
                                              std::size_t master, bool joins_mode);

// Draws the strip of one cell, from the cache or building the line.
void draw_context_line(App& app, Painter& painter, const CanvasColors& col, std::size_t row,
                       std::size_t master, float left, float right, float top, float height,
                       bool english);

}  // namespace tv
