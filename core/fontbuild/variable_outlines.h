#pragma once
// The compiler's cubic-to-quadratic step for a variable font, done before the
// hand-over on worker threads: the same glyph of every source converted with
// one number of pieces per curve, so that the outlines still interpolate, its
// direction reversed; the compiler is told to leave those glyphs as they are.

#include "core/fontbuild/ufo_export.h"

namespace tv {

// Converts, in every source the family's designspace names (a UFO's default
// layer or one of its layers), each glyph with contours whose sources all
// convert and agree point for point, unless it is left out of the export or
// draws in a glyph left out or is drawn into one that does (the compiler
// decomposes those first, then converts them itself); lists them
// in the family's `quadratic_glyphs`. A family without a designspace, or one
// whose libs name filters or colour layers, is left alone.
void convert_variable_outlines(ExportedFamily& family);

// Compiles the glyphs convert_variable_outlines converted that have contours
// alone and that no glyph with contours draws in through its components (the
// compiler decomposes those), at every source, into their glyf entries
// (compile_simple_glyph); moves them to each UFO's `compiled_outlines` and
// leaves those glyphs without contours, for the compiler to take the entries
// instead of drawing them. A glyph that does not compile at every source
// keeps its contours. A family with a source in a layer is left alone.
void compile_variable_glyphs(ExportedFamily& family);

// The two one after the other, the designspace and the libs read once.
void convert_and_compile_variable_outlines(ExportedFamily& family);

}  // namespace tv
