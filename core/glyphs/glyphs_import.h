#pragma once
// Glyphs sources (`.glyphs` files and `.glyphspackage` folders) as model
// fonts: masters, the axes they span, intermediate layers, kerning and its
// groups, instances and feature code.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/glyphs/glyphs_source.h"
#include "core/model/font.h"

namespace tv {

// Reads the file or package; a failure is the reader's text (nothing is
// half loaded) or "fichier Glyphs sans master".
Result<Font> load_glyphs_file(const std::filesystem::path& path);

// The same for the text of a `.glyphs` file; `name` stands for its path
// (the family falls back to its stem).
Result<Font> load_glyphs_text(std::string text, const std::filesystem::path& name);

// One file master at its 1-based `position`: id "m01", "m02", ... and the
// full location over `axes` (the caller restricts it to the kept axes).
Master master_from_glyphs(const GlyphsMaster& master, std::size_t position, std::uint16_t units_per_em,
                          std::span<const GlyphsAxis> axes,
                          const std::map<std::string, std::vector<GlyphsKernPair>>& kerning);

// Lines and cubic curves, components, anchors and the width; a path with
// quadratic curves (or a closed one of off-curve nodes only) is raised to
// cubic, exactly.
Layer layer_from_glyphs(const GlyphsLayer& layer);

// "@MMK_L_x" becomes "public.kern1.x", "@MMK_R_x" "public.kern2.x"; a glyph
// name stays.
std::string kerning_side_name(std::string_view side);

}  // namespace tv
