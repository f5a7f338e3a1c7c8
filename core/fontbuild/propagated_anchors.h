#pragma once
// The compiler's anchor propagation, done on the family before it is handed
// over: composites take the anchors of their components.

#include "core/fontbuild/ufo_export.h"

namespace tv {

// For each UFO of the family whose lib lists the compiler's propagateAnchors
// filter first, to run before the conversion and on every glyph: gives every
// glyph with components the anchors that filter would give it (those of its
// base components, moved as each is placed, numbered when several have one;
// those a mark component's own mark anchor attaches moved to the mark's)
// and takes the filter out of the list, so that the compiler does not
// propagate them again and the C++ conversion may take the glyphs it read.
// A UFO is left for the compiler's own filter when glyphs are left out of
// the export, when it has layers besides the default, when an anchor has no
// name, when components loop, when a composite of marks alone would have one
// of them promoted to its base (the filter measures their outlines), or when
// two anchors it adds would take one name.
void propagate_anchors_before_compiling(ExportedFamily& family);

}  // namespace tv
