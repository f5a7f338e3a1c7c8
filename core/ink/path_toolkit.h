#pragma once
// The geometric base of the ink engine: contours as edit nodes (on-curve
// nodes carrying their handles), the clean-up rules written against them,
// direction and order of contours, sliver removal, and robust union and
// difference. Free functions; lists of contours are edited in place.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geom/point.h"
#include "core/ink/path_boolean.h"
#include "core/model/contour.h"
#include "core/model/outline_path.h"

namespace tv {

// One on-curve node with the controls of the cubics that arrive at it
// (`handle_in`) and leave it (`handle_out`). A segment is straight when the
// start's `handle_out` and the end's `handle_in` are both absent; otherwise
// a missing handle sits on its own node.
struct EditNode {
  std::optional<Point> handle_in;
  std::optional<Point> handle_out;
  std::optional<double> w;
  std::optional<double> cap;
  double x = 0.0;
  double y = 0.0;
  bool smooth = false;
  bool star = false;

  Point at() const { return {x, y}; }
  bool operator==(const EditNode&) const = default;
};

// In node order. A segment with a single off-curve node sets no handle and
// reads as straight (the ink engine raises quadratics to cubics first).
std::vector<EditNode> contour_to_edit_nodes(const Contour& contour);

// The contour that the edit nodes draw, without ink.
Contour edit_nodes_to_contour(const std::vector<EditNode>& nodes, bool closed);

// A copy with each subpath moved by its own tiny offset (at most 0.002
// units), so that a degenerate coincidence of two operands goes away.
OutlinePath jitter_path(const OutlinePath& path, double seed);

// How a boolean operation is run; the real one is `boolean_paths`.
using BooleanRun = std::optional<std::vector<OutlinePath>> (*)(const OutlinePath&,
                                                                const OutlinePath&, BoolOp);

// `boolean_paths`, retried once on jittered operands when it fails; none
// when the retry fails too.
std::optional<std::vector<OutlinePath>> union_paths_robust(const OutlinePath& a, const OutlinePath& b,
                                                           BoolOp op,
                                                           BooleanRun run = &boolean_paths);

// Whole-unit coordinates for every node and handle of a closed contour,
// chosen so that a node whose handles were in line (or in line with a
// straight neighbour) keeps them in line, and a straight segment that was
// nearly upright or level becomes exactly so (unless it leaned by half a
// unit or more before: rounding did not make that lean); the node may move
// by a unit.
// A long straight segment whose direction no short handle of its smooth
// neighbour can follow becomes a flat curve, a third of a unit off at most.
// `keep_middles`: a handle is set in line with a straight neighbour only
// where sliding it along itself leaves its curve within ¾ unit, as a
// melted outline needs (a round end's handle 4 units longer swelled it by
// 1.6). Off by default: the masters of a font are rounded by this code too,
// and a check on one master's shape alone could give it nodes the others
// lack.
//
// `bends`, when given, names the straight sides (by the index of the node
// they leave) that become curves: the masters of a font round apart, and a
// side bent in one must be a curve in all, so the caller bends the sides
// any master wants (see sides_rounding_bends). A side this contour would
// keep straight is then a curve along its own line.
void round_nodes_keeping_smooth(std::vector<EditNode>& nodes, bool keep_middles = false,
                                const std::vector<std::size_t>* bends = nullptr);

// The straight sides, in ascending order, that round_nodes_keeping_smooth
// alone would turn into flat curves.
std::vector<std::size_t> sides_rounding_bends(const std::vector<EditNode>& nodes);

// The closed contour with its nodes and handles rounded so, without ink.
void round_contour_keeping_smooth(Contour& contour, bool keep_middles = false,
                                  const std::vector<std::size_t>* bends = nullptr);

// The same for the ink of a stroke, whose nib is never thinner than a unit:
// a contour that rounding would leave without an inside (a unit-wide stroke
// whose sides fall on one line) has every node and handle moved to the
// nearest whole point outside it instead, so that it is still drawn. The
// sides in `bends` are curves either way.
void round_contour_keeping_inside(Contour& contour, const std::vector<std::size_t>* bends = nullptr);

// What round_contour_keeping_inside bends of the contour, by its edit nodes.
std::vector<std::size_t> contour_rounding_bends(const Contour& contour);

// Drops handles that point backwards or lie flat on their chord, then nodes
// that sit on top of their predecessor or on a straight line through their
// neighbours. Returns how many on-curve nodes went. A smooth node next to a
// segment made straight gets its other handle set in line where that moves
// it little; `keep_smooth_curves` keeps the flat curve where it cannot.
// `keep_middles`: only where its curve stays within ¾ unit, as for
// round_nodes_keeping_smooth. `keep_band_ends`: a node is never taken from
// a short segment between two sides that run back along each other (the
// end of a band a unit or so wide), which the removals would draw into a
// point. A contour of two nodes keeps its curves, which alone enclose it.
int clean_polygon(Contour& contour, bool keep_smooth_curves = false, bool keep_middles = false,
                  bool keep_band_ends = true);

// Closed contours run counter-clockwise (y up) at even nesting depth and
// clockwise at odd depth; the list is then sorted stably by decreasing
// absolute area.
void orient_contours(std::vector<Contour>& contours);

// Remove contours with fewer than two on-curve nodes or an absolute area of
// at most 0.5 (small contours) or 2.0 (specks), keeping order.
void drop_small_contours(std::vector<Contour>& contours);
void drop_specks(std::vector<Contour>& contours);

// The boundary paths of a boolean result as clean closed contours with
// integer coordinates.
std::vector<Contour> finish_union_contours(const std::vector<OutlinePath>& paths);

// Where a straight side runs on past a short stretch that strays from its
// line by at most `tolerance` (the end of another stroke that only grazes
// the side, fitted and rounded apart), the side runs straight through it,
// in every closed contour. Returns how many stretches went.
int straighten_grazed_sides(std::vector<Contour>& contours, double tolerance);

// Replaces the closed contours by the clean outline of their union (open
// contours follow, unchanged) and orients the list. False when the union
// failed, the list then being untouched.
bool merge_pieces(std::vector<Contour>& contours);

}  // namespace tv
