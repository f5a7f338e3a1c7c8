#pragma once
// Outlines and advances of a row at one master, and sample texts reduced
// to what the open font can show. Every missing piece gives none; callers
// draw nothing for it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "control/source/outline_change.h"
#include "control/source/session.h"
#include "core/model/outline_path.h"

namespace tv {

// A glyph of the model or of the master's compiled font, components
// resolved; in joins mode a pair row's name gives the composed pair, from
// x = 0. None for an unknown name, a master out of range, a glyph without a
// layer for that master, or a pair that cannot be composed yet.
std::optional<OutlinePath> glyph_outline(const FontSession& session, std::string_view name,
                                         std::size_t master);

// The advance width in the same cases; a source layer's own width.
std::optional<double> glyph_advance(const FontSession& session, std::string_view name,
                                    std::size_t master);

// The text without the characters that are neither a space, nor `c`, nor
// mapped to a glyph row.
// The master of the previous version `before` that stands for master
// `master` of `current`: the same index when both have as many masters, else
// the first of the same name, else the only one; none otherwise.
std::optional<std::size_t> previous_master(const FontSession& current, const FontSession& before,
                                           std::size_t master);

std::string keep_font_chars(std::string_view text, char32_t c, const FontSession& session);

std::string sample_text_for_char(const FontSession& session, std::string sample, char32_t c);

}  // namespace tv
