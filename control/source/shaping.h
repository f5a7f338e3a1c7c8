#pragma once
// Context text shaped with the document's font at one master, and join
// pairs composed from it: the session's own font for compiled fonts, the
// background-built context font for a source.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/source/pair_layout.h"
#include "control/source/session.h"
#include "core/compiled/shape.h"

namespace tv {

// One glyph of shaped text, in the shaper's order; font units.
struct PlacedGlyph {
  std::string name;  // empty when the font has no name for the id
  double pen_x = 0.0;  // the advances of the glyphs before it
  double x_offset = 0.0;
  double y_offset = 0.0;
  double advance = 0.0;
  std::uint32_t cluster = 0;  // UTF-8 byte offset in the text

  bool operator==(const PlacedGlyph&) const = default;
};

// None when the master is out of range, its font is missing, or a source's
// context font is not ready or has no font for the master; an empty list
// when shaping gives nothing.
std::optional<std::vector<PlacedGlyph>> shape_context_text(
    const FontSession& session, std::size_t master, std::string_view text,
    const std::vector<FeatureSetting>& features);

// The pair's own glyphs shaped between its context letters, from the
// cache or composed and stored; none outside joins mode, for an index out
// of range, before the context can be shaped, or when no glyph belongs to
// the pair (nothing is cached then, so a later call tries again).
std::shared_ptr<const PairLayout> compose_pair(const FontSession& session, std::size_t pair,
                                               std::size_t master);

// The layout's glyph outlines, placed, one outline per letter.
std::optional<PairOutlines> pair_outlines(const FontSession& session, std::size_t pair,
                                          std::size_t master);

// The shaped glyphs of a sample that belong to its pair, placed from the
// leftmost pen position; none when no glyph belongs to it.
std::shared_ptr<const PairLayout> layout_from_shaped(const std::vector<PlacedGlyph>& shaped,
                                                     const PairSample& sample);

}  // namespace tv
