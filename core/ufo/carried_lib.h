#pragma once
// The parts of a UFO's libs that the model keeps nowhere else but that the
// compiler reads (anchor propagation and other filters, variation
// sequences, production names, a glyph's vertical origin): kept with the
// master or the layer as a property-list document, and given back to the
// UFO the build writes.

#include <map>
#include <string>
#include <string_view>

#include "core/ufo/plist.h"

namespace tv {

// The font lib less the keys the export writes from the model itself
// ("public.glyphOrder", "public.skipExportGlyphs",
// "public.openTypeCategories"); empty when nothing is left.
std::string carried_font_lib(const ufo::PlistDict& lib);

// The glyph lib's keys of the compiler's namespaces ("public.",
// "com.github.googlei18n.ufo2ft."); empty when it has none. The metric keys
// are the layer's own members.
std::string carried_glyph_lib(const ufo::PlistDict& lib);

// Adds the entries of a carried document whose keys `lib` lacks: what the
// export writes from the model wins.
void merge_carried_lib(ufo::PlistDict& lib, std::string_view carried);

// Every glyph name of a carried font or designspace lib given its new name
// from `names` (old → new): the production names' and categories' keys,
// the glyphs of variation sequences, the include and exclude lists of
// filters, the glyph order and the lists of glyphs kept out or kept in.
// Leaves a document without such a name as it is.
void rename_in_carried_lib(std::string& carried, const std::map<std::string, std::string>& names);

}  // namespace tv
