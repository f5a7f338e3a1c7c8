/*
 * Turns pen strokes and filled contours into exact ink regions, stored as intervals on evenly
 * spaced scan lines, and measures outlines against them. add_stroke breaks a stroke into convex
 * pieces in a Scene. scan intersects these with each line, once as they stand for rows and once
 * with x and y swapped for columns, and close_by may then fill narrow gaps. The distance and area
 * functions sample an outline into rings and compare it with that ink. Everything after scan
 * relies on each line's intervals being sorted and disjoint, which merge sets up, and on line i
 * lying at origin + i * h.
 */
#include "exact_sweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <span>

#include "core/geom/bezier.h"
#include "core/model/contour_path.h"

namespace tv::test {
namespace {

using std::numbers::pi;
constexpr double inf = std::numeric_limits<double>::infinity();

using Interval = std::pair<double, double>;
using Line = std::vector<Interval>;

// Keeps the points X with dot(m, X - at) <= 0.
struct Clip {
  Point m;
  Point at;
};

// The hull of two discs: exactly the sweep of a disc whose centre and radius
// move linearly from one to the other.
struct DiscHull {
  Point c0;
  double r0;
  Point c1;
  double r1;
  std::vector<Clip> clips;
};

// A convex polygon (the hull of two rectangles of one direction, which is
// likewise their linear sweep).
struct PolyHull {
  std::vector<Point> poly;
  std::vector<Clip> clips;
};

struct Scene {
  std::vector<DiscHull> discs;
  std::vector<PolyHull> polys;
  std::vector<std::vector<Point>> fill;  // rings filled together, non-zero
};

Point swap_xy(Point p) { return {p.y, p.x}; }

// Swapping x and y lets the row scanner read columns. Clips survive because m and at are swapped
// together, which leaves the dot product unchanged. Rings turn the other way round, but a non-zero
// fill does not depend on direction.
Scene transposed(const Scene& s) {
  Scene t = s;
  for (DiscHull& d : t.discs) {
    d.c0 = swap_xy(d.c0);
    d.c1 = swap_xy(d.c1);
    for (Clip& c : d.clips) c = {swap_xy(c.m), swap_xy(c.at)};
  }
  for (PolyHull& p : t.polys) {
    for (Point& q : p.poly) q = swap_xy(q);
    for (Clip& c : p.clips) c = {swap_xy(c.m), swap_xy(c.at)};
  }
  for (auto& ring : t.fill) {
    for (Point& q : ring) q = swap_xy(q);
  }
  return t;
}

// In place: the sweep merges millions of lines, and under the sanitizers
// every allocation costs as much as the merge itself.
void merge(Line& line) {
  std::sort(line.begin(), line.end());
  std::size_t kept = 0;
  for (const Interval& iv : line) {
    // Written as a negation so that empty intervals and any with a NaN end are both dropped.
    if (!(iv.second > iv.first)) continue;
    // Touching intervals join too: [0, 2] and [2, 5] become [0, 5]. Since kept never passes the
    // interval being read, writing into the same vector is harmless.
    if (kept > 0 && iv.first <= line[kept - 1].second) {
      line[kept - 1].second = std::max(line[kept - 1].second, iv.second);
    } else {
      line[kept++] = iv;
    }
  }
  line.resize(kept);
}

// Widens lo..hi to take in the polygon's crossings with the line at y. A polygon that misses the
// line leaves both as they were, so callers start from inf and -inf and can chain several shapes.
void convex_span(std::span<const Point> poly, double y, double& lo, double& hi) {
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point a = poly[i];
    const Point b = poly[(i + 1) % poly.size()];
    // Skips edges strictly on one side of the line; an end exactly on the line gives a product of
    // zero and counts as a crossing.
    if ((a.y - y) * (b.y - y) > 0.0) continue;
    // A level edge that gets this far lies on the line itself, so both ends count; the formula
    // below would divide by zero.
    if (a.y == b.y) {
      lo = std::min({lo, a.x, b.x});
      hi = std::max({hi, a.x, b.x});
    } else {
      const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  }
}

void apply_clips(const std::vector<Clip>& clips, double y, double& lo, double& hi) {
  for (const Clip& c : clips) {
    // With y fixed, the clip condition becomes m.x * x <= k. For m = {1, 0} and at = {5, 0}, k is
    // 5 and hi drops to at most 5. A negative m.x turns the inequality round and so bounds lo
    // instead.
    const double k = c.m.x * c.at.x - c.m.y * (y - c.at.y);
    // The cut is level with the scan line, so the line is kept or lost as a whole. Setting hi to
    // -inf makes the caller's hi > lo test fail.
    if (std::abs(c.m.x) < 1e-12) {
      if (c.m.y * (y - c.at.y) > 0.0) hi = -inf;
    } else if (c.m.x > 0.0) {
      hi = std::min(hi, k / c.m.x);
    } else {
      lo = std::max(lo, k / c.m.x);
    }
  }
}

void disc_span(Point c, double r, double y, double& lo, double& hi) {
  const double dy = y - c.y;
  if (std::abs(dy) > r) return;
  const double s = std::sqrt(r * r - dy * dy);
  lo = std::min(lo, c.x - s);
  hi = std::max(hi, c.x + s);
}

std::optional<Interval> span_of(const DiscHull& d, double y) {
  double lo = inf, hi = -inf;
  disc_span(d.c0, d.r0, y, lo, hi);
  disc_span(d.c1, d.r1, y, lo, hi);
  const Point v = d.c1 - d.c0;
  const double len = length(v);
  // When one disc contains the other there are no outer tangents and the larger disc is the whole
  // hull. The test also keeps 1.0 / len away from zero.
  if (len > std::abs(d.r1 - d.r0) + 1e-12) {
    const Point u = v * (1.0 / len);
    const Point n{-u.y, u.x};
    // k is the cosine of the angle between the centre line and the radius to a tangent point. For
    // r0 = 5, r1 = 2 and len = 5, k is 0.6 and q is 0.8, so np = 0.6u + 0.8n, and the same
    // direction gives the touching point on both discs.
    const double k = (d.r0 - d.r1) / len;
    const double q = std::sqrt(std::max(0.0, 1.0 - k * k));
    const Point np = u * k + n * q;
    const Point nm = u * k - n * q;
    // The corners go round the quadrilateral between the tangent points, as convex_span takes
    // neighbours in the list for edges. Together with the two discs it makes up the hull.
    const std::array<Point, 4> hull{d.c0 + np * d.r0, d.c1 + np * d.r1, d.c1 + nm * d.r1, d.c0 + nm * d.r0};
    convex_span(hull, y, lo, hi);
  }
  apply_clips(d.clips, y, lo, hi);
  if (!(hi > lo)) return std::nullopt;
  return Interval{lo, hi};
}

std::optional<Interval> span_of(const PolyHull& p, double y) {
  double lo = inf, hi = -inf;
  convex_span(p.poly, y, lo, hi);
  apply_clips(p.clips, y, lo, hi);
  if (!(hi > lo)) return std::nullopt;
  return Interval{lo, hi};
}

// With h = 0.25 and origin = 0.125, y = 1 gives 3.5, so the line at or above is 4 (at 1.125) and
// the one at or below is 3 (at 0.875).
long line_at_or_above(const ScanSet& s, double y) { return static_cast<long>(std::ceil((y - s.origin) / s.h)); }
long line_at_or_below(const ScanSet& s, double y) { return static_cast<long>(std::floor((y - s.origin) / s.h)); }
double line_pos(const ScanSet& s, long i) { return s.origin + static_cast<double>(i) * s.h; }

// Makes room for lines lo..hi.
void reserve_lines(ScanSet& s, long lo, long hi) {
  // An empty range leaves the set alone; otherwise the range only grows, and lines added to bridge
  // a gap start empty.
  if (hi < lo) return;
  if (s.lines.empty()) {
    s.first = lo;
    s.lines.resize(static_cast<std::size_t>(hi - lo + 1));
    return;
  }
  if (lo < s.first) {
    // New lines go in front, so first must move down with them or every existing line would change
    // its position.
    s.lines.insert(s.lines.begin(), static_cast<std::size_t>(s.first - lo), Line{});
    s.first = lo;
  }
  const long last = s.first + static_cast<long>(s.lines.size()) - 1;
  if (hi > last) s.lines.resize(s.lines.size() + static_cast<std::size_t>(hi - last));
}

// Line i must already have been reserved. The reference may dangle once reserve_lines grows the
// set again.
Line& line_ref(ScanSet& s, long i) { return s.lines[static_cast<std::size_t>(i - s.first)]; }

// The non-zero intervals of a line's crossings (position, winding step).
Line filled_between(std::vector<std::pair<double, int>>& xs) {
  std::sort(xs.begin(), xs.end());
  Line out;
  int wind = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // Crossings (1, +1), (3, +1), (5, -1), (9, -1) give windings 1, 2, 1, 0, hence [1, 3], [3, 5]
    // and [5, 9], which merge joins into [1, 9].
    wind += xs[i].second;
    if (wind != 0 && i + 1 < xs.size()) out.push_back({xs[i].first, xs[i + 1].first});
  }
  merge(out);
  // A path that runs out and back along itself (a pinch of no area) fills
  // nothing: its crossings, read from its two ways, differ only by
  // rounding, and leave no interval or gap wider than that.
  constexpr double none = 1e-9;
  std::size_t kept = 0;
  for (const Interval& iv : out) {
    if (!(iv.second - iv.first > none)) continue;
    if (kept > 0 && iv.first - out[kept - 1].second <= none) {
      // merge has left the intervals sorted and disjoint, so the later one also ends later and no
      // max is needed.
      out[kept - 1].second = iv.second;
    } else {
      out[kept++] = iv;
    }
  }
  out.resize(kept);
  return out;
}

// Non-zero intervals of a set of rings on the line at y.
Line fill_line(const std::vector<std::vector<Point>>& rings, double y) {
  std::vector<std::pair<double, int>> xs;
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point a = ring[i];
      const Point b = ring[(i + 1) % ring.size()];
      // Half-open in y, so a corner on the line counts once where the ring passes through it.
      // Edges from 0 to 1 and from 1 to 2 meet at y = 1, and only the second is counted there.
      // Level edges never pass, which also avoids a division by zero.
      if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
        xs.push_back({a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x), b.y > a.y ? 1 : -1});
      }
    }
  }
  return filled_between(xs);
}

ScanSet scan(const Scene& sc, double h) {
  ScanSet s;
  s.h = h;
  // Lines sit at odd multiples of h / 2. Rows and columns use the same rule, so a line's number
  // alone fixes its position.
  s.origin = h / 2.0;
  // The hulls of a dense stroke overlap line after line: merging the lines
  // they touched every few hulls keeps each line a few intervals long
  // instead of thousands (the union is the same whenever it is taken).
  long touched_lo = 0, touched_hi = 0;
  int hulls = 0;  // added since the last merge
  // Adds one convex shape that spans y0..y1 by asking `span` for its interval on each line in
  // between. A shape that falls between two lines adds nothing.
  auto add = [&](double y0, double y1, auto span) {
    const long a = line_at_or_above(s, y0), b = line_at_or_below(s, y1);
    if (b < a) return;
    reserve_lines(s, a, b);
    for (long i = a; i <= b; ++i) {
      if (auto iv = span(line_pos(s, i))) line_ref(s, i).push_back(*iv);
    }
    // The first hull after a merge restarts the range; later ones widen it. The range may take in
    // lines that no hull of this batch touched, but merging those again changes nothing.
    touched_lo = hulls == 0 ? a : std::min(touched_lo, a);
    touched_hi = hulls == 0 ? b : std::max(touched_hi, b);
    if (++hulls == 64) {
      for (long i = touched_lo; i <= touched_hi; ++i) merge(line_ref(s, i));
      hulls = 0;
    }
  };
  for (const DiscHull& d : sc.discs) {
    add(std::min(d.c0.y - d.r0, d.c1.y - d.r1), std::max(d.c0.y + d.r0, d.c1.y + d.r1),
        [&](double y) { return span_of(d, y); });
  }
  for (const PolyHull& p : sc.polys) {
    double y0 = inf, y1 = -inf;
    for (Point q : p.poly) {
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
    add(y0, y1, [&](double y) { return span_of(p, y); });
  }
  if (!sc.fill.empty()) {
    double y0 = inf, y1 = -inf;
    for (const auto& ring : sc.fill) {
      for (Point q : ring) {
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
      }
    }
    const long a = line_at_or_above(s, y0), b = line_at_or_below(s, y1);
    reserve_lines(s, a, b);
    for (long i = a; i <= b; ++i) {
      // The rings are resolved by winding number first and only then joined to the strokes, so a
      // hole in the fill cannot remove stroke ink.
      const Line l = fill_line(sc.fill, line_pos(s, i));
      line_ref(s, i).insert(line_ref(s, i).end(), l.begin(), l.end());
    }
  }
  // Handles the last batch of fewer than 64 hulls and the fill intervals; until here some lines
  // may be unsorted.
  for (Line& l : s.lines) merge(l);
  return s;
}

// Minkowski sum with a disc of radius r, line by line.
ScanSet dilate(const ScanSet& s, double r) {
  ScanSet out;
  out.h = s.h;
  out.origin = s.origin;
  if (s.lines.empty()) return out;
  // Only lines within r can be reached. For r = 1 and h = 0.25, k is 4: an interval grows by 1 on
  // its own line, by about 0.87 two lines away and by nothing four lines away, where it is copied
  // unchanged.
  const long k = static_cast<long>(std::floor(r / s.h));
  reserve_lines(out, s.first - k, s.first + static_cast<long>(s.lines.size()) - 1 + k);
  for (std::size_t li = 0; li < s.lines.size(); ++li) {
    const long i = s.first + static_cast<long>(li);
    for (const Interval& iv : s.lines[li]) {
      for (long j = i - k; j <= i + k; ++j) {
        const double dy = static_cast<double>(j - i) * s.h;
        // Rounding can make the difference slightly negative when r is a multiple of h; without
        // the max, sqrt would give NaN and merge would drop the interval.
        const double w = std::sqrt(std::max(0.0, r * r - dy * dy));
        line_ref(out, j).push_back({iv.first - w, iv.second + w});
      }
    }
  }
  for (Line& l : out.lines) merge(l);
  return out;
}

// The complement within [lo, hi] on lines a..b.
ScanSet complement(const ScanSet& s, double lo, double hi, long a, long b) {
  ScanSet out;
  out.h = s.h;
  out.origin = s.origin;
  reserve_lines(out, a, b);
  const long last = s.first + static_cast<long>(s.lines.size()) - 1;
  for (long i = a; i <= b; ++i) {
    // `from` is where the uncovered part begins. In [0, 10], the intervals [2, 4] and [6, 7] leave
    // [0, 2], [4, 6] and [7, 10]. This needs sorted, disjoint input, and a line outside s comes
    // out as the full [lo, hi].
    double from = lo;
    Line& o = line_ref(out, i);
    if (i >= s.first && i <= last) {
      for (const Interval& iv : s.lines[static_cast<std::size_t>(i - s.first)]) {
        if (iv.first > from) o.push_back({from, std::min(iv.first, hi)});
        from = std::max(from, iv.second);
      }
    }
    if (hi > from) o.push_back({from, hi});
  }
  return out;
}

// Grown by r, then shrunk by r: gaps and notches narrower than 2r fill up.
ScanSet close_by(const ScanSet& s, double r) {
  // Shrinking is done by growing the complement: what the outside, dilated by r, does not reach is
  // the shrunk region.
  if (s.lines.empty()) return s;
  const ScanSet grown = dilate(s, r);
  double lo = inf, hi = -inf;
  for (const Line& l : grown.lines) {
    if (l.empty()) continue;
    lo = std::min(lo, l.front().first);
    hi = std::max(hi, l.back().second);
  }
  if (!(hi > lo)) return s;
  // The complement needs a border wider than r on all sides. Otherwise the outside would not reach
  // back over the rim that the first dilation added, and the result would stay too large there.
  const long k = static_cast<long>(std::ceil(r / s.h)) + 2;
  const long a = grown.first - k, b = grown.first + static_cast<long>(grown.lines.size()) - 1 + k;
  const double margin = r + 2.0;
  const ScanSet outside = dilate(complement(grown, lo - margin, hi + margin, a, b), r);
  // Only lines a..b are read back, although the dilated outside runs beyond them. The result
  // therefore starts at a, with empty lines around the ink.
  ScanSet out = complement(outside, lo - margin, hi + margin, a, b);
  return out;
}

// The control polygon is never shorter than its curve, so dividing this length by the spacing
// gives enough steps without measuring the curve itself.
double control_length(const BezierSegment& s) {
  double len = 0.0;
  for (std::size_t i = 0; i < s.order(); ++i) len += length(s.pts[i + 1] - s.pts[i]);
  return len;
}

// The segment at `spacing` or finer, without its end point.
void sample_segment(const BezierSegment& s, double spacing, std::vector<Point>& out) {
  // At least two samples per segment. A control length of 3 at spacing 0.5 gives six, at
  // parameters 0, 1/6 and so on up to 5/6.
  const int n = std::max(2, static_cast<int>(std::ceil(control_length(s) / spacing)));
  for (int i = 0; i < n; ++i) out.push_back(point_at(s, static_cast<double>(i) / n));
}

// Closed rings of closed contours, sampled at `spacing`.
std::vector<std::vector<Point>> rings_of(const std::vector<Contour>& contours, double spacing) {
  std::vector<std::vector<Point>> rings;
  for (const Contour& c : contours) {
    std::vector<Point> ring;
    // Each segment omits its end because the next one starts there. The ring is not closed by a
    // repeated point; its users wrap from the last point to the first.
    for (const ContourSegment& seg : contour_segments(c)) sample_segment(seg.curve, spacing, ring);
    if (ring.size() >= 2) rings.push_back(std::move(ring));
  }
  return rings;
}

struct SpinePoint {
  Point p;
  double arc = 0.0;    // along the stroke from its first node
  double param = 1.0;  // width parameter
  double end_gap[2] = {inf, inf};  // arc distance to the start, to the end
};

// A rectangle centred on c, `width` long in the direction of the brush angle and `edge` thick
// across it, with the thickness held to at least 1. Angle 0, width 10 and edge 2 give corners at
// (-5, -1), (5, -1), (5, 1) and (-5, 1) from c.
std::vector<Point> broad_nib(const Brush& b, Point c, double width) {
  const double a = b.angle * pi / 180.0;
  const Point hv = Point{std::cos(a), std::sin(a)} * (width / 2.0);
  const Point mv = Point{-std::sin(a), std::cos(a)} * (std::max(b.edge, 1.0) / 2.0);
  return {c - hv - mv, c + hv - mv, c + hv + mv, c - hv + mv};
}

// Monotone chain: after sorting, one pass builds one side of the hull and a backward pass the
// other. Popping on a cross product of zero also removes duplicates and points along an edge.
std::vector<Point> hull_of(std::vector<Point> pts) {
  std::sort(pts.begin(), pts.end(), [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  if (pts.size() < 3) return pts;
  std::vector<Point> h(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 1] - h[k - 2], pts[i] - h[k - 2]) <= 0.0) --k;
    h[k++] = pts[i];
  }
  // The limit t keeps the second pass from popping points that belong to the first chain.
  for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 1] - h[k - 2], pts[i] - h[k - 2]) <= 0.0) --k;
    h[k++] = pts[i];
  }
  // The backward pass ends on the starting point again, so the last entry is dropped.
  h.resize(k - 1);
  return h;
}

double param_of(const Node& n) { return n.w.value_or(1.0); }

// Samples the stroke into a spine of points with arc length and width, lengthens the spine at cut
// ends, and joins each pair of neighbours into one convex piece. A finer spacing gives more pieces
// and follows curves more closely.
void add_stroke(const Contour& stroke, const Brush& brush, Scene& scene, double spacing = 0.5) {
  std::vector<SpinePoint> spine;
  const std::vector<ContourSegment> segs = contour_segments(stroke);
  for (std::size_t si = 0; si < segs.size(); ++si) {
    std::vector<Point> pts;
    sample_segment(segs[si].curve, spacing, pts);
    // sample_segment leaves out the end point, and without it the stroke would stop short.
    pts.push_back(segs[si].curve.end());
    std::vector<double> arc(pts.size(), 0.0);
    for (std::size_t k = 1; k < pts.size(); ++k) arc[k] = arc[k - 1] + length(pts[k] - pts[k - 1]);
    const double w0 = param_of(stroke.nodes[segs[si].start]);
    const double w1 = param_of(stroke.nodes[segs[si].end]);
    const double base = spine.empty() ? 0.0 : spine.back().arc;
    // Later segments skip their first point, as it is already on the spine as the end of the
    // previous one.
    for (std::size_t k = spine.empty() ? 0 : 1; k < pts.size(); ++k) {
      // The width parameter follows arc length within the segment: from 0.2 to 0.8, a quarter of
      // the way along gives 0.35. A segment of almost no length falls back on the sample index to
      // avoid dividing by zero.
      const double f = arc.back() > 1e-9 ? arc[k] / arc.back() : static_cast<double>(k) / (pts.size() - 1);
      spine.push_back({pts[k], base + arc[k], w0 + (w1 - w0) * f, {inf, inf}});
    }
  }
  // A stroke without segments becomes a single dot at its first on-curve node.
  if (segs.empty()) {
    for (const Node& n : stroke.nodes) {
      if (n.kind != NodeKind::Off) {
        spine.push_back({{n.x, n.y}, 0.0, param_of(n), {inf, inf}});
        break;
      }
    }
  }
  if (spine.empty()) return;
  const double total = spine.back().arc;
  // The gaps are fixed before any cut end lengthens the spine, so they measure the real stroke.
  for (SpinePoint& s : spine) {
    s.end_gap[0] = s.arc;
    s.end_gap[1] = total - s.arc;
  }
  auto width_at = [&](const SpinePoint& s) {
    double w = nib_width(brush, s.param);
    if (brush.taper > 0.0 && total > 0.0) {
      // The width shrinks with the distance to the nearer end. With a taper of 20, a point 5 away
      // gets a quarter of its width; the factor stays at 0.08 or more and the width at 1 or more.
      const double f = std::clamp(std::min(s.arc, total - s.arc) / brush.taper, 0.08, 1.0);
      w = std::max(w * f, 1.0);
    }
    return w;
  };
  // Runs parallel to spine, so each insertion into one needs a matching insertion into the other.
  std::vector<double> widths;
  for (const SpinePoint& s : spine) widths.push_back(width_at(s));

  // Cut ends: the spine goes on straight past the end far enough for the
  // whole nib to cross the cut line, and what lies beyond it near the end is
  // cut away.
  struct Cut {
    Clip clip;
    double zone;
  };
  std::optional<Cut> cuts[2];
  std::vector<std::size_t> on;
  for (std::size_t i = 0; i < stroke.nodes.size(); ++i) {
    if (stroke.nodes[i].kind != NodeKind::Off) on.push_back(i);
  }
  if (!segs.empty() && on.size() >= 2) {
    for (int end = 0; end < 2; ++end) {
      const std::size_t ei = end == 1 ? on.back() : on.front();
      const Node& e = stroke.nodes[ei];
      if (!e.cap) continue;
      const Point ep{e.x, e.y};
      std::optional<Point> from;
      for (std::size_t step = 1; step < stroke.nodes.size(); ++step) {
        // Stops before the index leaves the node list; going backwards, the unsigned subtraction
        // would wrap round.
        if (end == 1 ? step > ei : ei + step >= stroke.nodes.size()) break;
        const Node& q = stroke.nodes[end == 1 ? ei - step : ei + step];
        // Nodes lying on the end itself give no direction, so the search goes on to the first
        // distinct one. Off-curve nodes count, as they set the tangent at the end.
        if (length(ep - Point{q.x, q.y}) >= 1e-9) {
          from = Point{q.x, q.y};
          break;
        }
      }
      if (!from) continue;
      const Point u = (ep - *from) * (1.0 / length(ep - *from));
      const double theta = *e.cap * pi / 180.0;
      const double s = std::sin(theta), c = std::cos(theta);
      // Of the two unit normals to the cut line, takes the one pointing out of the stroke, so that
      // the clip removes the far side.
      const Point m = s * u.x > c * u.y ? Point{s, -c} : Point{-s, c};
      const double k = dot(m, u);
      // k is the sine of the angle between stroke and cut. Below about 10 degrees the extension,
      // which grows with 1 / k, would become very long, so the end stays uncut.
      if (k < 0.17) continue;
      const double w = end == 1 ? widths.back() : widths.front();
      const double reach = brush.nib == Nib::Round ? w / 2.0 : std::hypot(w / 2.0, std::max(brush.edge, 1.0) / 2.0);
      // A nib centred d past the end lies d * k beyond the cut line, so it is clear of it once d
      // reaches reach / k; the rest is margin. For a reach of 5 and k = 0.5 this gives 17.
      const double ext = reach * (1.0 + 1.0 / k) + 2.0;
      // The zone limits the clip to pieces near this end. A stroke that loops back across the cut
      // line farther along keeps its ink there.
      cuts[end] = Cut{{m, ep}, reach * (1.0 + 1.0 / k) + 2.0};
      const int n = static_cast<int>(std::ceil(ext / spacing));
      const SpinePoint& tip = end == 1 ? spine.back() : spine.front();
      std::vector<SpinePoint> more;
      // Starts at 1 because the end point is already on the spine. The copies keep the tip's gap
      // to the other end, while a gap of zero puts them inside this cut's zone.
      for (int i = 1; i <= n; ++i) {
        SpinePoint sp = tip;
        sp.p = ep + u * (ext * i / n);
        sp.end_gap[end] = 0.0;
        more.push_back(sp);
      }
      if (end == 1) {
        spine.insert(spine.end(), more.begin(), more.end());
        widths.insert(widths.end(), more.size(), w);
      } else {
        // `more` runs outward from the end, so it goes in reversed at the front to keep the spine
        // in travel order.
        spine.insert(spine.begin(), more.rbegin(), more.rend());
        widths.insert(widths.begin(), more.size(), w);
      }
    }
  }
  auto clips_for = [&](std::size_t a, std::size_t b) {
    std::vector<Clip> out;
    for (int end = 0; end < 2; ++end) {
      if (!cuts[end]) continue;
      if (std::min(spine[a].end_gap[end], spine[b].end_gap[end]) <= cuts[end]->zone) out.push_back(cuts[end]->clip);
    }
    return out;
  };
  const std::size_t count = spine.size();
  // The max lets a spine of one point through once, with a and b both 0, so that a dot still
  // yields a piece.
  for (std::size_t k = 0; k + 1 < std::max<std::size_t>(count, 2); ++k) {
    const std::size_t a = k, b = std::min(k + 1, count - 1);
    if (brush.nib == Nib::Round) {
      scene.discs.push_back({spine[a].p, widths[a] / 2.0, spine[b].p, widths[b] / 2.0, clips_for(a, b)});
    } else {
      std::vector<Point> both = broad_nib(brush, spine[a].p, widths[a]);
      const std::vector<Point> next = broad_nib(brush, spine[b].p, widths[b]);
      both.insert(both.end(), next.begin(), next.end());
      scene.polys.push_back({hull_of(std::move(both)), clips_for(a, b)});
    }
  }
}

// Rows place steep edges well but step over level ones, and columns do the reverse. Keeping both
// gives border_of points along every direction of edge.
ExactInk ink_of(const Scene& scene, double h, double melt_radius) {
  ExactInk ink;
  ink.rows = scan(scene, h);
  ink.cols = scan(transposed(scene), h);
  if (melt_radius > 0.0) {
    ink.rows = close_by(ink.rows, melt_radius);
    ink.cols = close_by(ink.cols, melt_radius);
  }
  return ink;
}

// Nearest-point queries on a bucket grid.
class PointGrid {
 public:
  explicit PointGrid(const std::vector<Point>& pts, double cell = 4.0) : pts_(pts), cell_(cell) {
    if (pts.empty()) return;
    x0_ = y0_ = inf;
    double x1 = -inf, y1 = -inf;
    for (Point p : pts) {
      x0_ = std::min(x0_, p.x);
      y0_ = std::min(y0_, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    // The extra cell makes room for the points at the largest x and y.
    nx_ = static_cast<long>((x1 - x0_) / cell_) + 1;
    ny_ = static_cast<long>((y1 - y0_) / cell_) + 1;
    buckets_.resize(static_cast<std::size_t>(nx_ * ny_));
    for (std::size_t i = 0; i < pts.size(); ++i) buckets_[index(cx(pts[i].x), cy(pts[i].y))].push_back(i);
  }

  double nearest(Point p) const {
    if (pts_.empty()) return inf;
    const long px = cx(p.x), py = cy(p.y);
    double best = inf;
    // Searches square rings of cells outward. With cells of 4, ring 3 is skipped once best is
    // below 8, because two whole cells lie between it and the query.
    for (long ring = 0;; ++ring) {
      // Every point outside this ring is farther than (ring) cells.
      if (best < static_cast<double>(ring - 1) * cell_) break;
      // The start cell is at most one step outside the grid, so by this ring every bucket has been
      // visited.
      if (ring > nx_ + ny_ + 2) break;
      for (long j = py - ring; j <= py + ring; ++j) {
        for (long i = px - ring; i <= px + ring; ++i) {
          // Only the rim of the square is new; its inner cells were read in earlier rounds.
          if (std::max(std::abs(i - px), std::abs(j - py)) != ring) continue;
          if (i < 0 || j < 0 || i >= nx_ || j >= ny_) continue;
          for (std::size_t k : buckets_[index(i, j)]) best = std::min(best, length(pts_[k] - p));
        }
      }
    }
    return best;
  }

 private:
  // Far queries are clamped to the cell just outside the grid, so the ring search need not cross
  // the empty space. The stopping bound still holds, as the true distance is only larger.
  long cx(double x) const { return std::clamp(static_cast<long>(std::floor((x - x0_) / cell_)), -1L, nx_); }
  long cy(double y) const { return std::clamp(static_cast<long>(std::floor((y - y0_) / cell_)), -1L, ny_); }
  std::size_t index(long i, long j) const {
    return static_cast<std::size_t>(std::clamp(j, 0L, ny_ - 1) * nx_ + std::clamp(i, 0L, nx_ - 1));
  }

  // Held by reference, so the vector must outlive the grid and stay unchanged.
  const std::vector<Point>& pts_;
  double cell_;
  double x0_ = 0.0, y0_ = 0.0;
  long nx_ = 0, ny_ = 0;
  std::vector<std::vector<std::size_t>> buckets_;
};

double line_length(const Line& l) {
  double s = 0.0;
  for (const Interval& iv : l) s += iv.second - iv.first;
  return s;
}

double overlap(const Line& a, const Line& b) {
  double s = 0.0;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const double lo = std::max(a[i].first, b[j].first), hi = std::min(a[i].second, b[j].second);
    if (hi > lo) s += hi - lo;
    // Steps past whichever interval ends first, since it cannot meet anything later in the other
    // line. [0, 4], [6, 9] against [3, 7] gives 1 + 1 = 2.
    if (a[i].second < b[j].second) {
      ++i;
    } else {
      ++j;
    }
  }
  return s;
}

}  // namespace

bool ExactInk::empty() const {
  for (const Line& l : rows.lines) {
    if (!l.empty()) return false;
  }
  return true;
}

// Maps a width parameter, clamped to 0..1, to a nib width. With min 2, max 10 and gamma 2, a
// parameter of 0.5 gives 2 + 8 * 0.25 = 4. The result is never below 1.
double nib_width(const Brush& b, double w) {
  const double c = std::clamp(w, 0.0, 1.0);
  const double g = std::max(b.gamma, 0.1);
  return std::max(b.min + (b.max - b.min) * std::pow(c, g), 1.0);
}

ExactInk exact_stroke_ink(const Contour& stroke, const Brush& brush, double h) {
  Scene scene;
  add_stroke(stroke, brush, scene);
  return ink_of(scene, h, 0.0);
}

OutlinePath exact_stroke_pieces(const Contour& stroke, const Brush& brush, double spacing) {
  Scene scene;
  add_stroke(stroke, brush, scene, spacing);
  OutlinePath out;
  auto add = [&](const std::vector<Point>& poly) {
    if (poly.size() < 3) return;
    out.move_to(poly[0]);
    for (std::size_t i = 1; i < poly.size(); ++i) out.line_to(poly[i]);
    out.close();
  };
  constexpr int sides = 64;
  // A polygon with corners on the circle lies inside it, and one with sides touching it lies
  // outside. The mean radius splits the error, leaving corners about 0.06% out and side middles as
  // much in.
  const double mean = (1.0 + 1.0 / std::cos(pi / sides)) / 2.0;
  for (const DiscHull& d : scene.discs) {
    std::vector<Point> pts;
    for (int i = 0; i < sides; ++i) {
      const Point u{std::cos(2 * pi * i / sides), std::sin(2 * pi * i / sides)};
      pts.push_back(d.c0 + u * (d.r0 * mean));
      pts.push_back(d.c1 + u * (d.r1 * mean));
    }
    add(hull_of(std::move(pts)));
  }
  for (const PolyHull& p : scene.polys) add(p.poly);
  return out;
}

ExactInk exact_layer_ink(const Layer& layer, double h) {
  Scene scene;
  std::vector<Contour> closed;
  for (const Contour& c : layer.contours) {
    if (c.closed) {
      // Closed contours are collected and filled together, so one of opposite direction can cut a
      // hole in another.
      closed.push_back(c);
    } else if (layer.ink) {
      // A contour's own brush takes precedence over the layer's, but open contours are drawn only
      // when the layer has a brush.
      add_stroke(c, c.ink ? *c.ink : *layer.ink, scene);
    }
  }
  scene.fill = rings_of(closed, 0.25);
  double melt = 0.0;
  // The radius is half of melt times the largest nib width, and at least 1: melt 0.3 with max 20
  // gives 3. No positive melt means no closing.
  if (layer.ink && layer.ink->melt > 0.0) melt = std::max(layer.ink->melt * layer.ink->max * 0.5, 1.0);
  return ink_of(scene, h, melt);
}

namespace {

// The ends of a scan set's intervals: points on the boundary of its region.
void add_border(const ScanSet& s, bool rows, std::vector<Point>& out) {
  for (std::size_t i = 0; i < s.lines.size(); ++i) {
    const double at = line_pos(s, s.first + static_cast<long>(i));
    for (const Interval& iv : s.lines[i]) {
      out.push_back(rows ? Point{iv.first, at} : Point{at, iv.first});
      out.push_back(rows ? Point{iv.second, at} : Point{at, iv.second});
    }
  }
}

std::vector<Point> border_of(const ExactInk& ink) {
  std::vector<Point> out;
  add_border(ink.rows, true, out);
  add_border(ink.cols, false, out);
  return out;
}

// The intervals that the rings fill (non-zero rule) on every line of
// `like` they cross, by line number, as fill_line gives them line by line
// (read across the columns when `rows` is false). Each edge gives its
// crossings to the lines it spans, so that dense rings stay cheap.
std::map<long, Line> fill_lines(const std::vector<std::vector<Point>>& rings, const ScanSet& like, bool rows) {
  std::map<long, std::vector<std::pair<double, int>>> crossings;
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      Point a = ring[i], b = ring[(i + 1) % ring.size()];
      if (!rows) {
        a = swap_xy(a);
        b = swap_xy(b);
      }
      // A level edge has no crossing under the half-open rule below.
      if (a.y == b.y) continue;
      // This range includes lines exactly at both ends of the edge; the test inside drops the
      // upper one, so shared corners count just as in fill_line.
      for (long k = line_at_or_above(like, std::min(a.y, b.y)); k <= line_at_or_below(like, std::max(a.y, b.y)); ++k) {
        const double y = line_pos(like, k);
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
          crossings[k].push_back({a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x), b.y > a.y ? 1 : -1});
        }
      }
    }
  }
  std::map<long, Line> out;
  for (auto& [k, xs] : crossings) out.emplace(k, filled_between(xs));
  return out;
}

// The ends of the intervals that the rings fill on the lines of `like`,
// transposed when `rows` is false.
void add_fill_border(const std::vector<std::vector<Point>>& rings, const ScanSet& like, bool rows,
                     std::vector<Point>& out) {
  for (const auto& [k, line] : fill_lines(rings, like, rows)) {
    const double at = line_pos(like, k);
    for (const Interval& iv : line) {
      out.push_back(rows ? Point{iv.first, at} : Point{at, iv.first});
      out.push_back(rows ? Point{iv.second, at} : Point{at, iv.second});
    }
  }
}

double hausdorff_of_points(const std::vector<Point>& edge, const std::vector<Point>& border, Point* where) {
  // Two empty sets agree and one empty set is infinitely far off; in both cases `where` is left
  // unwritten.
  if (edge.empty() && border.empty()) return 0.0;
  if (edge.empty() || border.empty()) return inf;
  const PointGrid to_border(border), to_edge(edge);
  double d = 0.0;
  Point at{};
  // Both directions are needed: the first finds outline that strays from the ink, the second ink
  // that the outline misses.
  for (const auto& [pts, grid] : {std::pair{&edge, &to_border}, std::pair{&border, &to_edge}}) {
    for (Point p : *pts) {
      const double e = grid->nearest(p);
      if (e > d) {
        d = e;
        at = p;
      }
    }
  }
  if (where != nullptr) *where = at;
  return d;
}

}  // namespace

// Measures from the drawn outline itself, so stretches that run inside the filled area, as where
// an outline overlaps itself, count as distance.
double hausdorff_to_ink(const std::vector<Contour>& outline, const ExactInk& ink, Point* where) {
  std::vector<Point> edge;
  for (const auto& ring : rings_of(outline, 0.05)) edge.insert(edge.end(), ring.begin(), ring.end());
  return hausdorff_of_points(edge, border_of(ink), where);
}

// Measures from the border of what the outline fills, so stretches buried inside the fill do not
// count. Reading it on the ink's own lines gives both sides the same sampling.
double hausdorff_of_fill_to_ink(const std::vector<Contour>& outline, const ExactInk& ink, Point* where) {
  const auto rings = rings_of(outline, 0.05);
  std::vector<Point> edge;
  add_fill_border(rings, ink.rows, true, edge);
  add_fill_border(rings, ink.cols, false, edge);
  return hausdorff_of_points(edge, border_of(ink), where);
}

double fill_area(const std::vector<Contour>& outline, const ExactInk& ink) {
  double filled = 0.0;
  for (const auto& [k, line] : fill_lines(rings_of(outline, 0.1), ink.rows, true)) filled += line_length(line);
  return filled * ink.rows.h;
}

double mismatch_area(const std::vector<Contour>& outline, const ExactInk& ink) {
  const ScanSet& s = ink.rows;
  const std::map<long, Line> filled = fill_lines(rings_of(outline, 0.1), s, true);
  double diff = 0.0;
  const Line none;
  for (const auto& [k, got] : filled) {
    const bool in = k >= s.first && k - s.first < static_cast<long>(s.lines.size());
    const Line& want = in ? s.lines[static_cast<std::size_t>(k - s.first)] : none;
    // The mismatch on a line is got + want - 2 * overlap; the `want` part is added below, so that
    // ink lines the outline never crosses count too. Lengths 10 and 8 with an overlap of 7 give 4.
    diff += line_length(got) - 2.0 * overlap(got, want);
  }
  for (const Line& want : s.lines) diff += line_length(want);
  return diff * s.h;
}

double ink_area(const ExactInk& ink) {
  double a = 0.0;
  for (const Line& l : ink.rows.lines) a += line_length(l);
  return a * ink.rows.h;
}

bool ink_covers(const ExactInk& ink, Point p) {
  const ScanSet& s = ink.rows;
  // Answers from the nearest row, so the result can be off by up to h / 2 in y.
  const long i = static_cast<long>(std::lround((p.y - s.origin) / s.h));
  if (i < s.first || i - s.first >= static_cast<long>(s.lines.size())) return false;
  for (const Interval& iv : s.lines[static_cast<std::size_t>(i - s.first)]) {
    // Half-open, so a point on the right end of an interval is not covered.
    if (iv.first <= p.x && p.x < iv.second) return true;
  }
  return false;
}

}  // namespace tv::test
