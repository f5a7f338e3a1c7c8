#include "core/ink/stroke_discs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geom/bezier.h"
#include "core/geom/curve_fit.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/ink/ink_bounds.h"
#include "core/model/contour_path.h"
#include "core/model/layer_outline.h"
#include "core/ink/stroke_ends.h"
#include "core/ink/stroke_expansion.h"
#include "core/ink/stroke_loops.h"

namespace tv::expansion {

std::optional<DiscChain> disc_chain(const Contour& section, const std::vector<ContourSegment>& segs,
                                    const Brush& brush) {
  if (segs.empty() || is_loop(section)) return std::nullopt;
  if (section.nodes[segs.front().start].cap || section.nodes[segs.back().end].cap) return std::nullopt;
  DiscChain ch;
  for (const ContourSegment& seg : segs) {
    if (seg.curve.kind != SegmentKind::Line) return std::nullopt;
    if (ch.c.empty()) {
      ch.c.push_back(pos(section.nodes[seg.start]));
      ch.r.push_back(stroke_radius(brush, section.nodes[seg.start].w));
    }
    ch.c.push_back(pos(section.nodes[seg.end]));
    ch.r.push_back(stroke_radius(brush, section.nodes[seg.end].w));
    ch.law.push_back(radius_law(brush, section.nodes[seg.start].w, section.nodes[seg.end].w, seg.curve, true));
  }
  const std::size_t n = ch.c.size();
  auto holds = [&](std::size_t a, std::size_t b) { return length(ch.c[b] - ch.c[a]) + ch.r[b] <= ch.r[a] + 1e-9; };
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (!(length(ch.c[j + 1] - ch.c[j]) > 1e-9)) return std::nullopt;
    ch.steep = ch.steep || holds(j, j + 1) || holds(j + 1, j);
  }
  // A disc does not show when a neighbour holds it and the ink on its other
  // side is a disc too: there is none (an end), or one of the two discs of
  // that segment holds the other.
  for (std::size_t j = 0; j < n; ++j) {
    const bool by_before = j > 0 && holds(j - 1, j), by_after = j + 1 < n && holds(j + 1, j);
    const bool round_before = j == 0 || holds(j - 1, j) || holds(j, j - 1);
    const bool round_after = j + 1 == n || holds(j + 1, j) || holds(j, j + 1);
    ch.shows.push_back(!((by_after && round_before) || (by_before && round_after)));
  }
  return ch;
}

std::optional<OutlinePath> disc_chain_path(const DiscChain& ch, const std::vector<bool>& kept_given) {
  const std::size_t n = ch.c.size();
  const std::vector<Point>& c = ch.c;
  const std::vector<double>& r = ch.r;
  std::vector<std::size_t> shown;
  for (std::size_t j = 0; j < n; ++j) {
    if (ch.shows[j]) shown.push_back(j);
  }
  if (shown.empty()) return std::nullopt;
  const std::size_t m = shown.size();
  // How many kept discs that do not show lie before each place: place 0 the
  // side's start, place t the join of shown[t − 1] and shown[t], place m
  // its end.
  std::vector<int> hidden(m + 1, 0);
  for (std::size_t j = 0, t = 0; j < n; ++j) {
    if (ch.shows[j]) {
      ++t;
    } else if (kept_given[j]) {
      ++hidden[t];
    }
  }
  auto holds = [&](std::size_t a, std::size_t b) { return length(c[b] - c[a]) + r[b] <= r[a] + 1e-9; };
  const std::size_t f = shown.front(), l = shown.back();
  auto direction = [&](std::size_t k) { return unit(c[k + 1 < n ? k + 1 : k] - c[k > 0 ? k - 1 : k]); };
  const Point start_dir = direction(f), end_dir = direction(l);
  // A point of a side, with the side's direction into it and out of it.
  struct Mark {
    Point at, in, out;
  };
  // The tangent of circle k at p, forwards along side `sign`, and p moved
  // `s` units along the circle.
  auto circle_heading = [&](std::size_t k, Point p, double sign) { return unit(perp(p - c[k])) * -sign; };
  auto along_circle = [&](std::size_t k, Point p, double sign, double s) {
    const double a = -sign * s / r[k];
    const Point v = p - c[k];
    return c[k] + Point{v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
  };
  // The places of one side (sign 1 left, −1 right), forwards, each split
  // into two a few units apart where a hidden disc is kept there.
  auto marks = [&](double sign) -> std::optional<std::vector<Mark>> {
    std::vector<Mark> out;
    auto reach = [&](std::size_t k) { return std::fmin(2.0, 0.1 * r[k]); };
    auto split_on = [&](std::size_t before, std::size_t after, Point p_before, Point p_after, int count) {
      // Only the first of several hidden discs gets a length.
      const Point a = along_circle(before, p_before, sign, -reach(before));
      const Point b = along_circle(after, p_after, sign, reach(after));
      out.push_back({a, circle_heading(before, a, sign), circle_heading(before, a, sign)});
      for (int q = 0; q < count; ++q) out.push_back({b, circle_heading(after, b, sign), circle_heading(after, b, sign)});
    };
    // Where the side meets the disc before and the next one: on the corner
    // where their circles cross, or on the line touching both (its points
    // on either disc kept, for the ends of the side).
    struct Join {
      Mark at;
      bool corner = false;
      Point on_a, on_b;
      bool soft = false;  // on_a and on_b where the edge of the discs between leaves the circles
    };
    std::vector<Join> joins(m);
    for (std::size_t t = 1; t < m; ++t) {
      const std::size_t a = shown[t - 1], b = shown[t];
      if (b == a + 1 && (holds(a, b) || holds(b, a))) return std::nullopt;
      const Point d = c[b] - c[a];
      const double dl = length(d);
      const Point u = d * (1.0 / dl), nrm = perp(u) * sign;
      // The line touching both discs on this side.
      const double sine = (r[a] - r[b]) / dl;
      std::optional<Join> touching;
      if (std::abs(sine) < 1.0) {
        const double cosine = std::sqrt(1.0 - sine * sine);
        const Point nu = nrm * cosine + u * sine;
        const Point h = u * cosine - nrm * sine;
        touching = Join{Mark{lerp(c[a] + nu * r[a], c[b] + nu * r[b], 0.5), h, h}, false, c[a] + nu * r[a],
                        c[b] + nu * r[b], false};
        // A radius that follows a curve between the only two discs that
        // show: the edge of the discs between them, inside the line
        // touching both.
        if (m == 2 && b == a + 1 && a < ch.law.size() && !ch.law[a].linear) {
          if (const std::optional<StraightEdge> e = straight_edge(c[a], c[b], ch.law[a], sign)) {
            touching = Join{Mark{e->middle, e->middle_dir, e->middle_dir}, false, e->leave, e->meet, true};
          }
        }
      }
      std::optional<Join> corner;
      if (b > a + 1) {
        // Through hidden discs, each inside one of the two: the circles cross.
        const double x = (dl * dl + r[a] * r[a] - r[b] * r[b]) / (2.0 * dl);
        const double h2 = r[a] * r[a] - x * x;
        if (!(h2 > 0.0)) return std::nullopt;
        const Point p = c[a] + u * x + nrm * std::sqrt(h2);
        const Point ra = p - c[a], rb = p - c[b];
        const double turn = std::acos(std::clamp(dot(ra, rb) / (length(ra) * length(rb)), -1.0, 1.0));
        if (!(turn < 0.3490658503988659 && touching)) {
          corner = Join{Mark{p, circle_heading(a, p, sign), circle_heading(b, p, sign)}, true, p, p, false};
        }
      } else if (!touching) {
        return std::nullopt;
      }
      joins[t] = corner ? *corner : *touching;
    }
    // The side leaves the first disc and meets the last where the line
    // touching its neighbour does: off the disc's normal when the radius
    // grows or shrinks, where the normal's point lies inside the ink.
    Mark first{c[f] + perp(start_dir) * (sign * r[f]), start_dir, start_dir};
    Mark last{c[l] + perp(end_dir) * (sign * r[l]), end_dir, end_dir};
    const bool first_moved = m >= 2 && !joins[1].corner, last_moved = m >= 2 && !joins[m - 1].corner;
    // Along the circle there, where the edge leaves it smoothly.
    if (first_moved) {
      const Point d = joins[1].soft ? circle_heading(f, joins[1].on_a, sign) : joins[1].at.in;
      first = {joins[1].on_a, d, d};
    }
    if (last_moved) {
      const Point d = joins[m - 1].soft ? circle_heading(l, joins[m - 1].on_b, sign) : joins[m - 1].at.in;
      last = {joins[m - 1].on_b, d, d};
    }
    if (m == 1 && hidden[0] + hidden[1] > 0) {
      // One disc shows: the side has no length, so the hidden discs' nodes
      // lie on the disc's circle about its normal, in order, where a node
      // behind the side's start would fold the outline over itself.
      const int count = hidden[0] + hidden[1];
      const double s = reach(f);
      for (int q = 0; q <= count + 1; ++q) {
        const Point p = along_circle(f, first.at, sign, s * (2.0 * q / (count + 1) - 1.0));
        out.push_back({p, circle_heading(f, p, sign), circle_heading(f, p, sign)});
      }
      return out;
    }
    if (hidden[0] > 0 && first_moved) {
      // The hidden discs' nodes on the circle just before the side leaves it.
      const Point a = along_circle(f, first.at, sign, -reach(f));
      out.push_back({a, circle_heading(f, a, sign), circle_heading(f, a, sign)});
      for (int q = 0; q < hidden[0]; ++q) out.push_back(first);
    } else if (hidden[0] > 0) {
      out.push_back(first);
      const Point b = along_circle(f, first.at, sign, reach(f));
      for (int q = 0; q < hidden[0]; ++q) out.push_back({b, circle_heading(f, b, sign), circle_heading(f, b, sign)});
    } else {
      out.push_back(first);
    }
    for (std::size_t t = 1; t < m; ++t) {
      const std::size_t a = shown[t - 1], b = shown[t];
      const Mark& at = joins[t].at;
      if (hidden[t] == 0) {
        out.push_back(at);
      } else if (joins[t].corner) {
        split_on(a, b, at.at, at.at, hidden[t]);
      } else {
        const double s = std::fmin(reach(a), reach(b));
        out.push_back({at.at - at.in * s, at.in, at.in});
        for (int q = 0; q < hidden[t]; ++q) out.push_back({at.at + at.in * s, at.in, at.in});
      }
    }
    if (hidden[m] > 0 && last_moved) {
      // Likewise just after it meets the last disc.
      for (int q = 0; q < hidden[m]; ++q) out.push_back(last);
      const Point b = along_circle(l, last.at, sign, reach(l));
      out.push_back({b, circle_heading(l, b, sign), circle_heading(l, b, sign)});
    } else if (hidden[m] > 0) {
      const Point a = along_circle(l, last.at, sign, -reach(l));
      out.push_back({a, circle_heading(l, a, sign), circle_heading(l, a, sign)});
      for (int q = 1; q < hidden[m]; ++q) out.push_back(out.back());
      out.push_back(last);
    } else {
      out.push_back(last);
    }
    return out;
  };
  const auto left = marks(1.0), right = marks(-1.0);
  if (!left || !right) return std::nullopt;
  // One curve from p, leaving along dp, to q, arriving along dq.
  auto piece = [&](OutlinePath& path, Point p, Point dp, Point q, Point dq) {
    const double chord = length(q - p);
    const double angle = std::acos(std::clamp(dot(dp, dq), -1.0, 1.0));
    const double h = angle > 1e-6 ? chord * (2.0 / 3.0) * std::tan(angle / 4.0) / std::sin(angle / 2.0) : chord / 3.0;
    path.cubic_to(p + dp * h, q - dq * h, q);
  };
  OutlinePath path;
  path.move_to(left->front().at);
  for (std::size_t k = 0; k + 1 < left->size(); ++k) {
    piece(path, (*left)[k].at, (*left)[k].out, (*left)[k + 1].at, (*left)[k + 1].in);
  }
  round_cap(path, c[l], end_dir, left->back().at, right->back().at, r[l]);
  for (std::size_t k = right->size() - 1; k > 0; --k) {
    piece(path, (*right)[k].at, (*right)[k].in * -1.0, (*right)[k - 1].at, (*right)[k - 1].out * -1.0);
  }
  round_cap(path, c[f], start_dir * -1.0, right->front().at, left->front().at, r[f]);
  path.close();
  return path;
}

}  // namespace tv::expansion
