#pragma once
// Straight sections whose pressure changes faster than their length allows,
// or changes along two lines or more, drawn as the union of their discs.

#include <optional>
#include <vector>

#include "core/ink/stroke_sides.h"
#include "core/model/outline_path.h"

namespace tv::expansion {

// A straight section whose pressure changes faster than its length allows
// (a disc of one node holds the next one's): the offset sides of such a
// segment do not exist, and its ink is its larger disc. Its outline is
// that of the union of the discs along it.
struct DiscChain {
  std::vector<Point> c;
  std::vector<double> r;
  bool steep = false;        // a disc holds its neighbour's
  std::vector<RadiusLaw> law;  // the radius along each line, from disc k to k + 1
  std::vector<BezierSegment> curves;  // each line, or a curve laid along it
};

// How far a curve's handles may lie from its chord for its sweep to be
// that of its chord's discs.
inline constexpr double straight_curve_tolerance = 0.5;

// The discs of a straight open section without cuts (its lines, or curves
// laid along their chords); none for any other.
std::optional<DiscChain> disc_chain(const Contour& section, const std::vector<ContourSegment>& segs,
                                    const Brush& brush);

// The outline of a chain as the union of its discs: each side the edge of
// the discs swept along its lines, from the point of the union farthest
// back along the chain to the one farthest ahead, in `pieces` curves (at
// least one between two corners of the edge). The same count in every
// master gives every master the same nodes, wherever its discs hold one
// another. None when the chain's nodes do not run forwards along it.
std::optional<OutlinePath> chain_envelope_path(const DiscChain& ch, int pieces);

// The fewest curves a side of that outline needs to keep within a quarter
// of a unit of the discs' edge (at most `most_envelope_pieces`); 0 when
// none is drawn.
inline constexpr int most_envelope_pieces = 40;
int chain_envelope_pieces(const DiscChain& ch);

}  // namespace tv::expansion
