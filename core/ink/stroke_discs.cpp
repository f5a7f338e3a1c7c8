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
    const bool line = seg.curve.kind == SegmentKind::Line;
    if (!line) {
      // A curve laid along its chord (a thinned run of lines) sweeps the
      // discs of a line.
      const Point a = seg.curve.start(), b = seg.curve.end();
      const double chord = length(b - a);
      if (!(chord > 1e-9)) return std::nullopt;
      const Point u = (b - a) * (1.0 / chord);
      for (std::size_t k = 1; k < seg.curve.order(); ++k) {
        const Point d = seg.curve.pts[k] - a;
        if (!(std::abs(cross(u, d)) <= straight_curve_tolerance)) return std::nullopt;
        if (dot(u, d) < 0.0 || dot(u, d) > chord) return std::nullopt;
      }
    }
    if (ch.c.empty()) {
      ch.c.push_back(pos(section.nodes[seg.start]));
      ch.r.push_back(stroke_radius(brush, section.nodes[seg.start].w));
    }
    ch.c.push_back(pos(section.nodes[seg.end]));
    ch.r.push_back(stroke_radius(brush, section.nodes[seg.end].w));
    ch.law.push_back(radius_law(brush, section.nodes[seg.start].w, section.nodes[seg.end].w, seg.curve, line));
    ch.curves.push_back(seg.curve);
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
  // Points of the side the curve from a place to the next follows, in
  // order, between the two.
  using Via = std::vector<Point>;
  // The point of the discs' edge along line k, `x` units along it.
  auto edge_at = [&](std::size_t k, double sign, double x) {
    const BezierSegment line = BezierSegment::line(c[k], c[k + 1]);
    const Point u = unit(c[k + 1] - c[k]);
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 40; ++i) {
      const double mid = 0.5 * (lo + hi);
      (dot(envelope_point(line, mid, ch.law[k], sign) - c[k], u) < x ? lo : hi) = mid;
    }
    return envelope_point(line, 0.5 * (lo + hi), ch.law[k], sign);
  };
  // Where the side meets the disc before and the next one: on the corner
  // where their circles cross, or on the line touching both (its points
  // on either disc kept, for the ends of the side).
  struct Join {
    Mark at;
    bool corner = false;
    Point on_a, on_b;
    bool soft = false;  // on_a and on_b where the edge of the discs between leaves the circles
    // A disc that holds its neighbour, whose run on the other side is no
    // disc: the corner where the circle of the one that holds meets the
    // edge of that run, after it (1) or before it (2).
    int held = 0;
  };
  // The places of one side (sign 1 left, −1 right), forwards, each split
  // into two a few units apart where a hidden disc is kept there; `vias`
  // by the index of the place the curve leaves. `place[t]`: where the
  // side's node on the line of join t lies, from where it leaves the disc
  // before (0) to where it meets the next (1).
  auto marks = [&](double sign, std::vector<std::optional<Via>>& vias, const std::vector<double>& place,
                   std::vector<Join>* joins_out = nullptr) -> std::optional<std::vector<Mark>> {
    std::vector<Mark> out;
    // Points of the discs' edge along line k between p and q, evenly
    // along the line (straight where its radius grows evenly).
    auto edge_via = [&](std::size_t k, Point p, Point q, Via& into) {
      const Point u = unit(c[k + 1] - c[k]);
      const double x0 = dot(p - c[k], u), x1 = dot(q - c[k], u);
      for (int j = 1; j < 16; ++j) {
        into.push_back(ch.law[k].linear ? lerp(p, q, j / 16.0) : edge_at(k, sign, x0 + (x1 - x0) * j / 16.0));
      }
      return into;
    };
    // Points of circle k forwards from p to q, none when q lies behind p.
    auto arc_via = [&](std::size_t k, Point p, Point q, Via& into) {
      const Point v1 = p - c[k], v2 = q - c[k];
      const double turn = std::atan2(cross(v1, v2), dot(v1, v2)) * -sign;
      if (!(turn > 1e-3)) return false;
      for (int j = 1; j < 16; ++j) into.push_back(along_circle(k, p, sign, turn * r[k] * j / 16.0));
      return true;
    };
    auto reach = [&](std::size_t k) { return std::fmin(2.0, 0.1 * r[k]); };
    auto split_on = [&](std::size_t before, std::size_t after, Point p_before, Point p_after, int count) {
      // Only the first of several hidden discs gets a length.
      const Point a = along_circle(before, p_before, sign, -reach(before));
      const Point b = along_circle(after, p_after, sign, reach(after));
      out.push_back({a, circle_heading(before, a, sign), circle_heading(before, a, sign)});
      for (int q = 0; q < count; ++q) out.push_back({b, circle_heading(after, b, sign), circle_heading(after, b, sign)});
    };
    // The edge of line k on this side, `x` from its start along it: the
    // discs' softer edge, or the line touching both.
    auto run_at = [&](std::size_t k, double x) {
      const Point u = unit(c[k + 1] - c[k]);
      if (!ch.law[k].linear) return edge_at(k, sign, x);
      const double dl = length(c[k + 1] - c[k]), sine = (r[k] - r[k + 1]) / dl;
      const Point nu = perp(u) * (sign * std::sqrt(std::fmax(0.0, 1.0 - sine * sine))) + u * sine;
      const Point p = c[k] + nu * r[k], q = c[k + 1] + nu * r[k + 1];
      const double xp = dot(p - c[k], u), xq = dot(q - c[k], u);
      return lerp(p, q, std::abs(xq - xp) > 1e-12 ? (x - xp) / (xq - xp) : 0.0);
    };
    // Where line k's edge leaves circle `holder` (forwards, or backwards
    // from its end).
    auto leaves_circle = [&](std::size_t k, std::size_t holder, bool forwards) -> std::optional<Point> {
      const double dl = length(c[k + 1] - c[k]);
      auto inside = [&](double x) { return length(run_at(k, x) - c[holder]) < r[holder]; };
      double in = forwards ? 0.0 : dl, out = forwards ? dl : 0.0;
      if (!inside(in) || inside(out)) return std::nullopt;
      for (int i = 0; i < 50; ++i) {
        const double mid = 0.5 * (in + out);
        (inside(mid) ? in : out) = mid;
      }
      return run_at(k, 0.5 * (in + out));
    };
    auto run_heading = [&](std::size_t k, Point p) {
      const Point u = unit(c[k + 1] - c[k]);
      const double x = dot(p - c[k], u), e = 1e-3;
      const Point d = run_at(k, x + e) - run_at(k, x - e);
      return length(d) > 1e-12 ? unit(d) : u;
    };
    std::vector<Join> joins(m);
    for (std::size_t t = 1; t < m; ++t) {
      const std::size_t a = shown[t - 1], b = shown[t];
      if (b == a + 1 && holds(a, b)) {
        if (!(t + 1 < m && shown[t + 1] == b + 1)) return std::nullopt;
        const std::optional<Point> p = leaves_circle(b, a, true);
        if (!p) return std::nullopt;
        joins[t] = Join{Mark{*p, circle_heading(a, *p, sign), run_heading(b, *p)}, true, *p, *p, false, 1};
        continue;
      }
      if (b == a + 1 && holds(b, a)) {
        if (!(t >= 2 && shown[t - 2] + 1 == a)) return std::nullopt;
        const std::optional<Point> p = leaves_circle(a - 1, b, false);
        if (!p) return std::nullopt;
        joins[t] = Join{Mark{*p, run_heading(a - 1, *p), circle_heading(b, *p, sign)}, true, *p, *p, false, 2};
        continue;
      }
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
        // A radius that follows a curve between two neighbours that show:
        // the edge of the discs between them, inside the line touching
        // both.
        if (b == a + 1 && a < ch.law.size() && !ch.law[a].linear) {
          if (const std::optional<StraightEdge> e = straight_edge(c[a], c[b], ch.law[a], sign)) {
            touching = Join{Mark{e->middle, e->middle_dir, e->middle_dir}, false, e->leave, e->meet, true};
            if (t < place.size() && place[t] != 0.5) {
              const double x0 = dot(e->leave - c[a], u), x1 = dot(e->meet - c[a], u);
              const double x = x0 + (x1 - x0) * place[t], eps = 1e-3 * (x1 - x0);
              const Point p = edge_at(a, sign, x), d = edge_at(a, sign, x + eps) - edge_at(a, sign, x - eps);
              if (length(d) > 1e-12) touching->at = Mark{p, unit(d), unit(d)};
            }
          }
        } else if (t < place.size()) {
          touching->at.at = lerp(touching->on_a, touching->on_b, place[t]);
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
    if (joins_out) *joins_out = joins;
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
      // Along the discs' softer edge to the middle of the line.
      if (first_moved && joins[1].soft && hidden[1] == 0) {
        vias.resize(1);
        vias[0] = Via{};
        edge_via(f, first.at, joins[1].at.at, *vias[0]);
      }
    }
    for (std::size_t t = 1; t < m; ++t) {
      const std::size_t a = shown[t - 1], b = shown[t];
      const Mark& at = joins[t].at;
      if (hidden[t] == 0 && !joins[t].corner && t >= 2 && joins[t - 1].corner && joins[t - 1].held == 1 && b == a + 1) {
        // From a corner on this line's edge: along it.
        Via via;
        edge_via(a, out.back().at, at.at, via);
        vias.resize(out.size());
        vias.back() = std::move(via);
      } else if (hidden[t] == 0 && !joins[t].corner && t >= 2 && joins[t - 1].corner && b == a + 1) {
        // From a corner on the disc before: round its circle, then along
        // the line.
        Via via;
        if (arc_via(a, out.back().at, joins[t].on_a, via)) {
          via.push_back(joins[t].on_a);
          edge_via(a, joins[t].on_a, at.at, via);
          vias.resize(out.size());
          vias.back() = std::move(via);
        }
      }
      if (hidden[t] == 0 && !joins[t].corner && t + 1 < m && joins[t + 1].corner && joins[t + 1].held == 2 && b == a + 1) {
        // On to a corner on this line's edge: along it.
        Via via;
        edge_via(a, at.at, joins[t + 1].at.at, via);
        vias.resize(out.size() + 1);
        vias[out.size()] = std::move(via);
      } else if (hidden[t] == 0 && !joins[t].corner && t + 1 < m && joins[t + 1].corner && b == a + 1) {
        // On to a corner on the next disc: along the line, then round its
        // circle.
        const Point to = hidden[t + 1] == 0 ? joins[t + 1].at.at : along_circle(b, joins[t + 1].at.at, sign, -reach(b));
        Via via;
        edge_via(a, at.at, joins[t].on_b, via);
        via.push_back(joins[t].on_b);
        if (arc_via(b, joins[t].on_b, to, via)) {
          vias.resize(out.size() + 1);
          vias[out.size()] = std::move(via);
        }
      }
      if (hidden[t] == 0) {
        // Between the nodes of two lines the side goes round the disc
        // between them, where the lines reach its circle in order (else
        // they cross first): one curve along the lines and that arc.
        if (t + 1 < m && hidden[t + 1] == 0 && !joins[t].corner && !joins[t + 1].corner) {
          const Point v1 = joins[t].on_b - c[b], v2 = joins[t + 1].on_a - c[b];
          const double turn = std::atan2(cross(v1, v2), dot(v1, v2)) * -sign;
          const double l1 = length(joins[t].on_b - at.at), l2 = length(joins[t + 1].at.at - joins[t + 1].on_a);
          vias.resize(out.size() + 1);
          Via& via = vias[out.size()].emplace();
          if (turn > 1e-3 && b == a + 1 && shown[t + 1] == b + 1) {
            edge_via(a, at.at, joins[t].on_b, via);
            via.push_back(joins[t].on_b);
            arc_via(b, joins[t].on_b, joins[t + 1].on_a, via);
            via.push_back(joins[t + 1].on_a);
            edge_via(b, joins[t + 1].on_a, joins[t + 1].at.at, via);
          } else if (turn > 1e-3) {
            via.push_back(along_circle(b, joins[t].on_b, sign, 0.5 * turn * r[b]));
          } else if (joins[t].soft && joins[t + 1].soft && b == a + 1 && b + 1 < n) {
            // The two edges cross before the circle: the longer one there.
            edge_via(l2 > l1 ? b : a, at.at, joins[t + 1].at.at, via);
          }
        }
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
      if (last_moved && joins[m - 1].soft && hidden[m - 1] == 0) {
        vias.resize(out.size());
        edge_via(shown[m - 2], out.back().at, joins[m - 1].on_b, vias.back().emplace());
      }
      out.push_back(last);
    }
    return out;
  };
  // One curve from p, leaving along dp, to q, arriving along dq: the
  // lengths of its handles, those of an arc's or those that take it
  // nearest `via`, and how far from `via` it then passes.
  struct Handles {
    double p = 0.0, q = 0.0, off = 0.0;
  };
  auto fit = [&](Point p, Point dp, Point q, Point dq, const std::optional<Via>& via) {
    const double chord = length(q - p);
    const double angle = std::acos(std::clamp(dot(dp, dq), -1.0, 1.0));
    double hp = angle > 1e-6 ? chord * (2.0 / 3.0) * std::tan(angle / 4.0) / std::sin(angle / 2.0) : chord / 3.0;
    double hq = hp;
    if (via && !via->empty()) {
      // The handles' lengths nearest the points in least squares, each
      // point at its share of the length, then at its nearest parameter.
      std::vector<double> ts;
      double run = 0.0;
      Point last = p;
      for (const Point& v : *via) {
        run += length(v - last);
        ts.push_back(run);
        last = v;
      }
      run += length(q - last);
      for (double& t : ts) t = run > 1e-9 ? t / run : 0.5;
      double fp = hp, fq = hq;
      bool fitted = false;
      for (int round = 0; round < 4; ++round) {
        double aa = 0.0, ab = 0.0, bb = 0.0, ar = 0.0, br = 0.0;
        for (std::size_t i = 0; i < ts.size(); ++i) {
          const double t = ts[i], s = 1.0 - t;
          const Point ea = dp * (3.0 * s * s * t), eb = dq * (3.0 * s * t * t);
          const Point rr = (*via)[i] - (p * (s * s * s + 3.0 * s * s * t) + q * (3.0 * s * t * t + t * t * t));
          aa += dot(ea, ea);
          ab += dot(ea, eb);
          bb += dot(eb, eb);
          ar += dot(ea, rr);
          br += dot(eb, rr);
        }
        // hp·aa − hq·ab = ar, hp·ab − hq·bb = br.
        const double det = -aa * bb + ab * ab;
        if (!(std::abs(det) > 1e-12)) break;
        const double x = (-ar * bb + ab * br) / det, y = (aa * br - ab * ar) / det;
        if (!(x > 0.0 && y > 0.0 && x < chord && y < chord)) break;
        fp = x;
        fq = y;
        fitted = true;
        const BezierSegment cu = BezierSegment::cubic(p, p + dp * fp, q - dq * fq, q);
        for (std::size_t i = 0; i < ts.size(); ++i) {
          const Point d = point_at(cu, ts[i]) - (*via)[i], d1 = derivative_at(cu, ts[i]);
          const double dd = dot(d1, d1);
          if (dd > 1e-12) ts[i] = std::clamp(ts[i] - dot(d, d1) / dd, 0.0, 1.0);
        }
      }
      if (fitted) {
        hp = fp;
        hq = fq;
      }
    }
    Handles out{hp, hq, 0.0};
    if (via) {
      const BezierSegment cu = BezierSegment::cubic(p, p + dp * hp, q - dq * hq, q);
      // Both ways: the points from the curve, and the curve from the
      // line through the points.
      auto farthest = [](const std::vector<Point>& from, const std::vector<Point>& line) {
        double worst = 0.0;
        for (const Point& v : from) {
          double best = std::numeric_limits<double>::infinity();
          for (std::size_t j = 0; j + 1 < line.size(); ++j) {
            const Point e = line[j + 1] - line[j];
            const double ee = dot(e, e);
            const double f = ee > 1e-18 ? std::clamp(dot(v - line[j], e) / ee, 0.0, 1.0) : 0.0;
            best = std::fmin(best, length(line[j] + e * f - v));
          }
          worst = std::fmax(worst, best);
        }
        return worst;
      };
      std::vector<Point> curve, points{p};
      for (int j = 0; j <= 64; ++j) curve.push_back(point_at(cu, j / 64.0));
      points.insert(points.end(), via->begin(), via->end());
      points.push_back(q);
      out.off = std::fmax(farthest(*via, curve), farthest(curve, points));
    }
    return out;
  };
  auto piece = [&](OutlinePath& path, Point p, Point dp, Point q, Point dq, const std::optional<Via>& via) {
    const Handles h = fit(p, dp, q, dq, via);
    path.cubic_to(p + dp * h.p, q - dq * h.q, q);
  };
  // The farthest any curve of a side passes from the points it follows.
  auto side_off = [&](const std::vector<Mark>& side, std::vector<std::optional<Via>> vias) {
    vias.resize(side.size());
    double off = 0.0;
    for (std::size_t k = 0; k + 1 < side.size(); ++k) {
      off = std::fmax(off, fit(side[k].at, side[k].out, side[k + 1].at, side[k + 1].in, vias[k]).off);
    }
    return off;
  };
  auto short_curves = [](const std::vector<Mark>& side) {
    int count = 0;
    for (std::size_t k = 0; k + 1 < side.size(); ++k) count += length(side[k + 1].at - side[k].at) < 4.0;
    return count;
  };
  // Each side's nodes along its lines where its curves follow the discs
  // best, a line at a time: between three discs or more, each curve goes
  // round a disc.
  // Where every disc shows, the side is a run of lines and arcs (the
  // lines' edges, each disc's circle between them, or the corner where
  // two edges cross before it), and its nodes may lie anywhere along it.
  struct Run {
    bool arc = false;
    std::size_t k = 0;     // the line, or the disc
    double x0 = 0.0, x1 = 0.0;  // along the line
    Point from, to;        // a line touching its discs, or the arc's ends
    bool soft = false;
    double turn = 0.0;     // the arc's
  };
  auto free_marks = [&](double sign, const std::vector<Join>& joins, const Mark& first, const Mark& last,
                        std::vector<std::optional<Via>>& vias) -> std::optional<std::vector<Mark>> {
    std::vector<Run> runs;
    auto line_dir = [&](std::size_t k) { return unit(c[k + 1] - c[k]); };
    for (std::size_t t = 1; t < m; ++t) {
      const Join& j = joins[t];
      const Point u = line_dir(t - 1);
      runs.push_back(Run{false, t - 1, dot(j.on_a - c[t - 1], u), dot(j.on_b - c[t - 1], u), j.on_a, j.on_b, j.soft, 0.0});
      if (t + 1 == m) break;
      const Point v1 = j.on_b - c[t], v2 = joins[t + 1].on_a - c[t];
      const double turn = std::atan2(cross(v1, v2), dot(v1, v2)) * -sign;
      if (turn > 1e-3) runs.push_back(Run{true, t, 0.0, 0.0, j.on_b, joins[t + 1].on_a, false, turn});
    }
    auto at = [&](const Run& run, double x) {
      if (run.arc) return along_circle(run.k, run.from, sign, x * run.turn * r[run.k]);
      const double xx = run.x0 + (run.x1 - run.x0) * x;
      if (run.soft) return edge_at(run.k, sign, xx);
      const Point u = line_dir(run.k);
      const double a = dot(run.from - c[run.k], u), b = dot(run.to - c[run.k], u);
      return lerp(run.from, run.to, std::abs(b - a) > 1e-12 ? (xx - a) / (b - a) : 0.0);
    };
    // Edges that cross before the disc between them: each ends on the
    // crossing.
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
      if (runs[i].arc || runs[i + 1].arc) continue;
      constexpr int steps = 32;
      bool found = false;
      for (int a = steps; a-- > 0 && !found;) {
        const Point p0 = at(runs[i], a / double(steps)), p1 = at(runs[i], (a + 1) / double(steps));
        for (int b = 0; b < steps && !found; ++b) {
          const Point q0 = at(runs[i + 1], b / double(steps)), q1 = at(runs[i + 1], (b + 1) / double(steps));
          const Point e = p1 - p0, g = q1 - q0;
          const double den = cross(e, g);
          if (std::abs(den) < 1e-12) continue;
          const double sa = cross(q0 - p0, g) / den, sb = cross(q0 - p0, e) / den;
          if (sa < 0.0 || sa > 1.0 || sb < 0.0 || sb > 1.0) continue;
          const double xa = runs[i].x0 + (runs[i].x1 - runs[i].x0) * (a + sa) / steps;
          const double xb = runs[i + 1].x0 + (runs[i + 1].x1 - runs[i + 1].x0) * (b + sb) / steps;
          runs[i].x1 = xa;
          runs[i + 1].x0 = xb;
          found = true;
        }
      }
      if (!found) return std::nullopt;
    }
    const double total = static_cast<double>(runs.size());
    auto point = [&](double u) {
      const std::size_t i = std::min(static_cast<std::size_t>(std::max(u, 0.0)), runs.size() - 1);
      return at(runs[i], std::clamp(u - static_cast<double>(i), 0.0, 1.0));
    };
    auto heading = [&](double u) {
      const double e = 1e-4;
      const Point d = point(std::fmin(u + e, total)) - point(std::fmax(u - e, 0.0));
      return length(d) > 1e-12 ? unit(d) : first.out;
    };
    std::vector<double> us(m + 1);
    us[0] = 0.0;
    us[m] = total;
    for (std::size_t t = 1; t < m; ++t) {
      std::size_t edge = 0;  // the run of line t − 1
      for (std::size_t i = 0, seen = 0; i < runs.size(); ++i) {
        if (!runs[i].arc && seen++ == t - 1) edge = i;
      }
      us[t] = static_cast<double>(edge) + 0.5;
    }
    auto mark = [&](std::size_t i) {
      if (i == 0) return first;
      if (i == m) return last;
      const Point h = heading(us[i]);
      return Mark{point(us[i]), h, h};
    };
    auto via_between = [&](double u0, double u1) {
      // Evenly along the runs, with the ends of the runs between.
      Via v;
      for (std::size_t i = static_cast<std::size_t>(std::floor(u0)); i < runs.size() && static_cast<double>(i) < u1; ++i) {
        const double a = std::fmax(u0, static_cast<double>(i)), b = std::fmin(u1, static_cast<double>(i) + 1.0);
        if (!(b > a)) continue;
        if (a > u0) v.push_back(point(a));
        for (int q = 1; q < 12; ++q) v.push_back(point(a + (b - a) * q / 12.0));
      }
      return v;
    };
    auto piece_off = [&](std::size_t i) {
      const Mark p = mark(i), q = mark(i + 1);
      return fit(p.at, p.out, q.at, q.in, via_between(us[i], us[i + 1])).off;
    };
    for (int pass = 0; pass < 4; ++pass) {
      for (std::size_t t = 1; t < m; ++t) {
        const double keep = us[t];
        double best = std::fmax(piece_off(t - 1), piece_off(t));
        for (const double step : {-0.4, -0.2, -0.1, -0.05, 0.05, 0.1, 0.2, 0.4}) {
          const double u = keep + step;
          if (!(u > us[t - 1] + 0.02 && u < us[t + 1] - 0.02)) continue;
          const double was = us[t];
          us[t] = u;
          const Mark a = mark(t - 1), b = mark(t), d = mark(t + 1);
          const double o = std::fmax(piece_off(t - 1), piece_off(t));
          if (o < best - 1e-3 && length(b.at - a.at) >= 4.0 && length(d.at - b.at) >= 4.0) {
            best = o;
          } else {
            us[t] = was;
          }
        }
      }
    }
    std::vector<Mark> out;
    vias.assign(m + 1, std::nullopt);
    for (std::size_t i = 0; i <= m; ++i) {
      out.push_back(mark(i));
      if (i < m) vias[i] = via_between(us[i], us[i + 1]);
    }
    return out;
  };
  auto best_marks = [&](double sign, std::vector<std::optional<Via>>& vias) -> std::optional<std::vector<Mark>> {
    std::vector<double> place(m, 0.5);
    std::vector<Join> joins;
    std::optional<std::vector<Mark>> out = marks(sign, vias, place, &joins);
    if (!out || m < 3) return out;
    double off = side_off(*out, vias);
    const bool corners = std::any_of(joins.begin() + 1, joins.end(), [](const Join& j) { return j.corner; });
    if (m == n && out->size() == m + 1 && !corners) {
      std::vector<std::optional<Via>> free_vias;
      std::optional<std::vector<Mark>> got = free_marks(sign, joins, out->front(), out->back(), free_vias);
      if (got && side_off(*got, free_vias) < off) {
        vias = std::move(free_vias);
        return got;
      }
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t t = 1; t < m; ++t) {
        for (const double at : {0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9}) {
          if (at == place[t]) continue;
          std::vector<double> tried = place;
          tried[t] = at;
          std::vector<std::optional<Via>> tried_vias;
          std::optional<std::vector<Mark>> got = marks(sign, tried_vias, tried);
          if (!got || got->size() != out->size()) continue;
          // No more curves so short that whole units would turn their ends.
          if (short_curves(*got) > short_curves(*out)) continue;
          const double o = side_off(*got, tried_vias);
          if (o < off - 1e-3) {
            off = o;
            place = std::move(tried);
            out = std::move(got);
            vias = std::move(tried_vias);
          }
        }
      }
    }
    return out;
  };
  std::vector<std::optional<Via>> left_vias, right_vias;
  const auto left = best_marks(1.0, left_vias), right = best_marks(-1.0, right_vias);
  if (!left || !right) return std::nullopt;
  left_vias.resize(left->size());
  right_vias.resize(right->size());
  OutlinePath path;
  path.move_to(left->front().at);
  for (std::size_t k = 0; k + 1 < left->size(); ++k) {
    piece(path, (*left)[k].at, (*left)[k].out, (*left)[k + 1].at, (*left)[k + 1].in, left_vias[k]);
  }
  round_cap(path, c[l], end_dir, left->back().at, right->back().at, r[l]);
  for (std::size_t k = right->size() - 1; k > 0; --k) {
    std::optional<Via> back = right_vias[k - 1];
    if (back) std::reverse(back->begin(), back->end());
    piece(path, (*right)[k].at, (*right)[k].in * -1.0, (*right)[k - 1].at, (*right)[k - 1].out * -1.0, back);
  }
  round_cap(path, c[f], start_dir * -1.0, right->front().at, left->front().at, r[f]);
  path.close();
  return path;
}

namespace {

// Whole units keep the outline inside the one drawn: drawn this far out,
// it keeps about the ink's area.
constexpr double envelope_outset = 0.05;

// The discs of a chain in the frame of its chord: x along it from the first
// node, y across it (left positive), sampled along each line to find the
// disc that reaches the edge at a place, then that disc found exactly
// between its sampled neighbours.
struct EnvelopeDiscs {
  const DiscChain* ch = nullptr;
  Point o, u, v;
  std::vector<double> x, y, r;
  std::vector<std::size_t> line;  // the line each sample lies on
  std::vector<double> t;          // and where along it
  std::size_t first = 0, last = 0;  // the discs reaching farthest back and ahead
  Point world(Point p) const { return o + u * p.x + v * p.y; }

  // The disc at t along line k, in the frame.
  std::pair<Point, double> disc(std::size_t k, double at) const {
    const Point a = ch->c[k], b = ch->c[k + 1];
    const Point p = (k < ch->curves.size() ? point_at(ch->curves[k], at) : lerp(a, b, at)) - o;
    return {Point{dot(p, u), dot(p, v)}, ch->law[k].at(at) + envelope_outset};
  }

  // The disc that reaches the edge on side `sign` (1 left, -1 right) at
  // `px`, and the edge there.
  struct Touch {
    double y = 0.0;
    std::size_t i = 0;  // the nearest sample
    Point c;
    double r = 0.0;
  };
  Touch side(double px, double sign) const {
    double best = -std::numeric_limits<double>::infinity();
    std::size_t at = first;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double dx = px - x[i], q = r[i] * r[i] - dx * dx;
      if (q < -1e-9) continue;
      const double val = sign * y[i] + std::sqrt(std::fmax(q, 0.0));
      if (val > best) {
        best = val;
        at = i;
      }
    }
    Touch out{std::isfinite(best) ? sign * best : y[at], at, {x[at], y[at]}, r[at]};
    if (!std::isfinite(best)) return out;
    // Between the sampled neighbours on the same line, by golden sections.
    const std::size_t k = line[at];
    const double lo = at > 0 && line[at - 1] == k ? t[at - 1] : t[at];
    const double hi = at + 1 < x.size() && line[at + 1] == k ? t[at + 1] : t[at];
    if (!(hi > lo)) return out;
    auto reach = [&](double s) {
      const auto [c, rr] = disc(k, s);
      const double dx = px - c.x, q = rr * rr - dx * dx;
      return q < 0.0 ? -std::numeric_limits<double>::infinity() : sign * c.y + std::sqrt(q);
    };
    constexpr double g = 0.6180339887498949;
    double a = lo, b = hi, m1 = b - g * (b - a), m2 = a + g * (b - a);
    double f1 = reach(m1), f2 = reach(m2);
    for (int i = 0; i < 40; ++i) {
      if (f1 < f2) {
        a = m1;
        m1 = m2;
        f1 = f2;
        m2 = a + g * (b - a);
        f2 = reach(m2);
      } else {
        b = m2;
        m2 = m1;
        f2 = f1;
        m1 = b - g * (b - a);
        f1 = reach(m1);
      }
    }
    const double s = 0.5 * (a + b), f = reach(s);
    if (f > best) {
      const auto [c, rr] = disc(k, s);
      out = Touch{sign * f, at, c, rr};
    }
    return out;
  }
  // The side's direction at p on the circle about c, as the outline runs
  // (forwards on the left, backwards on the right).
  static Point heading(Point c, Point p) {
    const Point rho{p.x - c.x, p.y - c.y};
    const double l = length(rho);
    return l > 1e-12 ? Point{rho.y / l, -rho.x / l} : Point{1.0, 0.0};
  }
  double x0() const { return x[first] - r[first]; }
  double x1() const { return x[last] + r[last]; }
};

std::optional<EnvelopeDiscs> envelope_discs(const DiscChain& ch) {
  const std::size_t n = ch.c.size();
  if (n < 2 || ch.law.size() + 1 != n) return std::nullopt;
  EnvelopeDiscs e;
  e.ch = &ch;
  e.o = ch.c[0];
  const Point d = ch.c[n - 1] - ch.c[0];
  if (!(length(d) > 1e-9)) return std::nullopt;
  e.u = unit(d);
  e.v = perp(e.u);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const Point a = ch.c[k], b = ch.c[k + 1];
    // Backwards along the chord the edge would not be a function of x.
    if (!(dot(b - a, e.u) > 1e-9)) return std::nullopt;
    const double smallest = std::fmin(ch.r[k], ch.r[k + 1]);
    const double h = std::clamp(0.25 * smallest, 0.1, 2.0);
    const int steps = static_cast<int>(std::clamp(std::ceil(length(b - a) / h), 8.0, 2000.0));
    for (int i = k == 0 ? 0 : 1; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const auto [c, r] = e.disc(k, t);
      e.x.push_back(c.x);
      e.y.push_back(c.y);
      e.r.push_back(r);
      e.line.push_back(k);
      e.t.push_back(t);
    }
  }
  for (std::size_t i = 0; i < e.x.size(); ++i) {
    if (e.x[i] - e.r[i] < e.x[e.first] - e.r[e.first]) e.first = i;
    if (e.x[i] + e.r[i] > e.x[e.last] + e.r[e.last]) e.last = i;
  }
  return e;
}

// One node of a side: where it lies and the side's direction into and out
// of it, in the chord's frame.
struct Knot {
  double x = 0.0;
  Point at, in, out;
};

struct CubicFit {
  double hp = 0.0, hq = 0.0, off = 0.0;
};

// The farthest any of `from` lies from the polyline `line`.
double farthest_from(const std::vector<Point>& from, const std::vector<Point>& line) {
  double worst = 0.0;
  for (const Point& v : from) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j + 1 < line.size(); ++j) {
      const Point e = line[j + 1] - line[j];
      const double ee = dot(e, e);
      const double f = ee > 1e-18 ? std::clamp(dot(v - line[j], e) / ee, 0.0, 1.0) : 0.0;
      best = std::fmin(best, length(line[j] + e * f - v));
    }
    worst = std::fmax(worst, best);
  }
  return worst;
}

// The cubic from p leaving along dp to q arriving along dq whose handles
// take it nearest the points `via` in least squares (an arc's where no
// such handles are shorter than the chord), and how far it passes from them.
CubicFit fit_through(Point p, Point dp, Point q, Point dq, const std::vector<Point>& via) {
  const double chord = length(q - p);
  const double angle = std::acos(std::clamp(dot(dp, dq), -1.0, 1.0));
  CubicFit out;
  out.hp = out.hq =
      angle > 1e-6 ? chord * (2.0 / 3.0) * std::tan(angle / 4.0) / std::sin(angle / 2.0) : chord / 3.0;
  std::vector<double> ts;
  double run = 0.0;
  Point last = p;
  for (const Point& v : via) {
    run += length(v - last);
    ts.push_back(run);
    last = v;
  }
  run += length(q - last);
  for (double& t : ts) t = run > 1e-12 ? t / run : 0.5;
  for (int round = 0; round < 6; ++round) {
    double aa = 0.0, ab = 0.0, bb = 0.0, ar = 0.0, br = 0.0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
      const double t = ts[i], s = 1.0 - t;
      const Point ea = dp * (3.0 * s * s * t), eb = dq * (3.0 * s * t * t);
      const Point rr = via[i] - (p * (s * s * s + 3.0 * s * s * t) + q * (3.0 * s * t * t + t * t * t));
      aa += dot(ea, ea);
      ab += dot(ea, eb);
      bb += dot(eb, eb);
      ar += dot(ea, rr);
      br += dot(eb, rr);
    }
    const double det = -aa * bb + ab * ab;
    if (!(std::abs(det) > 1e-12)) break;
    const double hp = (-ar * bb + ab * br) / det, hq = (aa * br - ab * ar) / det;
    if (!(hp > 0.0 && hq > 0.0 && hp < 1.5 * chord && hq < 1.5 * chord)) break;
    out.hp = hp;
    out.hq = hq;
    const BezierSegment cu = BezierSegment::cubic(p, p + dp * hp, q - dq * hq, q);
    for (std::size_t i = 0; i < ts.size(); ++i) {
      const Point dd = point_at(cu, ts[i]) - via[i], d1 = derivative_at(cu, ts[i]);
      const double n1 = dot(d1, d1);
      if (n1 > 1e-12) ts[i] = std::clamp(ts[i] - dot(dd, d1) / n1, 0.0, 1.0);
    }
  }
  // A handle so short that whole units turn it would kink its node.
  const double shortest = std::fmin(3.0, chord / 3.0);
  out.hp = std::fmax(out.hp, shortest);
  out.hq = std::fmax(out.hq, shortest);
  const BezierSegment cu = BezierSegment::cubic(p, p + dp * out.hp, q - dq * out.hq, q);
  std::vector<Point> curve, points{p};
  for (int j = 0; j <= 48; ++j) curve.push_back(point_at(cu, j / 48.0));
  points.insert(points.end(), via.begin(), via.end());
  points.push_back(q);
  out.off = std::fmax(farthest_from(via, curve), farthest_from(curve, points));
  return out;
}

// One side of the union of a chain's discs (sign 1 the left, forwards;
// -1 the right, backwards), its nodes and the curves between them. Where
// two circles cross at less than 20°, the side takes the line touching
// both instead, with a smooth node halfway along it, as the discs' corners
// are drawn elsewhere: a corner that shallow reads as a kink.
class EnvelopeSide {
 public:
  EnvelopeSide(const EnvelopeDiscs& e, double sign) : e_(e), sign_(sign) {
    const double x0 = e.x0(), x1 = e.x1();
    Knot a{x0, {x0, e.y[e.first]}, {}, {}}, b{x1, {x1, e.y[e.last]}, {}, {}};
    a.in = a.out = Point{0.0, 1.0};
    b.in = b.out = Point{0.0, -1.0};
    // In x: every node as the left side meets it.
    knots_.push_back(a);
    std::vector<Knot> corners;
    constexpr int grid = 200;
    std::vector<EnvelopeDiscs::Touch> at;
    std::vector<double> xs;
    for (int i = 0; i <= grid; ++i) {
      const double x = x0 + (x1 - x0) * 0.5 * (1.0 - std::cos(pi() * i / grid));
      xs.push_back(x);
      at.push_back(e.side(x, sign));
    }
    for (int i = 0; i < grid; ++i) find_corners(xs[i], at[i], xs[i + 1], at[i + 1], 0, corners);
    // A node beside each node of the spine, where the edge changes from
    // one line's discs to the next line's: an even run then stays one
    // straight curve, which whole units do not bend.
    for (std::size_t j = 1; j + 1 < e.ch->c.size(); ++j) {
      const double x = dot(e.ch->c[j] - e.o, e.u);
      if (!(x > x0 && x < x1)) continue;
      const auto [p, h] = edge(x);
      Knot k{x, p, h, h};
      const auto at_corner = std::find_if(corners.begin(), corners.end(), [&](const Knot& c) { return c.x >= x; });
      // Only between long curves: short ones are left to the fit.
      const double room = 3.0 * min_piece;
      if (length(p - a.at) < room || length(b.at - p) < room) continue;
      if (at_corner != corners.end() && length(at_corner->at - p) < room) continue;
      if (at_corner != corners.begin() && length(std::prev(at_corner)->at - p) < room) continue;
      corners.insert(at_corner, k);
    }
    // Nodes closer than whole units can hold apart would fall on one another.
    for (const Knot& k : corners) {
      if (length(k.at - knots_.back().at) >= min_piece && length(b.at - k.at) >= min_piece && k.x < x1) {
        knots_.push_back(k);
      }
    }
    knots_.push_back(b);
    corners_ = knots_.size() - 1;
    for (std::size_t k = 0; k + 1 < knots_.size(); ++k) offs_.push_back(fit(k).off);
  }

  std::size_t pieces() const { return knots_.size() - 1; }
  std::size_t least_pieces() const { return corners_; }

  // Splits in two the curve farthest from the edge among those long enough
  // to split; with `forced`, the longest when none is. False when none was
  // split (none farther than `tolerance`, or none long enough).
  bool split_worst(double tolerance, bool forced) {
    std::optional<std::size_t> worst, longest;
    for (std::size_t k = 0; k + 1 < knots_.size(); ++k) {
      const double chord = length(knots_[k + 1].at - knots_[k].at);
      if (!longest || chord > length(knots_[*longest + 1].at - knots_[*longest].at)) longest = k;
      if (chord < 2.0 * min_piece || !(offs_[k] > tolerance)) continue;
      if (!worst || offs_[k] > offs_[*worst]) worst = k;
    }
    if (!worst && forced) worst = longest;
    if (!worst) return false;
    const std::size_t k = *worst;
    const std::vector<Point> via = via_of(knots_[k].x, knots_[k + 1].x);
    // Halfway along the edge between its nodes.
    std::vector<Point> pts = via;
    pts.push_back(knots_[k + 1].at);
    std::vector<double> run{0.0};
    Point last = knots_[k].at;
    for (const Point& p : pts) {
      run.push_back(run.back() + length(p - last));
      last = p;
    }
    double x = 0.5 * (knots_[k].x + knots_[k + 1].x);
    for (std::size_t i = 1; i < run.size(); ++i) {
      if (run[i] >= 0.5 * run.back()) {
        const double xa = i == 1 ? knots_[k].x : pts[i - 2].x, xb = pts[i - 1].x;
        const double f = run[i] > run[i - 1] ? (0.5 * run.back() - run[i - 1]) / (run[i] - run[i - 1]) : 0.5;
        x = xa + (xb - xa) * f;
        break;
      }
    }
    if (!(x > knots_[k].x && x < knots_[k + 1].x)) x = 0.5 * (knots_[k].x + knots_[k + 1].x);
    const auto [p, h] = edge(x);
    knots_.insert(knots_.begin() + static_cast<std::ptrdiff_t>(k) + 1, Knot{x, p, h, h});
    offs_[k] = fit(k).off;
    offs_.insert(offs_.begin() + static_cast<std::ptrdiff_t>(k) + 1, fit(k + 1).off);
    return true;
  }

  // The side's curves as the outline runs, appended to `path`.
  void draw(OutlinePath& path) const {
    if (sign_ > 0) {
      for (std::size_t k = 0; k + 1 < knots_.size(); ++k) {
        const CubicFit f = fit(k);
        const Knot &a = knots_[k], &b = knots_[k + 1];
        path.cubic_to(e_.world(a.at + a.out * f.hp), e_.world(b.at - b.in * f.hq), e_.world(b.at));
      }
      return;
    }
    for (std::size_t k = knots_.size() - 1; k > 0; --k) {
      const CubicFit f = fit(k - 1);
      const Knot &a = knots_[k], &b = knots_[k - 1];
      path.cubic_to(e_.world(a.at + a.out * f.hp), e_.world(b.at - b.in * f.hq), e_.world(b.at));
    }
  }

 private:
  static constexpr double pi() { return 3.14159265358979323846; }
  static constexpr double min_piece = 4.0;

  // A line touching two discs over a shallow corner between them.
  struct Bridge {
    Point from, to;
  };

  // The side's point at x and its direction there, the bridges included.
  std::pair<Point, Point> edge(double x) const {
    const EnvelopeDiscs::Touch touch = e_.side(x, sign_);
    Point p{x, touch.y};
    Point h = EnvelopeDiscs::heading(touch.c, p);
    for (const Bridge& b : bridges_) {
      if (!(x > b.from.x && x < b.to.x)) continue;
      const double y_line = b.from.y + (b.to.y - b.from.y) * (x - b.from.x) / (b.to.x - b.from.x);
      if (sign_ * (y_line - p.y) > 0.0) {
        p.y = y_line;
        h = unit(sign_ > 0 ? b.to - b.from : b.from - b.to);
      }
    }
    return {p, h};
  }

  // Points of the edge strictly between x0 and x1, closer near both.
  std::vector<Point> via_of(double x0, double x1) const {
    std::vector<Point> out;
    constexpr int count = 24;
    for (int j = 1; j < count; ++j) {
      const double x = x0 + (x1 - x0) * 0.5 * (1.0 - std::cos(pi() * j / count));
      out.push_back(edge(x).first);
    }
    return out;
  }

  // The curve between knots k and k + 1, as the outline runs it.
  CubicFit fit(std::size_t k) const {
    const Knot &a = knots_[k], &b = knots_[k + 1];
    std::vector<Point> via = via_of(a.x, b.x);
    if (sign_ > 0) return fit_through(a.at, a.out, b.at, b.in, via);
    std::reverse(via.begin(), via.end());
    return fit_through(b.at, b.out, a.at, a.in, via);
  }

  // Corners of the edge between x0 (reached by disc t0) and x1 (by t1):
  // where two circles of discs far apart along the chain cross on the edge.
  void find_corners(double x0, const EnvelopeDiscs::Touch& t0, double x1, const EnvelopeDiscs::Touch& t1, int depth,
                    std::vector<Knot>& out) {
    auto apart = [](std::size_t a, std::size_t b) { return (a > b ? a - b : b - a) > 2; };
    if (!apart(t0.i, t1.i)) return;
    const Point ca = t0.c, cb = t1.c;
    const double ra = t0.r, rb = t1.r;
    const Point d = cb - ca;
    const double dl = length(d);
    if (dl > 1e-12) {
      const double along = (dl * dl + ra * ra - rb * rb) / (2.0 * dl), h2 = ra * ra - along * along;
      if (h2 > 0.0) {
        const Point uu = d * (1.0 / dl), nn = perp(uu);
        Point p = ca + uu * along + nn * std::sqrt(h2), q = ca + uu * along - nn * std::sqrt(h2);
        if (sign_ * q.y > sign_ * p.y) std::swap(p, q);
        const double scale = 1.0 + std::fmax(ra, rb);
        if (p.x >= x0 - 1e-9 * scale && p.x <= x1 + 1e-9 * scale) {
          const double y = e_.side(p.x, sign_).y;
          if (sign_ * (y - p.y) < 1e-6 * scale) {
            corner_at(ca, ra, cb, rb, p, out);
            return;
          }
        }
      }
    }
    if (depth >= 40 || !(x1 - x0 > 1e-9)) return;
    const double xm = 0.5 * (x0 + x1);
    const EnvelopeDiscs::Touch tm = e_.side(xm, sign_);
    find_corners(x0, t0, xm, tm, depth + 1, out);
    find_corners(xm, tm, x1, t1, depth + 1, out);
  }

  // The node where circles a (before) and b cross at p on the edge.
  void corner_at(Point ca, double ra, Point cb, double rb, Point p, std::vector<Knot>& out) {
    const Point va = p - ca, vb = p - cb;
    const double turn = std::acos(std::clamp(dot(va, vb) / (length(va) * length(vb)), -1.0, 1.0));
    constexpr double one_degree = 0.017453292519943295, twenty_degrees = 0.3490658503988659,
                     thirty_five_degrees = 0.6108652381980153;
    if (!(turn > one_degree)) return;
    // The line touching both on this side.
    const Point d = cb - ca;
    const double dl = length(d), sine = (ra - rb) / dl;
    const Point uu = d * (1.0 / dl), nn = perp(uu) * sign_;
    const Point nu = nn * std::sqrt(std::fmax(0.0, 1.0 - sine * sine)) + uu * sine;
    const Point from = ca + nu * ra, to = cb + nu * rb;
    // Under 20° the side takes that line; up to 35° too where the line
    // passes within half a unit of the corner, which whole units could
    // otherwise turn under 20°.
    const bool bridged = std::abs(sine) < 1.0 && to.x > from.x &&
                         (turn < twenty_degrees ||
                          (turn < thirty_five_degrees && std::abs(cross(unit(to - from), p - from)) <= 0.5));
    if (!bridged) {
      // The left side meets disc a first; the right side, running
      // backwards, disc b.
      const Point ha = EnvelopeDiscs::heading(ca, p), hb = EnvelopeDiscs::heading(cb, p);
      if (turn >= twenty_degrees) out.push_back(Knot{p.x, p, sign_ > 0 ? ha : hb, sign_ > 0 ? hb : ha});
      return;
    }
    bridges_.push_back({from, to});
    const Point mid = lerp(from, to, 0.5), h = unit(sign_ > 0 ? to - from : from - to);
    out.push_back(Knot{mid.x, mid, h, h});
  }

  const EnvelopeDiscs& e_;
  double sign_;
  std::vector<Knot> knots_;
  std::vector<Bridge> bridges_;
  std::size_t corners_ = 1;
  std::vector<double> offs_;
};

constexpr double envelope_tolerance = 0.25;

}  // namespace

int chain_envelope_pieces(const DiscChain& ch) {
  const std::optional<EnvelopeDiscs> e = envelope_discs(ch);
  if (!e) return 0;
  std::size_t most = 0;
  for (const double sign : {1.0, -1.0}) {
    EnvelopeSide side(*e, sign);
    while (side.pieces() < static_cast<std::size_t>(most_envelope_pieces) &&
           side.split_worst(envelope_tolerance, false)) {
    }
    most = std::max(most, side.pieces());
  }
  return static_cast<int>(most);
}

std::optional<OutlinePath> chain_envelope_path(const DiscChain& ch, int pieces) {
  const std::optional<EnvelopeDiscs> e = envelope_discs(ch);
  if (!e) return std::nullopt;
  EnvelopeSide left(*e, 1.0), right(*e, -1.0);
  const std::size_t want = static_cast<std::size_t>(std::max(pieces, 1));
  // More corners here than any master was counted for: no outline with
  // the others' nodes.
  if (left.least_pieces() > want || right.least_pieces() > want) return std::nullopt;
  while (left.pieces() < want && left.split_worst(0.0, true)) {
  }
  while (right.pieces() < want && right.split_worst(0.0, true)) {
  }
  OutlinePath path;
  path.move_to(e->world({e->x0(), e->y[e->first]}));
  left.draw(path);
  right.draw(path);
  path.close();
  return path;
}

}  // namespace tv::expansion
