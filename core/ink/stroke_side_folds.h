#pragma once
// Where a side of a section folds back on itself, as a nib wider than the
// spine's own curve makes it: the stretches of the side the outline keeps.

#include "core/ink/stroke_sides.h"

namespace tv::expansion {

// The stretches of one side of a section. Where the side folds back on
// itself (a swallowtail) and crosses itself about the fold, the loop is
// left out and the sides about it meet on the corner where they cross, as
// the sweep's edge does; a fold whose side turns by less than a corner's
// angle there stays as it is. Where the sides about a fold do not cross
// (the fold is wide, and hidden in the ink) the side goes straight across
// it, so that no curve hooks about a cusp and opens a speck of no ink.
// Either way only when what is left out, and the bridge, lie inside the
// sweep: a side crossing itself elsewhere (a stroke that loops) draws real
// ink.
SideStretches side_stretches(const SectionSpine& sp, double sign);

}  // namespace tv::expansion
