#include "core/ink/stroke_expansion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geom/angle.h"
#include "core/geom/bezier.h"
#include "core/geom/curve_fit.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/ink/ink_bounds.h"
#include "core/model/contour_path.h"
#include "core/model/layer_outline.h"
#include "core/ink/stroke_discs.h"
#include "core/ink/stroke_ends.h"
#include "core/ink/stroke_loops.h"
#include "core/ink/stroke_side_folds.h"
#include "core/ink/stroke_sides.h"

namespace tv {

using namespace expansion;

// std::fmax ignores a NaN operand, as the width law needs.
double stroke_radius(const Brush& brush, std::optional<double> w) {
  const double c = std::clamp(w.value_or(1.0), 0.0, 1.0);
  return std::fmax(brush.min + (brush.max - brush.min) * std::pow(c, std::fmax(brush.gamma, 0.1)), 1.0) / 2.0;
}

namespace {

// Two lines meeting at an angle where the pressure changes along either:
// the discs of one reach over the other's sides, which neither side of the
// joint knows of. Each line is then drawn as a section of its own, with its
// round ends, and the sections' union is the sweep. Lines in line keep one
// section, where a chain of discs follows the pressure's jumps. A line
// running into a curve is parted from it the same way: the curve's offset
// sides know nothing of the discs at the line's far end.
bool uneven_line_joint(const Contour& stroke, const ContourSegment& before, const ContourSegment& after,
                       double cosine) {
  constexpr double cos_1_degree = 0.9998476951563913;
  if (!(cosine < cos_1_degree)) return false;
  if (before.curve.kind != SegmentKind::Line && after.curve.kind != SegmentKind::Line) return false;
  auto uneven = [&](const ContourSegment& s) {
    return stroke.nodes[s.start].w.value_or(1.0) != stroke.nodes[s.end].w.value_or(1.0);
  };
  return uneven(before) || uneven(after);
}

}  // namespace

CornerList find_stroke_corners(const Contour& stroke) {
  CornerList out;
  const std::vector<ContourSegment> segs = contour_segments(stroke);
  if (segs.size() < 2) return out;
  for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
    const Point a = incoming(segs[i].curve);
    // A doubled node leaves a segment of no length between the two sides
    // of its corner: the corner is read across it.
    std::size_t next = i + 1;
    while (next + 1 < segs.size() && length(outgoing(segs[next].curve)) < 1e-9) ++next;
    const Point b = outgoing(segs[next].curve);
    const double la = length(a), lb = length(b);
    if (la < 1e-9 || lb < 1e-9) continue;
    const double cosine = std::clamp(dot(a, b) / (la * lb), -1.0, 1.0);
    if (!(cosine < cos_25_degrees) && !uneven_line_joint(stroke, segs[i], segs[next], cosine)) continue;
    out.push_back(segs[i].end);
    // Cut past the doubled node too: each side is a section of its own.
    if (next > i + 1) out.push_back(segs[next].start);
  }
  return out;
}

std::vector<Contour> split_stroke_at_corners(const Contour& stroke, const CornerList& corners) {
  const std::vector<ContourSegment> segs = contour_segments(stroke);
  CornerList splits;
  if (segs.size() >= 2) {
    for (std::size_t c : corners) {
      if (c == segs.back().end) continue;
      const bool is_end = std::any_of(segs.begin(), segs.end(), [c](const ContourSegment& s) { return s.end == c; });
      // Only forward cuts make sections.
      if (is_end && (splits.empty() || c > splits.back())) splits.push_back(c);
    }
  }
  if (splits.empty()) return {stroke};
  const std::size_t first = segs.front().start;
  const std::size_t last = segs.back().end;
  std::vector<std::size_t> bounds = {first};
  bounds.insert(bounds.end(), splits.begin(), splits.end());
  bounds.push_back(last);
  std::vector<Contour> out;
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    Contour s;
    s.closed = false;
    s.ink = stroke.ink;
    s.nodes.assign(stroke.nodes.begin() + static_cast<std::ptrdiff_t>(bounds[k]),
                   stroke.nodes.begin() + static_cast<std::ptrdiff_t>(bounds[k + 1]) + 1);
    s.nodes.front().kind = NodeKind::Line;
    if (bounds[k] != first) s.nodes.front().cap.reset();
    if (bounds[k + 1] != last) s.nodes.back().cap.reset();
    out.push_back(std::move(s));
  }
  return out;
}
namespace {

// Whether both ends of a stroke carry a cut angle.
bool stroke_has_two_cuts(const Contour& stroke) {
  const Node* first = nullptr;
  const Node* last = nullptr;
  for (const Node& n : stroke.nodes) {
    if (n.kind == NodeKind::Off) continue;
    if (!first) first = &n;
    last = &n;
  }
  return first && last && first != last && first->cap && last->cap;
}

bool stays_put(const std::vector<ContourSegment>& segs) {
  const Point at = segs.front().curve.start();
  for (const ContourSegment& s : segs) {
    for (std::size_t k = 0; k <= s.curve.order(); ++k) {
      if (!(s.curve.pts[k].x == at.x && s.curve.pts[k].y == at.y)) return false;
    }
  }
  return true;
}

std::vector<const Contour*> strokes_of(const Layer& layer) {
  std::vector<const Contour*> out;
  for (const Contour& c : layer.contours) {
    if (!c.closed) out.push_back(&c);
  }
  return out;
}

}  // namespace

SideCounts stroke_side_counts(const Layer& layer, bool whole_units) {
  SideCounts out;
  if (!layer.ink) return out;
  const Brush layer_brush = bounded_brush(*layer.ink);
  for (const Contour* given : strokes_of(layer)) {
    std::vector<int>& counts = out.emplace_back();
    if (!stroke_is_inkable(*given)) continue;
    const Contour stroke = bounded_stroke(*given);
    const Brush brush = stroke.ink ? bounded_brush(*stroke.ink) : layer_brush;
    // Counted section by section, as the sides are drawn: a section's ends
    // are round, and its sides' folds its own.
    for (const Contour& section : split_stroke_at_corners(stroke, find_stroke_corners(stroke))) {
      const std::vector<ContourSegment> segs = contour_segments(section);
      const SectionSpine sp = section_spine(section, segs, brush, whole_units);
      const SideStretches left = side_stretches(sp, 1.0), right = side_stretches(sp, -1.0);
      // A straight side counts none, so that a line another master draws
      // with curved sides (its pressure uneven there) has them here too.
      for (std::size_t s = 0; s < segs.size(); ++s) {
        counts.push_back(sp.straight[s] ? 0 : side_count(sp, s, left[s], right[s]));
      }
    }
    if (counts.size() != contour_segments(stroke).size()) counts.clear();
  }
  return out;
}

std::optional<SideCounts> shared_side_counts(const std::vector<SideCounts>& layers) {
  if (layers.empty()) return std::nullopt;
  SideCounts out = layers.front();
  for (const SideCounts& other : layers) {
    if (other.size() != out.size()) return std::nullopt;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (other[i].size() != out[i].size()) return std::nullopt;
      for (std::size_t k = 0; k < out[i].size(); ++k) out[i][k] = std::max(out[i][k], other[i][k]);
    }
  }
  return out;
}

namespace {

// The expansion; `record`, when given, receives the choices of this layer
// alone, and `given` says which are drawn.
Layer expand(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
             const std::optional<SideCounts>& counts, const std::optional<StrokeChoices>& given,
             StrokeChoices* record, bool whole_units) {
  if (!layer.ink) return clone_layer(layer);
  Layer out = clone_layer(layer);
  out.ink.reset();
  out.contours.clear();
  const std::vector<const Contour*> strokes = strokes_of(layer);
  for (const Contour& c : layer.contours) {
    if (!c.closed) continue;
    Contour k = c;
    k.ink.reset();
    out.contours.push_back(std::move(k));
  }
  const bool shared = corners && corners->size() == strokes.size();
  const Brush layer_brush = bounded_brush(*layer.ink);
  const bool chosen = given && given->gone.size() == strokes.size() && given->discs.size() == strokes.size() &&
                      given->cuts.size() == strokes.size() && given->short_sides.size() == strokes.size() &&
                      given->chain_pieces.size() == strokes.size();
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    // A stroke beyond any glyph, or with a point that is not a number, is
    // no drawing: it gives nothing rather than an outline without end.
    if (!stroke_is_inkable(*strokes[i])) continue;
    const Contour stroke = bounded_stroke(*strokes[i]);
    const bool both_cut = stroke_has_two_cuts(stroke);
    if (record) {
      record->discs[i].assign(stroke.nodes.size(), 0);
      record->chain_pieces[i].assign(stroke.nodes.size(), 0);
    }
    const CornerList own = shared ? CornerList{} : find_stroke_corners(stroke);
    const std::vector<ContourSegment> stroke_segs = contour_segments(stroke);
    const std::vector<int>* given_counts = nullptr;
    if (counts && counts->size() == strokes.size() && (*counts)[i].size() == stroke_segs.size()) {
      given_counts = &(*counts)[i];
    }
    const std::vector<unsigned char>* discs =
        chosen && given->discs[i].size() == stroke.nodes.size() ? &given->discs[i] : nullptr;
    const std::vector<int>* chain_pieces =
        chosen && given->chain_pieces[i].size() == stroke.nodes.size() ? &given->chain_pieces[i] : nullptr;
    const Brush stroke_brush = stroke.ink ? bounded_brush(*stroke.ink) : layer_brush;
    std::size_t first_segment = 0;  // of the section, in the stroke
    std::size_t first_node = stroke_segs.empty() ? 0 : stroke_segs.front().start;  // likewise
    const std::vector<Contour> sections = split_stroke_at_corners(stroke, shared ? (*corners)[i] : own);
    // A cut takes what its end's nibs sweep beyond its line in every
    // section within its reach, not only in the section it ends.
    const std::vector<StrokeEndCut> end_cuts =
        record ? std::vector<StrokeEndCut>{}
               : stroke_end_cuts(sections, stroke_brush, chosen ? given->cuts[i] : start_cut_bit | end_cut_bit);
    double to_end = 0.0, from_start = 0.0;
    if (!end_cuts.empty()) {
      for (const Contour& section : sections) to_end += section_length(contour_segments(section));
    }
    for (const Contour& section : sections) {
      const std::size_t node_at = first_node;
      first_node += section.nodes.empty() ? 0 : section.nodes.size() - 1;
      const std::vector<ContourSegment> segs = contour_segments(section);
      const double section_start = from_start;
      if (!end_cuts.empty()) {
        const double here = section_length(segs);
        from_start += here;
        to_end -= here;
      }
      if (segs.empty()) continue;
      // A section that never leaves its node (a node doubled at a corner)
      // lies in the round ends of its neighbours: it draws nothing more.
      if (sections.size() > 1 && stays_put(segs)) {
        first_segment += segs.size();
        continue;
      }
      const Brush brush = section.ink ? bounded_brush(*section.ink) : layer_brush;
      const bool counted = given_counts && first_segment + segs.size() <= given_counts->size();
      const bool loop = is_loop(section);
      const std::optional<DiscChain> chain = loop ? std::nullopt : disc_chain(section, segs, brush);
      // Pressure that changes along a straight run of two lines or more:
      // the offset sides of each line miss what its neighbours' discs
      // sweep, and the union of the discs is drawn instead.
      const bool uneven = chain && std::any_of(chain->r.begin(), chain->r.end(),
                                               [&](double r) { return r != chain->r.front(); });
      const bool own_chain = chain && (chain->steep || (uneven && chain->c.size() >= 3));
      if (record && chain && node_at + chain->c.size() <= stroke.nodes.size()) {
        std::vector<unsigned char>& flags = record->discs[i];
        if (own_chain) flags[node_at] = 1;
        // Even pressure never makes a chain in any master: no count needed.
        if (uneven) record->chain_pieces[i][node_at] = chain_envelope_pieces(*chain);
      }
      // A chain where any master's is.
      const bool as_chain = chain && (discs ? (*discs)[node_at] != 0 : own_chain) &&
                            (!discs || node_at + chain->c.size() <= discs->size());
      std::optional<OutlinePath> chain_path;
      if (as_chain && !record) {
        // The union of the discs, with as many curves as the master needing
        // the most needs.
        const int pieces = chain_pieces ? (*chain_pieces)[node_at] : chain_envelope_pieces(*chain);
        chain_path = chain_envelope_path(*chain, pieces > 0 ? pieces : chain_envelope_pieces(*chain));
      }
      // Only a section ending on a cap has choices to record beyond its discs.
      const bool capped = section.nodes[segs.front().start].cap || section.nodes[segs.back().end].cap;
      if (record && (!capped || loop || as_chain)) {
        first_segment += segs.size();
        continue;
      }
      OutlinePath path;
      if (chain_path) {
        path = *chain_path;
        first_segment += segs.size();
      } else {
        Side sides =
            build_sides(section, segs, brush, counted ? given_counts->data() + first_segment : nullptr, whole_units);
        first_segment += segs.size();
        if (loop) {
          ring(path, sides.left, sides.straight);
          ring(path, sides.right, sides.straight);
        } else {
          if (record) {
            const SectionEnds own = section_ends(section, segs, sides);
            record->cuts[i] |= (own.start_m ? start_cut_bit : 0u) | (own.end_m ? end_cut_bit : 0u);
            if (both_cut) record->gone[i] |= gone_sides(own, sides);
            record->short_sides[i] |= off_cut_side_bits(section, segs, sides, brush, start_cut_bit | end_cut_bit);
            continue;
          }
          const unsigned cuts = chosen ? given->cuts[i] : start_cut_bit | end_cut_bit;
          const SectionEnds ends = section_ends(section, segs, sides, cuts);
          const GoneSides here = both_cut ? gone_sides(ends, sides) : 0u;
          const GoneSides drawn = chosen ? given->gone[i] & here : here;
          const unsigned shorts =
              off_cut_side_bits(section, segs, sides, brush, cuts) | (chosen ? given->short_sides[i] : 0u);
          path = open_section_path(section, segs, sides, brush, drawn, here, cuts, shorts);
        }
      }
      if (!loop) press_onto_stroke_cuts(path, section, segs, brush, end_cuts, section_start, std::fmax(to_end, 0.0));
      std::vector<Contour> made = contours_from_path(path);
      for (Contour& c : made) {
        c.closed = true;
        c.ink.reset();
      }
      if (!loop) {
        for (Contour& c : made) reverse_contour(c);
      } else if (made.size() == 2) {
        reverse_contour(made[0]);
      } else {
        for (Contour& c : made) {
          if (contour_area(c) < 0.0) reverse_contour(c);
        }
      }
      for (Contour& c : made) out.contours.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace

Layer expand_strokes(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
                     const std::optional<SideCounts>& counts, const std::optional<StrokeChoices>& choices,
                     bool whole_units) {
  return expand(layer, corners, counts, choices, nullptr, whole_units);
}

StrokeChoices stroke_choices(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
                             const std::optional<SideCounts>& counts, bool whole_units) {
  StrokeChoices out;
  const std::size_t n = strokes_of(layer).size();
  out.gone.assign(n, 0u);
  out.discs.assign(n, {});
  out.cuts.assign(n, 0u);
  out.short_sides.assign(n, 0u);
  out.chain_pieces.assign(n, {});
  if (layer.ink) expand(layer, corners, counts, std::nullopt, &out, whole_units);
  return out;
}

std::optional<StrokeChoices> shared_stroke_choices(const std::vector<StrokeChoices>& layers) {
  if (layers.empty()) return std::nullopt;
  StrokeChoices out = layers.front();
  for (const StrokeChoices& other : layers) {
    if (other.gone.size() != out.gone.size() || other.discs.size() != out.discs.size() ||
        other.cuts.size() != out.cuts.size() || other.short_sides.size() != out.short_sides.size() ||
        other.chain_pieces.size() != out.chain_pieces.size()) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < out.short_sides.size(); ++i) out.short_sides[i] |= other.short_sides[i];
    for (std::size_t i = 0; i < out.gone.size(); ++i) out.gone[i] &= other.gone[i];
    for (std::size_t i = 0; i < out.cuts.size(); ++i) out.cuts[i] &= other.cuts[i];
    for (std::size_t i = 0; i < out.discs.size(); ++i) {
      if (other.discs[i].size() != out.discs[i].size()) return std::nullopt;
      for (std::size_t k = 0; k < out.discs[i].size(); ++k) out.discs[i][k] |= other.discs[i][k];
    }
    for (std::size_t i = 0; i < out.chain_pieces.size(); ++i) {
      if (other.chain_pieces[i].size() != out.chain_pieces[i].size()) return std::nullopt;
      for (std::size_t k = 0; k < out.chain_pieces[i].size(); ++k) {
        out.chain_pieces[i][k] = std::max(out.chain_pieces[i][k], other.chain_pieces[i][k]);
      }
    }
  }
  return out;
}

namespace {

// A segment of the contour as a cubic's four points: a line's handles in
// thirds of it, a quadratic's raised.
Cubic controls_of(const Contour& c, const ContourSegment& s) {
  const Point a = pos(c.nodes[s.start]), d = pos(c.nodes[s.end]);
  if (s.off_curves.empty()) return {a, lerp(a, d, 1.0 / 3.0), lerp(a, d, 2.0 / 3.0), d};
  if (s.off_curves.size() == 1) {
    const Point q = pos(c.nodes[s.off_curves.front()]);
    return {a, a + (q - a) * (2.0 / 3.0), d + (q - d) * (2.0 / 3.0), d};
  }
  return {a, pos(c.nodes[s.off_curves.front()]), pos(c.nodes[s.off_curves.back()]), d};
}

// The farthest either curve strays from the other, each drawn as a fine
// polyline and sampled on the other's.
double curve_gap(const Cubic& drawn, const Cubic& truth) {
  constexpr int fine = 48, samples = 16;
  const BezierSegment drawn_curve = segment_of(drawn), true_curve = segment_of(truth);
  std::array<Point, fine + 1> drawn_line, true_line;
  for (int i = 0; i <= fine; ++i) {
    drawn_line[i] = point_at(drawn_curve, i / double(fine));
    true_line[i] = point_at(true_curve, i / double(fine));
  }
  auto to_line = [](Point p, const std::array<Point, fine + 1>& line) {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < fine; ++i) best = std::min(best, length(p - nearest_on_edge(p, line[i], line[i + 1])));
    return best;
  };
  double gap = 0.0;
  for (int i = 0; i <= samples; ++i) {
    gap = std::max(gap, to_line(point_at(drawn_curve, i / double(samples)), true_line));
    gap = std::max(gap, to_line(point_at(true_curve, i / double(samples)), drawn_line));
  }
  return gap;
}

// Whole points about the ray from `node` along `dir`, from `lo` to `hi`
// along it and within a unit across it.
std::vector<Point> whole_points_along(Point node, Point dir, double lo, double hi, double width = 1.0) {
  std::vector<Point> out;
  for (double t = lo; t <= hi + 1e-9; t += 0.5) {
    const Point q = node + dir * t;
    for (const double cx : {std::floor(q.x), std::ceil(q.x)}) {
      for (const double cy : {std::floor(q.y), std::ceil(q.y)}) {
        const Point p{cx, cy};
        if (dot(p - node, dir) < 1.0 || std::abs(cross(p - node, dir)) > width) continue;
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
      }
    }
  }
  return out;
}

// How far `drawn` strays from `truth` moved with its two nodes: the shape
// its handles give it, whatever whole units do to its ends.
double shape_gap(const Cubic& drawn, const Cubic& truth) {
  const Point from = drawn[0] - truth[0], to = drawn[3] - truth[3];
  return curve_gap(drawn, {drawn[0], truth[1] + from, truth[2] + to, drawn[3]});
}

}  // namespace

void straighten_rounded_smooth_nodes(const Contour& exact, Contour& c) {
  if (!c.closed || exact.nodes.size() != c.nodes.size()) return;
  const std::vector<ContourSegment> segs = contour_segments(c);
  const std::size_t n = segs.size();
  if (n < 3) return;
  constexpr double degree = 3.14159265358979323846 / 180.0;
  // A turn the eye does not see; and among pairs whose turns differ by less
  // than a tenth of a degree, the one moved least wins.
  constexpr double unseen = 0.5 * degree, same_turn = 0.1 * degree;
  constexpr std::size_t most_tried = 400;
  constexpr double shortest_piece = 3.0;
  // A long handle may turn to meet a short one's coarse direction: its end
  // moves up to this far across the tangent, the shape's reach judging.
  constexpr double long_width = 2.5;
  auto turn_at = [&](std::size_t i) {
    return angle_between(end_tangent(controls_of(c, segs[i])), start_tangent(controls_of(c, segs[(i + 1) % n])));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const ContourSegment& a = segs[i];
    const ContourSegment& b = segs[(i + 1) % n];
    const std::size_t k = a.end;
    if (!c.nodes[k].smooth) continue;
    // A quadratic's one handle sets both its ends: left as it is.
    if (a.off_curves.size() == 1 || b.off_curves.size() == 1) continue;
    const bool has_in = !a.off_curves.empty(), has_out = !b.off_curves.empty();
    if (!has_in && !has_out) continue;
    // A line's direction moves with the node: its far node's turn counts too.
    const std::size_t before = (i + n - 1) % n, after = (i + 1) % n;
    const bool prev_counts = !has_in && c.nodes[a.start].smooth && segs[before].off_curves.size() != 1;
    const bool next_counts = !has_out && c.nodes[b.end].smooth && segs[(i + 2) % n].off_curves.size() != 1;
    const double now =
        std::max({turn_at(i), prev_counts ? turn_at(before) : 0.0, next_counts ? turn_at(after) : 0.0});
    const Cubic xa = controls_of(exact, a), xb = controls_of(exact, b);
    // Only what rounding bent: a node that turned before (a designer's own
    // contour, whole already) keeps its handles.
    if (!(turn_at(i) > angle_between(end_tangent(xa), start_tangent(xb)) + unseen)) continue;
    // A node rounding turned by 20° or more (a handle laid on it) is drawn
    // as the corner it has become.
    if (!(turn_at(i) < 20.0 * degree)) continue;
    // Pieces a few units long (a hairline's folds) are whole units' own
    // shapes: moved, they may turn a loop inside out.
    if (length(xa[3] - xa[0]) < shortest_piece || length(xb[3] - xb[0]) < shortest_piece) continue;
    const Point din = end_tangent(xa), dout = start_tangent(xb);
    if (length(din) < 1e-9 || length(dout) < 1e-9) continue;
    const Point sum = unit(din) + unit(dout);
    if (length(sum) < 1e-9) continue;
    const Point u = unit(sum);
    const double l_in = has_in ? length(xa[3] - xa[2]) : 0.0, l_out = has_out ? length(xb[1] - xb[0]) : 0.0;
    const double reach_a = std::max(smooth_rounding_reach, shape_gap(controls_of(c, a), xa));
    const double reach_b = std::max(smooth_rounding_reach, shape_gap(controls_of(c, b), xb));
    // Nor may the curves end farther from their exact places than rounding
    // left them: an outline near its bound stays within it.
    const double near_a = curve_gap(controls_of(c, a), xa) + 1e-9;
    const double near_b = curve_gap(controls_of(c, b), xb) + 1e-9;
    const Point prev_at = pos(c.nodes[a.start]), next_at = pos(c.nodes[b.end]);
    const Point prev_in = prev_counts ? end_tangent(controls_of(c, segs[before])) : Point{};
    const Point next_out = next_counts ? start_tangent(controls_of(c, segs[(i + 2) % n])) : Point{};
    const Point rounded_at = pos(c.nodes[k]), exact_at = pos(exact.nodes[k]);
    // A short handle gives directions coarsely: it may grow to two and a
    // half times, or shrink to half; a long one keeps its length nearly.
    auto span = [](double l) {
      return l >= 10.0 ? std::pair{l - 5.0, l + 5.0} : std::pair{std::max(1.0, 0.5 * l), 2.5 * l + 2.0};
    };
    auto handles = [&](Point node, Point dir, double l) {
      return whole_points_along(node, dir, span(l).first, span(l).second, l >= 10.0 ? long_width : 1.0);
    };
    struct Try {
      double turn, moved;
      Point node, in, out;
    };
    std::vector<Try> tries;
    // The node moves only where no corner's turn moves with it.
    const bool may_move = (has_in || c.nodes[a.start].smooth) && (has_out || c.nodes[b.end].smooth);
    for (const double mx : {0.0, -1.0, 1.0}) {
      for (const double my : {0.0, -1.0, 1.0}) {
        if (!may_move && (mx != 0.0 || my != 0.0)) continue;
        const Point node = rounded_at + Point{mx, my};
        if (node == prev_at || node == next_at) continue;
        // Whole units move a node up to 0.7 unit: no farther, unless
        // rounding did.
        if (length(node - exact_at) > std::max(0.75, length(rounded_at - exact_at))) continue;
        const std::vector<Point> ins = has_in ? handles(node, -u, l_in) : std::vector<Point>{prev_at};
        const std::vector<Point> outs = has_out ? handles(node, u, l_out) : std::vector<Point>{next_at};
        const double prev_turn = prev_counts ? angle_between(prev_in, node - prev_at) : 0.0;
        const double next_turn = next_counts ? angle_between(next_at - node, next_out) : 0.0;
        for (const Point in : ins) {
          for (const Point out : outs) {
            const double turn = std::max({angle_between(node - in, out - node), prev_turn, next_turn});
            if (!(turn < now)) continue;
            const double moved = (has_in ? length(in - xa[2]) : 0.0) + (has_out ? length(out - xb[1]) : 0.0) +
                                 2.0 * length(node - exact_at);
            tries.push_back({turn, moved, node, in, out});
          }
        }
      }
    }
    std::sort(tries.begin(), tries.end(), [&](const Try& p, const Try& q) {
      const double bp = std::floor(p.turn / same_turn), bq = std::floor(q.turn / same_turn);
      return bp != bq ? bp < bq : p.moved < q.moved;
    });
    for (std::size_t t = 0; t < tries.size() && t < most_tried; ++t) {
      const Try& x = tries[t];
      if (!(x.turn < now - same_turn / 2.0)) break;
      Cubic ca = controls_of(c, a), cb = controls_of(c, b);
      ca[3] = cb[0] = x.node;
      if (has_in) {
        ca[2] = x.in;
      } else {
        ca[1] = lerp(ca[0], x.node, 1.0 / 3.0);
        ca[2] = lerp(ca[0], x.node, 2.0 / 3.0);
      }
      if (has_out) {
        cb[1] = x.out;
      } else {
        cb[1] = lerp(x.node, cb[3], 1.0 / 3.0);
        cb[2] = lerp(x.node, cb[3], 2.0 / 3.0);
      }
      if (shape_gap(ca, xa) > reach_a || shape_gap(cb, xb) > reach_b) continue;
      if (curve_gap(ca, xa) > near_a || curve_gap(cb, xb) > near_b) continue;
      // Nor may a neighbour turn more, through a line or a handle laid on
      // its node that this node's place or handle now aims.
      const Cubic ahead = controls_of(c, segs[(i + 2) % n]), behind = controls_of(c, segs[before]);
      auto worse = [&](double was, double is) { return is > was + same_turn / 2.0 && is < 20.0 * degree; };
      if (worse(turn_at(before), angle_between(end_tangent(behind), start_tangent(ca))) ||
          worse(turn_at(after), angle_between(end_tangent(cb), start_tangent(ahead)))) {
        continue;
      }
      c.nodes[k].x = x.node.x;
      c.nodes[k].y = x.node.y;
      if (has_in) {
        c.nodes[a.off_curves.back()].x = x.in.x;
        c.nodes[a.off_curves.back()].y = x.in.y;
      }
      if (has_out) {
        c.nodes[b.off_curves.front()].x = x.out.x;
        c.nodes[b.off_curves.front()].y = x.out.y;
      }
      break;
    }
  }
}

}  // namespace tv

namespace tv {
namespace {

// How far a segment's control polygon turns in all: past a right angle the
// curve may turn back on itself within the segment.
double polygon_turn(const Cubic& k) {
  double sum = 0.0;
  Point last{};
  for (std::size_t i = 1; i < 4; ++i) {
    const Point d = k[i] - k[i - 1];
    if (length(d) < 1e-9) continue;
    if (length(last) > 1e-9) sum += angle_between(last, d);
    last = d;
  }
  return sum;
}

// The contour about its node `k` (the end of segment `i`): back along it and
// on from it each about `reach` units, as a polygon closed by the chord.
std::vector<Point> tip_polygon(const Contour& c, const std::vector<ContourSegment>& segs, std::size_t i,
                               double reach) {
  constexpr int fine = 24;
  const std::size_t n = segs.size();
  std::vector<Point> back, ahead;
  double run = 0.0;
  for (std::size_t step = 0; step < n / 2 && run < reach; ++step) {
    const BezierSegment s = segment_of(controls_of(c, segs[(i + n - step) % n]));
    for (int t = fine - 1; t >= 0 && run < reach; --t) {
      const Point p = point_at(s, t / double(fine));
      run += length(p - (back.empty() ? s.end() : back.back()));
      back.push_back(p);
    }
  }
  run = 0.0;
  for (std::size_t step = 1; step <= n / 2 && run < reach; ++step) {
    const BezierSegment s = segment_of(controls_of(c, segs[(i + step) % n]));
    for (int t = 1; t <= fine && run < reach; ++t) {
      const Point p = point_at(s, t / double(fine));
      run += length(p - (ahead.empty() ? s.start() : ahead.back()));
      ahead.push_back(p);
    }
  }
  std::vector<Point> out(back.rbegin(), back.rend());
  out.push_back(segment_of(controls_of(c, segs[i])).end());
  out.insert(out.end(), ahead.begin(), ahead.end());
  return out;
}

// The area the closed polygon winds about against `sign` (its contour's
// own sense), read on lines a tenth of a unit apart, within the rows and
// columns `box` holds when given.
double reversed_area(const std::vector<Point>& poly, double sign, const Box* box = nullptr) {
  if (poly.size() < 3) return 0.0;
  double lo = poly.front().y, hi = lo;
  for (const Point p : poly) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  double left = -std::numeric_limits<double>::infinity(), right = -left;
  if (box) {
    lo = std::max(lo, box->y0);
    hi = std::min(hi, box->y1);
    left = box->x0;
    right = box->x1;
  }
  constexpr double h = 0.1;
  double area = 0.0;
  std::vector<std::pair<double, int>> hits;
  for (double y = lo + h / 2.0; y < hi; y += h) {
    hits.clear();
    for (std::size_t e = 0; e < poly.size(); ++e) {
      const Point a = poly[e], b = poly[(e + 1) % poly.size()];
      if ((a.y <= y) == (b.y <= y)) continue;
      hits.push_back({a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x), b.y > a.y ? -1 : 1});
    }
    std::sort(hits.begin(), hits.end());
    int w = 0;
    for (std::size_t k = 0; k + 1 < hits.size(); ++k) {
      w += hits[k].second;
      const double x0 = std::max(hits[k].first, left), x1 = std::min(hits[k + 1].first, right);
      if (sign * w < 0 && x1 > x0) area += (x1 - x0) * h;
    }
  }
  return area;
}

// The whole contour as a fine polygon.
std::vector<Point> contour_polygon(const Contour& c, const std::vector<ContourSegment>& segs) {
  constexpr int fine = 24;
  std::vector<Point> out;
  for (const ContourSegment& s : segs) {
    const BezierSegment b = segment_of(controls_of(c, s));
    for (int t = 0; t < fine; ++t) out.push_back(point_at(b, t / double(fine)));
  }
  return out;
}

}  // namespace

void untwist_rounded_tips(const Contour& exact, Contour& c) {
  if (!c.closed || exact.nodes.size() != c.nodes.size()) return;
  const std::vector<ContourSegment> segs = contour_segments(c);
  const std::size_t n = segs.size();
  if (n < 2) return;
  constexpr double degree = 3.14159265358979323846 / 180.0;
  constexpr double reach = 8.0;
  // Less than this more reversed area than the exact contour has is a
  // scanline's rounding, not a twist.
  constexpr double unseen = 0.02;
  // Whole units may move a tip's curve this far from its exact place, or
  // as far as rounding moved it.
  constexpr double tip_reach = 1.0;
  // A piece shorter than this is a tip's own; a longer one sets its side's
  // course.
  constexpr double short_piece = 8.0;
  // The most area a tip's wedge holds within 3 units of it.
  constexpr double thin_wedge = 2.0;
  const double area = contour_area(exact);
  if (!(std::abs(area) > 0.0)) return;
  const double sign = area > 0.0 ? 1.0 : -1.0;
  auto turn_at = [&](const Contour& k, std::size_t i) {
    return angle_between(end_tangent(controls_of(k, segs[i])), start_tangent(controls_of(k, segs[(i + 1) % n])));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const ContourSegment& a = segs[i];
    const ContourSegment& b = segs[(i + 1) % n];
    // Only where the contour turns back, at the node or within a curve
    // beside it: a tip, which whole units may turn inside out.
    const bool tip = turn_at(exact, i) > 90.0 * degree || turn_at(c, i) > 90.0 * degree ||
                     polygon_turn(controls_of(exact, a)) > 90.0 * degree ||
                     polygon_turn(controls_of(exact, b)) > 90.0 * degree;
    if (!tip) continue;
    // A tip whose wedge is ink twice over, its sides in that order within a
    // few units of it: one turning against its contour is a notch, whose
    // wedge winds the other way already.
    const std::vector<Point> near_tip = tip_polygon(exact, segs, i, 3.0);
    double wedge = 0.0;
    for (std::size_t j = 0; j < near_tip.size(); ++j) wedge += cross(near_tip[j], near_tip[(j + 1) % near_tip.size()]);
    // And thin, its sides a unit or so apart: a round end's arc turns as
    // far, about a wide disc.
    if (!(sign * wedge > 0.0) || !(sign * wedge < 2.0 * thin_wedge)) continue;
    // A tip at the node that turns clearly one way keeps turning that way;
    // one turning back all but straight may come out either way.
    auto node_turn = [&](const Contour& k) {
      return sign * signed_angle_between(end_tangent(controls_of(k, a)), start_tangent(controls_of(k, b)));
    };
    const double exact_turn = node_turn(exact);
    const bool keeps_turn = std::abs(exact_turn) > 90.0 * degree && std::abs(exact_turn) < 175.0 * degree;
    const std::vector<Point> exact_tip = tip_polygon(exact, segs, i, reach);
    const double allowed = reversed_area(exact_tip, sign) + unseen;
    auto excess = [&] { return std::max(0.0, reversed_area(tip_polygon(c, segs, i, reach), sign) - allowed); };
    double now = excess();
    if (!(now > 0.0)) continue;
    // Nor may the whole contour about the tip, whose other parts may lie
    // over it, wind against itself more than it did.
    const Point at = pos(c.nodes[a.end]);
    const Box window{at.x - reach, at.y - reach, at.x + reach, at.y + reach};
    const double whole_allowed = std::max(reversed_area(contour_polygon(exact, segs), sign, &window),
                                          reversed_area(contour_polygon(c, segs), sign, &window)) + unseen;
    // The node and its two handles move, each by a unit, a handle onto its
    // node too; only places change, so every master keeps its nodes.
    const std::size_t k = a.end;
    std::vector<std::size_t> movable = {k};
    const Cubic xa = controls_of(exact, a), xb = controls_of(exact, b);
    if (!a.off_curves.empty() && length(xa[3] - xa[0]) < short_piece) movable.push_back(a.off_curves.back());
    if (!b.off_curves.empty() && length(xb[3] - xb[0]) < short_piece) movable.push_back(b.off_curves.front());
    // A long curve beside the tip lies no farther from its exact place than
    // rounding left it: another section's side may run along it.
    auto near = [&](const Cubic& x, const ContourSegment& s) {
      const double gap = curve_gap(controls_of(c, s), x) + 1e-9;
      return length(x[3] - x[0]) < short_piece ? std::max(tip_reach, gap) : gap;
    };
    const double near_a = near(xa, a), near_b = near(xb, b);
    // The smooth nodes whose turns these places set turn no more than they
    // do (half a degree allowed).
    const std::size_t before = (i + n - 1) % n, after = (i + 1) % n;
    auto smooth_turns = [&] {
      std::array<double, 3> t{};
      const std::size_t at[3] = {before, i, after};
      for (int j = 0; j < 3; ++j) t[j] = c.nodes[segs[at[j]].end].smooth ? turn_at(c, at[j]) : 0.0;
      return t;
    };
    std::array<double, 3> bound = smooth_turns();
    for (double& t : bound) t = std::max(t, 0.5 * degree);
    for (int pass = 0; pass < 4 && now > 0.0; ++pass) {
      double best = now;
      std::size_t best_point = 0;
      Point best_at{};
      for (const std::size_t m : movable) {
        const Point from = pos(c.nodes[m]);
        std::vector<Point> places;
        for (const double dx : {-1.0, 0.0, 1.0}) {
          for (const double dy : {-1.0, 0.0, 1.0}) {
            if (dx != 0.0 || dy != 0.0) places.push_back(from + Point{dx, dy});
          }
        }
        if (m != k) places.push_back(pos(c.nodes[k]));
        for (const Point p : places) {
          if (p == from) continue;
          Node& moved = c.nodes[m];
          moved.x = p.x;
          moved.y = p.y;
          bool fits = curve_gap(controls_of(c, a), xa) <= near_a && curve_gap(controls_of(c, b), xb) <= near_b &&
                      (!keeps_turn || node_turn(c) * exact_turn > 0.0);
          if (fits) {
            const std::array<double, 3> is = smooth_turns();
            for (int j = 0; j < 3 && fits; ++j) fits = is[j] <= bound[j] + 1e-9;
          }
          double got = fits ? excess() : best;
          if (got < best - 1e-9 && reversed_area(contour_polygon(c, segs), sign, &window) > whole_allowed) got = best;
          moved.x = from.x;
          moved.y = from.y;
          if (got < best - 1e-9) {
            best = got;
            best_point = m;
            best_at = p;
          }
        }
      }
      if (!(best < now)) break;
      c.nodes[best_point].x = best_at.x;
      c.nodes[best_point].y = best_at.y;
      now = best;
    }
  }
}

}  // namespace tv
