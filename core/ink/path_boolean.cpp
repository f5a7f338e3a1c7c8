#include "core/ink/path_boolean.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <span>

#include "core/geom/traced_flatten.h"

namespace tv {
namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;

constexpr double scale = clipper_scale;
// Intersections are found on the chords; their parameter is read back from
// the chord, so the chords must hug the curve.
constexpr double flatten_tolerance = 0.02;
// How far (in Clipper units) an intersection may lie from the chord it was
// cut from, after Clipper's rounding.
constexpr double on_chord_slack = 2.0;

struct Operand {
  TracedFlattening flat;
  std::uint32_t first_segment = 0;  // global number of its first segment
};

// Where a point of the flattened input lies: global segment and fractional
// index into its parameter list.
struct Origin {
  std::uint32_t segment = 0;
  double index = 0.0;
};

struct Record {
  cInt x = 0;
  cInt y = 0;
  Origin origin;
};

bool finite_and_in_range(const OutlinePath& path) {
  for (const PathElement& e : path.elements) {
    for (const Point& p : e.pts) {
      if (!clipper_accepts(p)) return false;
    }
  }
  return true;
}

// std::llround without the call, for the values Clipper accepts (far below
// 2^63): the truncation and the fraction it leaves are exact.
cInt rounded_to_int(double v) {
  cInt i = static_cast<cInt>(v);
  const double f = v - static_cast<double>(i);
  if (f >= 0.5) {
    ++i;
  } else if (f <= -0.5) {
    --i;
  }
  return i;
}

IntPoint to_int(Point p) { return {rounded_to_int(p.x * scale), rounded_to_int(p.y * scale)}; }
Point to_point(const IntPoint& p) {
  return {static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale};
}

class Rebuilder {
 public:
  Rebuilder(const Operand& a, const Operand& b) {
    for (const Operand* op : {&a, &b}) {
      for (std::size_t s = 0; s < op->flat.segments.size(); ++s) {
        segments_.push_back(&op->flat.segments[s]);
        params_.push_back(op->flat.params[s]);
      }
    }
  }

  void add_operand(const Operand& op, ClipperLib::Paths& out) {
    for (const TracedRing& ring : op.flat.rings) {
      const auto& pts = ring.points;
      const std::size_t n = pts.size();
      ClipperLib::Path poly;
      poly.reserve(n);
      for (std::size_t k = 0; k < n; ++k) {
        const IntPoint ip = to_int(pts[k].p);
        const std::uint32_t seg = op.first_segment + pts[k].segment;
        records_.push_back({ip.X, ip.Y, {seg, static_cast<double>(pts[k].index)}});
        // The previous point is also this segment's start.
        if (pts[k].index == 1) {
          const IntPoint prev = to_int(pts[(k + n - 1) % n].p);
          records_.push_back({prev.X, prev.Y, {seg, 0.0}});
        }
        if (poly.empty() || poly.back() != ip) poly.push_back(ip);
      }
      if (poly.size() > 1 && poly.back() == poly.front()) poly.pop_back();
      if (poly.size() >= 3) out.push_back(std::move(poly));
    }
  }

  // Files the input points' origins under the result's vertices, each
  // vertex's in the order the inputs gave them; no other point is asked for.
  void index(const ClipperLib::Paths& solution) {
    std::size_t vertices = 0;
    for (const ClipperLib::Path& poly : solution) vertices += poly.size();
    std::size_t size = 16;
    while (size < 2 * vertices) size *= 2;
    slots_.assign(size, empty_slot);
    keys_.clear();
    for (const ClipperLib::Path& poly : solution) {
      for (const IntPoint& p : poly) {
        std::uint32_t& slot = slots_[slot_of(p.X, p.Y)];
        if (slot == empty_slot) {
          slot = static_cast<std::uint32_t>(keys_.size());
          keys_.push_back(p);
        }
      }
    }
    first_.assign(keys_.size() + 1, 0);
    std::vector<std::uint32_t> keys(records_.size());
    for (std::size_t r = 0; r < records_.size(); ++r) {
      keys[r] = key_of(records_[r].x, records_[r].y);
      if (keys[r] != empty_slot) ++first_[keys[r] + 1];
    }
    for (std::size_t k = 0; k < keys_.size(); ++k) first_[k + 1] += first_[k];
    filed_.resize(first_.back());
    std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
    for (std::size_t r = 0; r < records_.size(); ++r) {
      if (keys[r] != empty_slot) filed_[next[keys[r]]++] = records_[r].origin;
    }
  }

  OutlinePath rebuild(const ClipperLib::Path& poly) const {
    const std::size_t n = poly.size();
    std::vector<std::span<const Origin>> origins(n);
    for (std::size_t i = 0; i < n; ++i) origins[i] = lookup(poly[i]);
    std::deque<std::vector<Origin>> crossings;  // the origins found for the vertices Clipper made
    find_intersections(poly, origins, crossings);

    // Label each edge i (vertex i to i + 1) with the source segment it runs
    // along, if any.
    struct Label {
      bool on_curve = false;
      std::uint32_t segment = 0;
      double from = 0.0;
      double to = 0.0;
    };
    std::vector<Label> labels(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto& oa = origins[i];
      const auto& ob = origins[(i + 1) % n];
      for (const Origin& a : oa) {
        bool found = false;
        for (const Origin& b : ob) {
          const double d = std::abs(a.index - b.index);
          if (a.segment == b.segment && d > 0.0 && d <= 2.0 + 1e-9) {
            labels[i] = {true, a.segment, a.index, b.index};
            found = true;
            break;
          }
        }
        if (found) break;
      }
    }
    auto continues = [&](std::size_t i) {  // edge i carries on the run of edge i − 1
      const Label& p = labels[(i + n - 1) % n];
      const Label& c = labels[i];
      if (!p.on_curve || !c.on_curve || p.segment != c.segment) return false;
      if (segments_[c.segment]->kind == SegmentKind::Line) return true;
      return std::abs(p.to - c.from) < 1e-9 && (p.to - p.from > 0) == (c.to - c.from > 0);
    };
    std::vector<bool> breaks(n);
    bool any_break = false;
    for (std::size_t i = 0; i < n; ++i) {
      breaks[i] = !continues(i);
      any_break = any_break || breaks[i];
    }
    if (!any_break) {  // one segment drawing the whole ring: cut it in two
      breaks[0] = true;
      breaks[n / 2] = true;
    }
    std::size_t first = 0;
    while (!breaks[first]) ++first;

    OutlinePath out;
    out.move_to(to_point(poly[first]));
    std::size_t i = first;
    do {
      std::size_t j = (i + 1) % n;
      while (!breaks[j]) j = (j + 1) % n;
      // The run of edges i … j − 1 ends at vertex j.
      const Label& head = labels[i];
      const Point end = to_point(poly[j]);
      const std::size_t last_edge = (j + n - 1) % n;
      const BezierSegment* src = head.on_curve ? segments_[head.segment] : nullptr;
      if (!src || src->kind == SegmentKind::Line) {
        // A straight run: every vertex on it is kept.
        for (std::size_t k = (i + 1) % n; k != j; k = (k + 1) % n) out.line_to(to_point(poly[k]));
        out.line_to(end);
      } else {
        const BezierSegment sub =
            subsegment(*src, param(head.segment, head.from), param(head.segment, labels[last_edge].to));
        if (sub.kind == SegmentKind::Quad) {
          out.quad_to(sub.pts[1], end);
        } else {
          out.cubic_to(sub.pts[1], sub.pts[2], end);
        }
      }
      i = j;
    } while (i != first);
    out.close();
    return out;
  }

 private:
  static constexpr std::uint32_t empty_slot = 0xffffffffu;

  // Where a point sits in the open table of the result's vertices: the
  // slot holding its key's number, or the empty slot it would take.
  std::size_t slot_of(cInt x, cInt y) const {
    const std::size_t mask = slots_.size() - 1;
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15u ^ static_cast<std::uint64_t>(y);
    h *= 0xbf58476d1ce4e5b9u;
    for (std::size_t i = static_cast<std::size_t>(h >> 32) & mask;; i = (i + 1) & mask) {
      const std::uint32_t k = slots_[i];
      if (k == empty_slot || (keys_[k].X == x && keys_[k].Y == y)) return i;
    }
  }
  std::uint32_t key_of(cInt x, cInt y) const { return slots_[slot_of(x, y)]; }

  std::span<const Origin> lookup(const IntPoint& p) const {
    const std::uint32_t k = key_of(p.X, p.Y);
    if (k == empty_slot) return {};
    return std::span<const Origin>(filed_).subspan(first_[k], first_[k + 1] - first_[k]);
  }

  Point scaled_point(std::uint32_t seg, std::size_t j) const {
    const std::span<const double> ts = params_[seg];
    const BezierSegment& s = *segments_[seg];
    const Point p = j == 0 ? s.start() : j + 1 == ts.size() ? s.end() : point_at(s, ts[j]);
    return p * scale;
  }

  double param(std::uint32_t seg, double index) const {
    const std::span<const double> ts = params_[seg];
    const double last = static_cast<double>(ts.size() - 1);
    const double k = std::clamp(index, 0.0, last);
    const auto j = static_cast<std::size_t>(std::min(std::floor(k), last - 1.0));
    const double f = k - static_cast<double>(j);
    return ts[j] + f * (ts[j + 1] - ts[j]);
  }

  // A vertex that no input point matches was made by Clipper where two edges
  // cross; it lies on a chord next to one of its neighbours' origins.
  void find_intersections(const ClipperLib::Path& poly, std::vector<std::span<const Origin>>& origins,
                          std::deque<std::vector<Origin>>& crossings) const {
    const std::size_t n = poly.size();
    for (int pass = 0; pass < 3; ++pass) {
      bool changed = false;
      for (std::size_t i = 0; i < n; ++i) {
        if (!origins[i].empty()) continue;
        const Point v{static_cast<double>(poly[i].X), static_cast<double>(poly[i].Y)};
        std::vector<Origin> found;
        for (std::size_t nb : {(i + n - 1) % n, (i + 1) % n}) {
          for (const Origin& o : origins[nb]) {
            const std::size_t last = params_[o.segment].size() - 1;
            const auto base = static_cast<std::size_t>(std::floor(o.index));
            for (std::size_t j = base == 0 ? 0 : base - 1; j <= base && j < last; ++j) {
              const Point p0 = scaled_point(o.segment, j);
              const Point d = scaled_point(o.segment, j + 1) - p0;
              const double len2 = dot(d, d);
              if (len2 <= 0.0) continue;
              const double u = dot(v - p0, d) / len2;
              if (u < -1e-6 || u > 1.0 + 1e-6) continue;
              if (std::abs(cross(v - p0, d)) / std::sqrt(len2) > on_chord_slack) continue;
              found.push_back({o.segment, static_cast<double>(j) + std::clamp(u, 0.0, 1.0)});
            }
          }
        }
        if (!found.empty()) {
          crossings.push_back(std::move(found));
          origins[i] = crossings.back();
          changed = true;
        }
      }
      if (!changed) break;
    }
  }

  std::vector<const BezierSegment*> segments_;
  std::vector<std::span<const double>> params_;
  std::vector<Record> records_;
  std::vector<std::uint32_t> slots_;  // open addressing over keys_
  std::vector<IntPoint> keys_;        // the result's distinct vertices
  std::vector<std::uint32_t> first_;  // where each key's origins begin in filed_
  std::vector<Origin> filed_;
};

}  // namespace

std::optional<std::vector<OutlinePath>> boolean_paths(const OutlinePath& a, const OutlinePath& b,
                                                      BoolOp op) {
  if (!finite_and_in_range(a) || !finite_and_in_range(b)) return std::nullopt;
  Operand oa{flatten_traced(a, flatten_tolerance), 0};
  Operand ob{flatten_traced(b, flatten_tolerance), 0};
  ob.first_segment = static_cast<std::uint32_t>(oa.flat.segments.size());
  Rebuilder rebuild(oa, ob);
  ClipperLib::Paths pa, pb, solution;
  rebuild.add_operand(oa, pa);
  rebuild.add_operand(ob, pb);
  try {
    ClipperLib::Clipper clipper;
    clipper.PreserveCollinear(true);
    clipper.AddPaths(pa, ClipperLib::ptSubject, true);
    clipper.AddPaths(pb, ClipperLib::ptClip, true);
    const auto type = op == BoolOp::Union ? ClipperLib::ctUnion : ClipperLib::ctDifference;
    if (!clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) {
      return std::nullopt;
    }
  } catch (...) {  // Clipper throws on geometry it cannot handle
    return std::nullopt;
  }
  rebuild.index(solution);
  std::vector<OutlinePath> out;
  out.reserve(solution.size());
  for (const ClipperLib::Path& poly : solution) {
    if (poly.size() >= 3) out.push_back(rebuild.rebuild(poly));
  }
  return out;
}

}  // namespace tv
