#pragma once
// The parts of a compiled font that we read from its bytes ourselves, where
// the shaper's helpers would list or bound them differently.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/compiled/compiled_font.h"
#include "core/compiled/sfnt_directory.h"

namespace tv {

// Tags of the FeatureLists of GSUB then GPOS, as tag text, sorted by bytes,
// each once. A table whose list does not fit in it gives no tag.
std::vector<std::string> read_feature_tags(const SfntDirectory& dir);

// The axis records of fvar (16 bytes or more); a record outside the table is
// skipped.
std::vector<CompiledAxis> read_fvar_axes(const SfntDirectory& dir);

// How many glyph ids the post table names, when it is the table that names
// the glyphs (version 1.0, or 2.0 with a glyph count of its own); none when
// the names come from CFF.
std::optional<std::uint32_t> post_named_glyphs(const SfntDirectory& dir);

}  // namespace tv
