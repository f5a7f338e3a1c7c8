#pragma once
// The model written as the compiler's input: one UFO per master and, for a
// font with axes and several masters, a designspace document tying them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/fontbuild/glyf_glyph.h"
#include "core/model/font.h"
#include "core/ufo/ufo_font.h"

namespace tv {

// One UFO of the export with the file name it has in the folder.
struct ExportedUfo {
  std::string file_name;
  UfoFont ufo;
  // Of the family's converted glyphs, the ones compiled to glyf entries
  // already (compile_static_glyphs, compile_variable_glyphs); their glyphs
  // reach the compiler without contours.
  std::vector<CompiledOutline> compiled_outlines;
  // Composite glyphs compiled already (compile_static_glyphs).
  std::vector<CompiledComposite> compiled_composites;
};

// What export_designspace writes, in memory: one UFO per master and, for a
// font with axes and several masters, the designspace document's name and
// text (both empty otherwise: the first UFO is then the source to compile).
struct ExportedFamily {
  std::vector<ExportedUfo> ufos;
  std::string designspace_name;
  std::string designspace;
  // Glyphs whose contours are already the compiler's quadratic ones in the
  // default layer of every source (convert_static_outlines,
  // convert_variable_outlines); the compiler leaves them.
  std::vector<std::string> quadratic_glyphs;
  // Where the feature text's relative includes are looked for in place of
  // the build folder (Font::feature_include_folder); empty for none.
  std::filesystem::path include_folder;
};
ExportedFamily export_family(const Font& font, bool for_compilation);

// Writes the font under `folder` (created when missing) and gives the path
// to compile: the designspace document, or the first UFO when the font has
// one master or no axis. `for_compilation` closes open contours, leaves
// out background layers and renames the glyphs whose names the compiler
// cannot write (compiled_glyph_names). The font is never changed.
Result<std::filesystem::path> export_designspace(const Font& font,
                                                 const std::filesystem::path& folder,
                                                 bool for_compilation);

// A piece of a file name: each character by its ASCII transliteration, or
// "-" for a hyphen and "_" for anything that has none. Never empty for a
// non-empty text, and never holds "/" or ".".
std::string file_name_part(std::string_view text);

// The intermediate-layer names that parse as locations and whose nearest
// master is `master`, in order.
std::vector<std::string> retain_resolvable_sources(const std::vector<std::string>& names,
                                                   const Font& font, const Master& master);

// One master as one UFO in memory, its default layer first.
UfoFont master_to_ufo(const Font& font, const Master& master, bool for_compilation);

// One layer of a glyph (inked already when needed) as a UFO glyph.
UfoGlyph glyph_to_ufo(const Glyph& glyph, const Layer& layer, bool for_compilation);

// Each contour written so that the format accepts it and draws what the
// model draws: a segment's controls are its first and last off-curve nodes,
// an on-curve node after controls is a "curve". Contours without nodes, open
// ones that start off-curve and closed ones without an on-curve node draw
// nothing and are left out; with `closed_only` (for the compiler), those
// with fewer than two on-curve nodes too, and an open contour is closed by
// a straight line, as the canvas fills it.
std::vector<UfoContour> contours_to_ufo(const std::vector<Contour>& contours, bool closed_only);

// The layer with its brush strokes made into outlines, for a font with
// several masters.
Layer ink_for_export(const Glyph& glyph, const Layer& layer);

// OS/2 weight class from the "wght" location, else from the master's name.
std::uint32_t weight_class_for_master(const Master& master);

// ASCII, at most 63 bytes: "Family-Style", or the family alone.
std::string postscript_name(std::string_view family, std::string_view style);

// Whether a UFO takes this text as a glyph, group, layer or anchor name.
bool ufo_accepts_name(std::string_view name);

}  // namespace tv
