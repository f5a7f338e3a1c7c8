#include "control/view/outline_mesh.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "control/app/app.h"
#include "control/source/outlines.h"
#include "core/geom/box.h"
#include "core/ink/ink.h"

namespace tv {

namespace {

constexpr std::uint32_t kNoIndex = std::numeric_limits<std::uint32_t>::max();

// A tessellator vertex: GLU keeps the pointer until the polygon ends, so
// these live in a deque, which never moves its elements.
struct TessVertex {
  GLdouble xyz[3] = {0.0, 0.0, 0.0};
  std::uint32_t index = kNoIndex;
};

struct TessOutput {
  OutlineMesh* mesh = nullptr;
  std::deque<TessVertex>* store = nullptr;
  bool failed = false;
};

void on_begin(GLenum, void*) {}
// Registering it makes GLU emit plain triangles only.
void on_edge_flag(GLboolean, void*) {}

void on_vertex(void* vertex, void* data) {
  auto* out = static_cast<TessOutput*>(data);
  auto* v = static_cast<TessVertex*>(vertex);
  if (out->failed) return;
  if (v->index == kNoIndex) {
    if (out->mesh->vertices.size() >= kNoIndex) {
      out->failed = true;
      return;
    }
    v->index = static_cast<std::uint32_t>(out->mesh->vertices.size());
    out->mesh->vertices.push_back(
        {static_cast<float>(v->xyz[0]), static_cast<float>(v->xyz[1])});
  }
  out->mesh->indices.push_back(v->index);
}

void on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** result, void* data) {
  auto* out = static_cast<TessOutput*>(data);
  TessVertex& v = out->store->emplace_back();
  v.xyz[0] = coords[0];
  v.xyz[1] = coords[1];
  *result = &v;
}

void on_error(GLenum, void* data) { static_cast<TessOutput*>(data)->failed = true; }


// Every contour's points one after another, as the tessellator takes them;
// `ends[i]` is one past the last point of contour i.
struct FlatContours {
  std::vector<Point> points;
  std::vector<std::size_t> ends;
};

void flatten_for_fill(const OutlinePath& path, double tolerance, FlatContours& out) {
  out.points.reserve(path.elements.size() * 4);
  bool open = false;
  Point last;
  auto end_contour = [&] {
    if (open) out.ends.push_back(out.points.size());
  };
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        end_contour();
        out.points.push_back(e.pts[0]);
        open = true;
        last = e.pts[0];
        break;
      case PathVerb::Line:
        if (!open) break;
        out.points.push_back(e.pts[0]);
        last = e.pts[0];
        break;
      case PathVerb::Quad: {
        if (!open) break;
        const Point c = e.pts[0], p = e.pts[1];
        const std::size_t n = quad_chords(last, c, p, tolerance);
        for (std::size_t i = 1; i <= n; ++i) {
          const double t = static_cast<double>(i) / static_cast<double>(n), u = 1.0 - t;
          out.points.push_back(i == n ? p : last * (u * u) + c * (2.0 * u * t) + p * (t * t));
        }
        last = p;
        break;
      }
      case PathVerb::Cubic: {
        if (!open) break;
        const Point c1 = e.pts[0], c2 = e.pts[1], p = e.pts[2];
        const std::size_t n = cubic_chords(last, c1, c2, p, tolerance);
        for (std::size_t i = 1; i <= n; ++i) {
          const double t = static_cast<double>(i) / static_cast<double>(n), u = 1.0 - t;
          out.points.push_back(i == n ? p
                                      : last * (u * u * u) + c1 * (3.0 * u * u * t) +
                                            c2 * (3.0 * u * t * t) + p * (t * t * t));
        }
        last = p;
        break;
      }
      case PathVerb::Close:
        end_contour();  // the tessellator closes every contour
        open = false;
        break;
    }
  }
  end_contour();
}

double fill_tolerance(float tolerance) {
  return std::isnan(tolerance) ? 0.001 : std::max(static_cast<double>(tolerance), 0.001);
}

}  // namespace

std::vector<std::vector<MeshVertex>> fill_contours(const OutlinePath& path, float tolerance) {
  FlatContours flat;
  flatten_for_fill(path, fill_tolerance(tolerance), flat);
  std::vector<std::vector<MeshVertex>> out;
  std::size_t k = 0;
  for (std::size_t end : flat.ends) {
    std::vector<MeshVertex>& c = out.emplace_back();
    for (; k < end; ++k) {
      c.push_back({static_cast<float>(flat.points[k].x), static_cast<float>(flat.points[k].y)});
    }
  }
  return out;
}

namespace {

// Contours in single precision, as the tessellator takes them: every
// coordinate is a float held in a double. `ends[i]` is one past the last
// point of contour i.
struct Polygons {
  std::vector<Point> points;
  std::vector<std::size_t> ends;
};

// None when a coordinate is not finite once in single precision (GLU
// crashes on NaN).
std::optional<Polygons> single_precision(const FlatContours& flat) {
  Polygons p;
  p.points.reserve(flat.points.size());
  for (const Point& q : flat.points) {
    const float x = static_cast<float>(q.x), y = static_cast<float>(q.y);
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    p.points.push_back({x, y});
  }
  p.ends = flat.ends;
  return p;
}

double along(Point p, bool y) { return y ? p.y : p.x; }

// Calls `f(a, b)` for every edge of every contour, closing edges included.
template <class F>
void for_each_edge(const Polygons& p, F&& f) {
  std::size_t k = 0;
  for (std::size_t end : p.ends) {
    for (std::size_t i = k; i < end; ++i) f(p.points[i], p.points[i + 1 < end ? i + 1 : k]);
    k = end;
  }
}

// The tessellator sweeps a line across the points in order of x, and finds
// where each point enters by walking the edges the line crosses, one by
// one. Its work thus grows with the sum, over the edges, of the points the
// sweep meets while the edge is crossed: quadratic for a row of teeth
// stacked across the line. This is that sum for a sweep along y (or x).
std::uint64_t sweep_work(const Polygons& p, bool y) {
  // Points meet the sweep in the order of (x, y): those of equal x come one
  // by one too.
  using Key = std::pair<double, double>;
  auto key = [y](Point q) { return Key{along(q, y), along(q, !y)}; };
  std::vector<Key> at;
  at.reserve(p.points.size());
  for (const Point& q : p.points) at.push_back(key(q));
  std::sort(at.begin(), at.end());
  std::uint64_t work = 0;
  for_each_edge(p, [&](Point a, Point b) {
    const Key ka = key(a), kb = key(b);
    const Key& lo = std::min(ka, kb);
    const Key& hi = std::max(ka, kb);
    const auto first = std::upper_bound(at.begin(), at.end(), lo);
    const auto last = std::lower_bound(first, at.end(), hi);
    if (last > first) work += static_cast<std::uint64_t>(last - first);
  });
  return work;
}

// Points where a contour turns back along the sweep (both neighbours
// before it, or both after, in the sweep's order). The tessellator splits
// or joins the region it fills at each, and walks the whole loop of the
// region it makes, so such a point costs as much as the points around it:
// quadratic for a comb, whatever the sweep line crosses.
std::uint64_t turns_back(const Polygons& p, bool y) {
  auto before = [y](Point a, Point b) {
    return along(a, y) < along(b, y) || (along(a, y) == along(b, y) && along(a, !y) < along(b, !y));
  };
  std::uint64_t turns = 0;
  std::size_t k = 0;
  for (std::size_t end : p.ends) {
    const std::size_t m = end - k;
    for (std::size_t i = 0; i < m && m >= 3; ++i) {
      const Point prev = p.points[k + (i + m - 1) % m], at = p.points[k + i],
                  next = p.points[k + (i + 1) % m];
      if (before(prev, at) == before(next, at)) ++turns;
    }
    k = end;
  }
  return turns;
}

// The two halves of the contours on either side of the line where x (or y)
// equals `cut`, each closed along the line. Filled with the non-zero rule,
// each half covers what the whole covers on its side: a ray from a point of
// the half parallel to the line meets the same edges in both. A crossing
// point is computed once for both halves, so that their edges meet exactly.
std::pair<Polygons, Polygons> split_at(const Polygons& p, bool y, double cut) {
  std::pair<Polygons, Polygons> halves;
  auto [low, high] = std::pair<Polygons*, Polygons*>{&halves.first, &halves.second};
  auto finish = [](Polygons& h, std::size_t begin) {
    if (h.points.size() - begin < 3) {
      h.points.resize(begin);
    } else {
      h.ends.push_back(h.points.size());
    }
  };
  std::size_t k = 0;
  for (std::size_t end : p.ends) {
    const std::size_t low_begin = low->points.size(), high_begin = high->points.size();
    for (std::size_t i = k; i < end; ++i) {
      const Point a = p.points[i], b = p.points[i + 1 < end ? i + 1 : k];
      const double sa = along(a, y) - cut, sb = along(b, y) - cut;
      if (sa <= 0.0) low->points.push_back(a);
      if (sa >= 0.0) high->points.push_back(a);
      if ((sa < 0.0 && sb > 0.0) || (sa > 0.0 && sb < 0.0)) {
        const Point from = sa < 0.0 ? a : b, to = sa < 0.0 ? b : a;  // the same for either direction
        const double t = (cut - along(from, y)) / (along(to, y) - along(from, y));
        const double other = static_cast<float>(along(from, !y) + t * (along(to, !y) - along(from, !y)));
        const Point q = y ? Point{other, cut} : Point{cut, other};
        low->points.push_back(q);
        high->points.push_back(q);
      }
    }
    finish(*low, low_begin);
    finish(*high, high_begin);
    k = end;
  }
  return halves;
}

// Fills the contours with the tessellator into `mesh`, x and y exchanged
// when `transposed` (the sweep then runs along y; the non-zero rule does not
// mind the mirror). False, with nothing added, when it fails.
bool tessellate_polygons(const Polygons& p, bool transposed, OutlineMesh& mesh) {
  if (p.points.empty()) return true;
  const std::size_t vertices_before = mesh.vertices.size(), indices_before = mesh.indices.size();
  // One array for every point, filled before the tessellator sees any, so
  // that the pointers it keeps stay valid; only combined points go to the
  // deque.
  std::vector<TessVertex> store(p.points.size());
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    store[i].xyz[0] = transposed ? p.points[i].y : p.points[i].x;
    store[i].xyz[1] = transposed ? p.points[i].x : p.points[i].y;
  }
  // About as many vertices out as in, and a triangle per vertex.
  mesh.vertices.reserve(vertices_before + store.size() + store.size() / 8 + 8);
  mesh.indices.reserve(indices_before + 3 * store.size() + 24);

  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) return false;
  std::deque<TessVertex> combined;
  TessOutput out{&mesh, &combined, false};
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(on_begin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(on_vertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(on_combine));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(on_edge_flag));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(on_error));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0.0, 0.0, 1.0);

  gluTessBeginPolygon(tess, &out);
  std::size_t k = 0;
  for (std::size_t end : p.ends) {
    gluTessBeginContour(tess);
    for (; k < end; ++k) gluTessVertex(tess, store[k].xyz, &store[k]);
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);

  if (out.failed || (mesh.indices.size() - indices_before) % 3 != 0) {
    mesh.vertices.resize(vertices_before);
    mesh.indices.resize(indices_before);
    return false;
  }
  if (transposed) {
    for (std::size_t i = vertices_before; i < mesh.vertices.size(); ++i) {
      std::swap(mesh.vertices[i].x, mesh.vertices[i].y);
    }
  }
  return true;
}

// Below this many points a fill is quick whatever its shape; above, a sweep
// may meet this many points per point, and the loops of the regions it
// makes this many, before the contours are cut.
constexpr std::size_t kSmallFill = 2048;
constexpr std::uint64_t kSweepWorkPerPoint = 16;
constexpr std::uint64_t kRegionWorkPerPoint = 16;
constexpr std::size_t kSmallLoopFill = 256;
constexpr int kMaxCuts = 24;
// The tessellator's steps, in units of one edge walked: about 25 ns each.
// Each point costs a few dozen; each crossing of two edges, a few thousand.
constexpr std::uint64_t kPointWork = 64;
constexpr std::uint64_t kCrossingWork = 2000;

// How far a plan looks before it gives up on an exact fill: the work of the
// fill, and the edge pairs tried while counting its crossings.
struct FillBounds {
  std::uint64_t work = 0;
  std::uint64_t trials = 0;
};
constexpr FillBounds kInterfaceBounds{kInterfaceFillWork, 4'000'000};
constexpr FillBounds kBackgroundBounds{kMaxExactFillWork, 200'000'000};

// One piece of a fill: contours the tessellator takes at once, swept along
// y when transposed.
struct Piece {
  Polygons polygons;
  bool transposed = false;
};

struct FillPlan {
  std::vector<Piece> pieces;
  std::uint64_t work = 0;
  bool exact = true;  // false: past the bound of an exact fill
};

// Crossings of the piece's edges with each other, counted by the sweep
// that fills it: each edge tried against those the sweep line crosses when
// the edge begins. Adds to `trials`; stops counting past `max_trials`.
std::uint64_t crossings(const Piece& piece, std::uint64_t& trials, std::uint64_t max_trials) {
  struct Edge {
    Point a, b;  // a first along the sweep
  };
  const bool y = piece.transposed;
  auto before = [y](Point p, Point q) {
    return along(p, y) < along(q, y) || (along(p, y) == along(q, y) && along(p, !y) < along(q, !y));
  };
  std::vector<Edge> edges;
  for_each_edge(piece.polygons, [&](Point a, Point b) {
    if (a == b) return;
    edges.push_back(before(a, b) ? Edge{a, b} : Edge{b, a});
  });
  std::sort(edges.begin(), edges.end(), [&](const Edge& e, const Edge& f) { return before(e.a, f.a); });
  auto side = [](Point a, Point b, Point c) {
    const double v = cross(b - a, c - a);
    return (v > 0.0) - (v < 0.0);
  };
  std::vector<const Edge*> active;
  std::uint64_t found = 0;
  for (const Edge& e : edges) {
    std::size_t kept = 0;
    for (const Edge* f : active) {
      if (before(f->b, e.a)) continue;  // the sweep has left it
      active[kept++] = f;
      // Crossing inside both edges; edges meeting at a point do not count.
      if (side(e.a, e.b, f->a) * side(e.a, e.b, f->b) < 0 && side(f->a, f->b, e.a) * side(f->a, f->b, e.b) < 0) {
        ++found;
      }
    }
    trials += active.size();
    if (trials > max_trials) return found;
    active.resize(kept);
    active.push_back(&e);
  }
  return found;
}

// Cuts the contours in two across the sweep line, again and again, wherever
// the tessellator would walk far: by the better of the two sweeps each piece
// is filled in about n log n. A cut that adds more points than it saves
// (edges crossing the whole outline) is not made.
void plan_pieces(Polygons p, int cuts, FillPlan& plan) {
  const std::size_t n = p.points.size();
  if (n == 0) return;
  const std::uint64_t along_x = sweep_work(p, false), along_y = sweep_work(p, true);
  const bool transposed = along_y < along_x;
  const std::uint64_t sweep = std::min(along_x, along_y);
  // Half the loop, on average, for every turn.
  const std::uint64_t regions = turns_back(p, transposed) * (n / 2);
  auto whole = [&] {
    plan.work += sweep + regions + kPointWork * n;
    plan.pieces.push_back({std::move(p), transposed});
  };
  const bool walks_far = sweep > kSweepWorkPerPoint * n;
  const bool loops_far = regions > kRegionWorkPerPoint * n;
  // Long loops are cut finer: a piece costs the square of its points.
  const std::size_t smallest = loops_far ? kSmallLoopFill : kSmallFill;
  if (n <= smallest || (!walks_far && !loops_far) || cuts >= kMaxCuts) return whole();
  // At the median along x (or y); none when all points lie on the line.
  auto halves = [&](bool y) -> std::optional<std::pair<Polygons, Polygons>> {
    std::vector<double> at;
    at.reserve(n);
    for (const Point& q : p.points) at.push_back(along(q, y));
    std::nth_element(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(n / 2), at.end());
    double cut = at[n / 2];
    const auto [lo, hi] = std::minmax_element(at.begin(), at.end());
    if (!(cut > *lo && cut < *hi)) cut = static_cast<float>((*lo + *hi) / 2.0);
    if (!(cut > *lo && cut < *hi)) return std::nullopt;
    return split_at(p, y, cut);
  };
  auto added = [](const std::optional<std::pair<Polygons, Polygons>>& h) {
    return h ? h->first.points.size() + h->second.points.size() : SIZE_MAX;
  };
  // The sweep along x crosses a vertical line: cut across it, at the median
  // y, so that each half's line crosses about half the edges. Loops too
  // long are cut either way, where the cut adds fewer points: each half
  // then holds about half the turns and half the loop.
  std::optional<std::pair<Polygons, Polygons>> split = halves(!transposed);
  if (loops_far) {
    std::optional<std::pair<Polygons, Polygons>> other = halves(transposed);
    if (added(other) < added(split)) split = std::move(other);
  }
  if (!split || added(split) > n + n / 4) return whole();
  p = Polygons{};
  plan_pieces(std::move(split->first), cuts + 1, plan);
  plan_pieces(std::move(split->second), cuts + 1, plan);
}

// The pieces of an exact fill and its work, `exact` false (and the plan
// perhaps unfinished) past the bounds; none for an outline that cannot be
// filled.
std::optional<FillPlan> plan_fill(const OutlinePath& path, float tolerance, FillBounds bounds) {
  FlatContours flat;
  flatten_for_fill(path, fill_tolerance(tolerance), flat);
  std::optional<Polygons> polygons = single_precision(flat);
  if (!polygons) return std::nullopt;
  FillPlan plan;
  if (kPointWork * polygons->points.size() > bounds.work) {
    plan.exact = false;
    return plan;
  }
  plan_pieces(std::move(*polygons), 0, plan);
  std::uint64_t trials = 0;
  for (const Piece& piece : plan.pieces) {
    if (plan.work > bounds.work || trials > bounds.trials) break;
    plan.work += kCrossingWork * crossings(piece, trials, bounds.trials);
  }
  plan.exact = plan.work <= bounds.work && trials <= bounds.trials;
  return plan;
}

OutlineMesh fill_by_plan(const FillPlan& plan) {
  OutlineMesh mesh;
  for (const Piece& piece : plan.pieces) {
    if (!tessellate_polygons(piece.polygons, piece.transposed, mesh)) return OutlineMesh{};
  }
  return mesh;
}

// Squares of the quick picture across the larger side of an outline, and
// how many edge rows it may compute before it takes fewer squares.
constexpr double kQuickFillCells = 512.0;
constexpr double kQuickFillRows = 40e6;

OutlineMesh quick_fill_polygons(const Polygons& p) {
  OutlineMesh mesh;
  if (p.points.empty()) return mesh;
  Box box = point_box(p.points.front());
  for (const Point& q : p.points) box = join(box, point_box(q));
  const double w = box.x1 - box.x0, h = box.y1 - box.y0;
  double cell = std::max(w, h) / kQuickFillCells;
  if (!(cell > 0.0) || !std::isfinite(cell)) return mesh;
  // Each edge meets the rows its height spans.
  double rows_met = 0.0;
  for_each_edge(p, [&](Point a, Point b) { rows_met += std::fabs(b.y - a.y) / cell + 1.0; });
  if (rows_met > kQuickFillRows) cell *= rows_met / kQuickFillRows;
  const std::size_t cols = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(w / cell)));
  const std::size_t rows = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(h / cell)));
  // The winding at each square's centre: each edge adds its direction where
  // it crosses a row of centres, at the first centre right of it, and each
  // row is then summed from the left.
  const std::size_t stride = cols + 1;
  std::vector<std::int32_t> winding(stride * rows, 0);
  for_each_edge(p, [&](Point a, Point b) {
    if (a.y == b.y) return;
    const int dir = b.y > a.y ? 1 : -1;
    const Point lo = b.y > a.y ? a : b, hi = b.y > a.y ? b : a;
    // Rows whose centre lies in [lo.y, hi.y): a centre on a node counts once.
    const double first = std::ceil((lo.y - box.y0) / cell - 0.5);
    const double last = std::ceil((hi.y - box.y0) / cell - 0.5) - 1.0;
    for (double r = std::max(first, 0.0); r <= last && r < static_cast<double>(rows); r += 1.0) {
      const double yc = box.y0 + (r + 0.5) * cell;
      const double x = lo.x + (yc - lo.y) / (hi.y - lo.y) * (hi.x - lo.x);
      const double c = std::clamp(std::ceil((x - box.x0) / cell - 0.5), 0.0, static_cast<double>(cols));
      winding[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c)] += dir;
    }
  });
  auto corner = [&](std::size_t c, std::size_t r) -> MeshVertex {
    return {static_cast<float>(box.x0 + static_cast<double>(c) * cell),
            static_cast<float>(box.y0 + static_cast<double>(r) * cell)};
  };
  for (std::size_t r = 0; r < rows; ++r) {
    std::int32_t sum = 0;
    std::size_t run = 0;
    for (std::size_t c = 0; c <= cols; ++c) {
      const bool was = sum != 0;
      if (c < cols) sum += winding[r * stride + c];
      const bool is = c < cols && sum != 0;
      if (is && !was) run = c;
      if (was && !is) {
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back(corner(run, r));
        mesh.vertices.push_back(corner(c, r));
        mesh.vertices.push_back(corner(c, r + 1));
        mesh.vertices.push_back(corner(run, r + 1));
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + k);
      }
    }
  }
  return mesh;
}

}  // namespace

OutlineMesh quick_fill(const OutlinePath& path, float tolerance) {
  FlatContours flat;
  flatten_for_fill(path, fill_tolerance(tolerance), flat);
  const std::optional<Polygons> polygons = single_precision(flat);
  return polygons ? quick_fill_polygons(*polygons) : OutlineMesh{};
}

namespace {

struct Fill {
  OutlineMesh mesh;
  bool exact = true;  // false: the quick picture of an outline past the bound
};

Fill fill_outline(const OutlinePath& path, float tolerance) {
  const std::optional<FillPlan> plan = plan_fill(path, tolerance, kBackgroundBounds);
  if (!plan) return {};
  if (!plan->exact) return {quick_fill(path, tolerance), false};
  return {fill_by_plan(*plan), true};
}

}  // namespace

OutlineMesh tessellate_outline(const OutlinePath& path, float tolerance) {
  return fill_outline(path, tolerance).mesh;
}

namespace {

// The fills too heavy for the interface thread, made on one background
// thread as the ink's finished layers are: the canvas shows the quick
// picture meanwhile and takes the exact mesh once it is made. The thread is
// never stopped and its state never freed, so that a fill still running at
// exit touches nothing gone.
class ExactFills {
 public:
  // A fill's key: the outline and the tolerance it is filled at.
  static std::uint64_t key(const OutlinePath& path, float tolerance) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t word) {
      h = (h ^ word) * 1099511628211ull;
      h ^= h >> 29;
    };
    auto bits = [](double v) {
      std::uint64_t word = 0;
      std::memcpy(&word, &v, sizeof word);
      return word;
    };
    mix(bits(tolerance));
    for (const PathElement& e : path.elements) {
      mix(static_cast<std::uint64_t>(e.verb));
      for (const Point& q : e.pts) {
        mix(bits(q.x));
        mix(bits(q.y));
      }
    }
    return h;
  }

  std::shared_ptr<const Fill> find(std::uint64_t key) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = done_.find(key);
    return it == done_.end() ? nullptr : it->second;
  }

  // Asks for the fill unless it is made or asked; the oldest request gives
  // way past a few, its row having been left.
  void ask(std::uint64_t key, const OutlinePath& path, float tolerance) {
    std::lock_guard<std::mutex> hold(lock_);
    if (done_.count(key) != 0) return;
    for (const Job& j : queue_) {
      if (j.key == key) return;
    }
    if (busy_ && running_ == key) return;
    if (!started_) {
      try {
        std::thread([this] { run(); }).detach();
      } catch (const std::system_error&) {
        return;  // no thread to be had: the quick picture stays
      }
      started_ = true;
    }
    if (queue_.size() >= kMaxQueued) queue_.pop_front();
    queue_.push_back({key, path, tolerance});
    wake_.notify_one();
  }

  bool pending() {
    std::lock_guard<std::mutex> hold(lock_);
    return busy_ || !queue_.empty();
  }

  void wait() {
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [&] { return queue_.empty() && !busy_; });
  }

 private:
  struct Job {
    std::uint64_t key = 0;
    OutlinePath path;
    float tolerance = kOutlineTolerance;
  };
  static constexpr std::size_t kMaxQueued = 4;
  // Meshes of this size run to tens of megabytes: few are kept.
  static constexpr std::size_t kMaxDone = 16;

  void run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return !queue_.empty(); });
      Job job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      running_ = job.key;
      hold.unlock();
      auto mesh = std::make_shared<const Fill>(fill_outline(job.path, job.tolerance));
      job.path = OutlinePath{};
      hold.lock();
      if (done_.size() >= kMaxDone) done_.clear();
      done_.insert_or_assign(job.key, std::move(mesh));
      busy_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  std::unordered_map<std::uint64_t, std::shared_ptr<const Fill>> done_;
  std::uint64_t running_ = 0;
  bool busy_ = false;
  bool started_ = false;
};

ExactFills& exact_fills() {
  static ExactFills* fills = new ExactFills;  // never freed: see above
  return *fills;
}

// The mesh of a new cache entry: exact at once when that is quick, else the
// quick picture, the exact fill asked of the background when it is within
// its bound.
void fill_entry(CachedOutline& entry, float tolerance) {
  const std::optional<FillPlan> plan = plan_fill(entry.path, tolerance, kInterfaceBounds);
  if (!plan) return;  // cannot be filled: nothing drawn
  if (plan->exact) {
    entry.mesh = fill_by_plan(*plan);
    return;
  }
  const std::uint64_t key = ExactFills::key(entry.path, tolerance);
  if (std::shared_ptr<const Fill> done = exact_fills().find(key)) {
    entry.mesh = done->mesh;
    entry.fill = done->exact ? FillState::Exact : FillState::Simplified;
    return;
  }
  entry.mesh = quick_fill(entry.path, tolerance);
  entry.fill = FillState::Pending;
  entry.fill_key = key;
  exact_fills().ask(key, entry.path, tolerance);
}

}  // namespace

bool exact_fills_pending() { return exact_fills().pending(); }

namespace {

void (*pending_fill_drawn_hook)() = nullptr;

// The App and frame that last drew an outline from its quick picture.
struct PendingDrawn {
  const App* app = nullptr;
  std::uint64_t frame = 0;
};
PendingDrawn& pending_drawn() {
  static PendingDrawn p;
  return p;
}

// The entry as it is handed out to be drawn.
std::shared_ptr<const CachedOutline> drawn(App& app, std::shared_ptr<const CachedOutline> entry) {
  if (entry->fill == FillState::Pending) {
    pending_drawn() = {&app, app.frame_serial};
    if (pending_fill_drawn_hook) pending_fill_drawn_hook();
  }
  return entry;
}

}  // namespace

bool drew_pending_fill(const App& app) {
  return pending_drawn().app == &app && pending_drawn().frame == app.frame_serial;
}

void set_pending_fill_drawn_hook(void (*hook)()) { pending_fill_drawn_hook = hook; }

void wait_for_exact_fills() { exact_fills().wait(); }

int outline_tolerance_step(double pixels_per_unit) {
  const double ratio = kOutlineTolerance * pixels_per_unit / kOutlinePixelTolerance;
  if (!(ratio > 1.0)) return 0;
  // Past this the flats are far below a pixel at any zoom the canvas allows.
  constexpr int kMaxStep = 16;
  return std::min(kMaxStep, static_cast<int>(std::ceil(std::log2(ratio) - 1e-9)));
}

float outline_step_tolerance(int step) {
  return std::ldexp(kOutlineTolerance, -std::max(step, 0));
}

std::shared_ptr<const CachedOutline> draw_row_outline(App& app, std::string_view name,
                                                      std::size_t master, bool previous,
                                                      int step) {
  step = std::max(step, 0);
  MeshKey key{std::string(name), master, previous, step};
  if (auto hit = app.mesh_cache.find(key); hit != app.mesh_cache.end()) {
    if (hit->second->fill != FillState::Pending) return hit->second;
    // Its exact fill may be made by now; asked again if it gave way.
    const std::uint64_t fill_key = hit->second->fill_key;
    std::shared_ptr<const Fill> done = exact_fills().find(fill_key);
    if (!done) {
      exact_fills().ask(fill_key, hit->second->path, outline_step_tolerance(step));
      return drawn(app, hit->second);
    }
    auto finished = std::make_shared<CachedOutline>(*hit->second);
    finished->mesh = done->mesh;
    finished->fill = done->exact ? FillState::Exact : FillState::Simplified;
    hit->second = std::move(finished);
    return hit->second;
  }
  if (!app.source) return nullptr;
  const FontSession* doc = &*app.source;
  std::size_t doc_master = master;
  if (previous) {
    if (!app.compare_source) return nullptr;
    const std::optional<std::size_t> m = previous_master(*app.source, *app.compare_source, master);
    if (!m) return nullptr;
    doc = &*app.compare_source;
    doc_master = *m;
  }
  const std::uint64_t simplified_before = simplified_ink_count();
  std::optional<OutlinePath> path = glyph_outline(*doc, name, doc_master);
  if (!path) return nullptr;
  if (app.mesh_cache.size() > kOutlineCacheLimit) app.mesh_cache.clear();
  auto entry = std::make_shared<CachedOutline>();
  entry->simplified_ink = simplified_ink_count() != simplified_before;
  entry->path = std::move(*path);
  fill_entry(*entry, outline_step_tolerance(step));
  std::shared_ptr<const CachedOutline> shared = std::move(entry);
  app.mesh_cache.emplace(std::move(key), shared);
  return drawn(app, std::move(shared));
}

PlacedMesh place_outline_mesh(const OutlineMesh& mesh, Rgba color, float origin_x, float origin_y,
                              float scale) {
  PlacedMesh placed;
  placed.color = color;
  placed.positions.reserve(mesh.vertices.size());
  for (const MeshVertex& v : mesh.vertices) {
    placed.positions.push_back({origin_x + v.x * scale, origin_y - v.y * scale});
  }
  placed.indices = mesh.indices;
  return placed;
}

namespace {

// Our own flattening: chord counts from the curve's second differences, so
// the chord error stays within the tolerance.
std::size_t curve_chords(double bend, double tolerance) {
  const double n = std::ceil(std::sqrt(bend / tolerance));
  if (!(n >= 1.0)) return 1;
  return static_cast<std::size_t>(std::min(n, 1000.0));
}

}  // namespace

std::size_t quad_chords(Point p0, Point c, Point p, double tolerance) {
  return curve_chords(length(p0 - 2.0 * c + p) / 4.0, tolerance);
}

std::size_t cubic_chords(Point p0, Point c1, Point c2, Point p, double tolerance) {
  const double m = std::max(length(p0 - 2.0 * c1 + c2), length(c1 - 2.0 * c2 + p));
  return curve_chords(0.75 * m, tolerance);
}

}  // namespace tv
