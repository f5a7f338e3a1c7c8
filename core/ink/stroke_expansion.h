#pragma once
// The plain expansion of brush strokes into closed outlines: each stroke is
// cut into sections at its corner nodes, each section is drawn as with a
// round nib (width law of the brush, no taper) into one closed outline, or
// two rings when it comes back to its start. Sections are left overlapping.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/geom/point.h"
#include "core/model/brush.h"
#include "core/model/contour.h"
#include "core/model/layer.h"

namespace tv {

// Where a stroke's direction turns by more than 25° its sections are cut,
// and strokes whose ends head further apart are not one movement.
inline constexpr double cos_25_degrees = 0.9063077870366499;

// Ascending positions, without repeats, of the nodes at which one stroke is
// cut into sections.
using CornerList = std::vector<std::size_t>;

// Half the full width at a node of parameter `w` (absent: 1): never below 0.5.
double stroke_radius(const Brush& brush, std::optional<double> w);

// The joints where the direction turns by more than 25 degrees, and those
// between two lines where the pressure changes along either.
CornerList find_stroke_corners(const Contour& stroke);

// The sections between the corners that are segment ends of the stroke;
// neighbouring sections share their split node, cut angles stay only at the
// stroke's own two ends.
std::vector<Contour> split_stroke_at_corners(const Contour& stroke, const CornerList& corners);

// Cuts the end (`at_end`) or the start of the cubic at the line through `p`
// with unit normal `m` (pointing out of the stroke), changing it in place,
// and returns the cut point; an end short of the line is extended along `u`.
Point clip_cubic_to_half_plane(std::array<Point, 4>& cubic, bool at_end, Point p, Point m, Point u);

// How many pieces each side of each segment is drawn with: one list per
// stroke of the layer (in the order of its open contours), one count per
// segment of the stroke. A line with straight sides takes none (drawn as a
// line), a line with curved sides or a curve as many as keep its sides
// within `side_tolerance` of the true offset, at most `max_side_pieces`.
using SideCounts = std::vector<std::vector<int>>;
inline constexpr double side_tolerance = 0.25;
inline constexpr int max_side_pieces = 16;

// The counts this layer's strokes need on their own; `whole_units` as for
// expand_strokes.
SideCounts stroke_side_counts(const Layer& layer, bool whole_units = false);

// The largest count of each segment over several layers of one glyph, so
// that every master draws its sides with the same pieces; none when the
// layers' strokes or segments differ in number.
std::optional<SideCounts> shared_side_counts(const std::vector<SideCounts>& layers);

// The choices that change the nodes of a layer's outline, made once for
// every master of a glyph so that the masters keep the same nodes.
struct StrokeChoices {
  // Where a stroke's two cut lines lean towards each other and cross inside
  // its ink, a side beyond their crossing keeps nothing: the outline then
  // goes through the crossing instead. One entry per stroke (in the order
  // of the layer's open contours): bit 0 its left side, bit 1 its right.
  std::vector<unsigned> gone;
  // Where a straight section's pressure changes faster than its length
  // allows (one node's disc holds the next one's), or changes at all along
  // two lines or more, the section is drawn as the union of its discs.
  // One list per stroke, one entry per node: 1 where the section starting
  // at the node is such a chain.
  std::vector<std::vector<unsigned char>> discs;
  // The curves each side of such a chain is drawn with, by the node it
  // starts at (as `discs`): the most any master needs, so that every master
  // draws the union of its discs with the same nodes.
  std::vector<std::vector<int>> chain_pieces;
  // Which ends of a stroke are cut rather than round: an end whose cut line
  // runs too close to the stroke's direction is round, and where the
  // masters' directions fall on either side of that bound, every master
  // draws it round. One entry per stroke: bit 0 the start, bit 1 the end.
  std::vector<unsigned> cuts;
  // Which sides of a cut end, once clipped, end off the cut line (short of
  // it, or beyond it where the end's own ink gives way to the middle's):
  // the outline then draws a line from the side to the cut line, in every
  // master where any needs it, where it may be of no length. One entry per
  // stroke, the bits of `off_cut_side_bits`.
  std::vector<unsigned> short_sides;
};

// The choices of this layer alone, for the given corners and counts (as
// expand_strokes takes them).
StrokeChoices stroke_choices(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
                             const std::optional<SideCounts>& counts, bool whole_units = false);

// The choices for several layers of one glyph: a side left out only where
// it is gone in every layer (a side gone in one alone is drawn on the
// crossing there), a chain where any layer has one, drawn with the most
// curves any layer needs, an end cut only where every layer cuts it, a side short of its
// cut line where it is in any. None when the layers' strokes differ in
// number.
std::optional<StrokeChoices> shared_stroke_choices(const std::vector<StrokeChoices>& layers);

// The layer with its strokes expanded after its closed contours; the layer
// without a brush comes back unchanged. `corners` is used when it holds one
// list per stroke, otherwise each stroke's own corners; `counts` and
// `choices` likewise, otherwise the layer's own. `whole_units`: the outline
// is to be rounded to whole units, so that a nib narrower than two units
// has its sides moved from the spine by whole vectors rather than by its
// radius, which rounding would double.
Layer expand_strokes(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
                     const std::optional<SideCounts>& counts = std::nullopt,
                     const std::optional<StrokeChoices>& choices = std::nullopt, bool whole_units = false);

// Whole units bend a smooth node of a section's outline where one of its
// handles is short (a round end's, a few units long): the rounded handles
// no longer lie in line. Each smooth node of `rounded` whose handles turn
// is given the whole node and handles, a unit or so from where rounding
// put them, that turn least while both its curves keep the shape of
// `exact` (the contour before rounding, node for node) within
// `smooth_rounding_reach` and lie no farther from it than rounding left
// them. Only places change, never the nodes, so masters keep theirs.
inline constexpr double smooth_rounding_reach = 0.75;
void straighten_rounded_smooth_nodes(const Contour& exact, Contour& rounded);
// Whole units may turn a tip of a section's outline inside out, where it
// turns back on itself (a fold's end, a near cusp's side): its two sides,
// a unit or less apart, swap, and the thin wedge between them, ink twice
// over, winds the other way, a speck of no ink inside the stroke. Each such
// tip of `rounded` has its node and the handles beside it moved a unit or
// so, within a unit of `exact` (the contour before rounding, node for
// node), until it winds against its contour no more than `exact` does.
// Only places change, never the nodes, so masters keep theirs.
void untwist_rounded_tips(const Contour& exact, Contour& rounded);

}  // namespace tv
