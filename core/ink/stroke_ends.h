#pragma once
// The two ends of an open section: half a disc where the end is round, the
// sides clipped at the cut line where it carries a cut angle.

#include <optional>
#include <vector>

#include "core/ink/stroke_sides.h"
#include "core/model/outline_path.h"

namespace tv::expansion {

// Half a disc from a to b about p, as two cubics. Where a side meets the
// cap on a corner short of a (`from`) or of b (`to`), the cap starts or
// ends there: the part of its cubic from that corner on.
void round_cap(OutlinePath& path, Point p, Point u, Point a, Point b, double r, std::optional<Point> from = {},
               std::optional<Point> to = {});

// The cut at one end, when its cap is present and steep enough: the normal m.
std::optional<Point> cut_normal(const Node& node, Point u);

// Which sides of a section lie wholly beyond its two cuts: bit 0 the left
// side, bit 1 the right. Where the cut lines lean towards each other and
// cross inside the ink, the side on the far side of their crossing keeps
// nothing, and the outline goes through the crossing instead.
using GoneSides = unsigned;

struct SectionEnds {
  Point l, r, l0, r0, e, s, ue, us;
  // The directions the cuts are judged and run on along: from the nearest
  // node that is not the end node to it, as the nib's sweep runs on past
  // the end (the sides' ends can turn away from it where they fold).
  Point ce, cs;
  std::optional<Point> end_m, start_m;
  std::optional<Point> apex;  // where the two cut lines cross
  // The section's spine as a polyline with the length along it at each
  // point, so that a side's point is known by how far along the spine it
  // was swept: a cut takes only what its own end sweeps.
  std::vector<Point> spine;
  std::vector<double> spine_arc;
};

// `cuts`: the ends that may be cut (bit 0 the start, bit 1 the end); an
// end outside it is round whatever its cap.
inline constexpr unsigned start_cut_bit = 1u, end_cut_bit = 2u;
SectionEnds section_ends(const Contour& section, const std::vector<ContourSegment>& segs, const Side& sides,
                         unsigned cuts = start_cut_bit | end_cut_bit);

// The sides that keep no point, judged on the sides as drawn before any
// clipping: a point goes when it lies beyond a cut line within that end's
// reach along the spine.
GoneSides gone_sides(const SectionEnds& ends, const Side& sides);

// The sides of a section whose clipped ends lie off their cut lines (short
// of a line, run on to it, or ending beyond it where the ink of the
// stroke's middle gives way to the end's), so that the outline needs a
// line from the side to the cut line: bit 0 the start's left side, bit 1
// its right, bit 2 the end's left, bit 3 its right.
unsigned off_cut_side_bits(const Contour& section, const std::vector<ContourSegment>& segs, Side sides,
                           const Brush& brush, unsigned cuts);

// The outline of an open section: its left side, its end, its right side
// backwards and its start. `gone`: the sides left out in every master;
// `gone_here`: those this master alone would leave out; `shorts`: the
// sides that need a line to their cut lines (off_cut_side_bits) in any
// master.
OutlinePath open_section_path(const Contour& section, const std::vector<ContourSegment>& segs, Side& sides,
                              const Brush& brush, GoneSides gone, GoneSides gone_here, unsigned cuts,
                              unsigned shorts);

// A cut end of a stroke cut at corners into several sections: its line
// (through `p`, normal `m` out of the stroke), the direction `u` the end
// runs on along, and how far along the spine from the end its nibs reach
// past the line. `at_end`: the stroke's last end, or its first.
struct StrokeEndCut {
  Point p, m, u;
  double reach = 0.0;
  bool at_end = true;
};

// The stroke's cut ends, as the sections before (or after) the one a cut
// ends meet them: `cuts` the ends cut in every master.
std::vector<StrokeEndCut> stroke_end_cuts(const std::vector<Contour>& sections, const Brush& brush, unsigned cuts);

// The length of a section's spine.
double section_length(const std::vector<ContourSegment>& segs);

// The outline of one section pressed onto the cut lines of the stroke's
// ends that it does not end itself: what its nibs within a cut's reach
// (`from_start` along the spine from the stroke's start to the section's,
// `to_end` from the section's end to the stroke's) sweep beyond that line
// goes, as a cut takes everything its own end's nibs sweep beyond it,
// whatever section they belong to. Every element keeps its place and
// kind, so that the masters keep the same nodes.
void press_onto_stroke_cuts(OutlinePath& path, const Contour& section, const std::vector<ContourSegment>& segs,
                            const Brush& brush, const std::vector<StrokeEndCut>& cuts, double from_start,
                            double to_end);

}  // namespace tv::expansion
