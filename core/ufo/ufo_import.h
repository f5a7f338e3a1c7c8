#pragma once
// A UFO folder as a one-master font, and the per-master steps that the
// designspace import shares.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/model/font.h"
#include "core/ufo/ufo_font.h"

namespace tv {

// The font of one UFO, its single master "m01". Fails with the reader's
// message unchanged.
Result<Font> load_ufo(const std::filesystem::path& folder);

// Family, units per em, names, URLs, vendor id and version from the font
// info, and the feature text.
void info_from_fontinfo(Font& font, const UfoFont& ufo);

// The folder the feature text of the UFO at `ufo` takes its relative
// includes from: the one holding the UFO, as an absolute path (empty when
// the working folder is unknown).
std::filesystem::path include_folder_of(const std::filesystem::path& ufo);

// The feature text's one piece: the UFO's features.fea, named as absolute.
std::vector<FeaturePiece> feature_pieces_of(const std::filesystem::path& ufo);

// Metrics and style name from the font info, kerning as it stands; the
// location stays empty.
Master master_from_ufo(const UfoFont& ufo, std::string id);

// Adds the glyphs of the default layer that the font lacks, in glyph order,
// stores every drawing under `master_id` with the "public.background"
// contours, and adds the groups the font does not have yet.
void import_ufo_glyphs(Font& font, const UfoFont& ufo, std::string_view master_id);

// The drawing of one glyph as a layer; quadratic contours become cubic.
Layer layer_from_ufo_glyph(const UfoGlyph& glyph);

// Gives every glyph an empty layer, 0.6 em wide, for each master it lacks,
// then rebuilds the glyph index.
void fill_missing_layers(Font& font);

}  // namespace tv
