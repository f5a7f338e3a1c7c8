#include "core/ink/raster_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/geom/bezier.h"
#include "core/geom/traced_flatten.h"

namespace tv {
namespace {

struct Edge {
  double xa, ya, xb, yb;
};

// Collects the straight edges of a flattened path; every subpath counts as
// closed.
class EdgeListBuilder {
 public:
  void move_to(Point p) {
    close();
    start_ = current_ = p;
  }
  void line_to(Point p) {
    edges_.push_back({current_.x, current_.y, p.x, p.y});
    current_ = p;
  }
  void close() {
    if (current_ != start_) edges_.push_back({current_.x, current_.y, start_.x, start_.y});
    current_ = start_;
  }
  std::vector<Edge> finish() {
    close();
    return std::move(edges_);
  }

 private:
  Point current_{};
  Point start_{};
  std::vector<Edge> edges_;
};

std::vector<Edge> edge_list_from_path(const OutlinePath& path, double tolerance) {
  EdgeListBuilder b;
  Point current{};
  auto flatten = [&](const BezierSegment& s) {
    const std::vector<double> ts = flatten_params(s, tolerance);
    for (std::size_t i = 1; i + 1 < ts.size(); ++i) b.line_to(point_at(s, ts[i]));
    b.line_to(s.end());
    current = s.end();
  };
  Point start{};
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        b.move_to(e.pts[0]);
        current = start = e.pts[0];
        break;
      case PathVerb::Line:
        b.line_to(e.pts[0]);
        current = e.pts[0];
        break;
      case PathVerb::Quad:
        flatten(BezierSegment::quad(current, e.pts[0], e.pts[1]));
        break;
      case PathVerb::Cubic:
        flatten(BezierSegment::cubic(current, e.pts[0], e.pts[1], e.pts[2]));
        break;
      case PathVerb::Close:
        b.close();
        current = start;
        break;
    }
  }
  return b.finish();
}

struct Crossing {
  double x;
  int dir;
};

}  // namespace

std::vector<std::uint8_t> rasterize_path(const OutlinePath& path, std::size_t width,
                                         std::span<const double> rows, double x0, double scale) {
  std::vector<std::uint8_t> mask(width * rows.size(), 0);
  if (mask.empty()) return mask;
  const std::vector<Edge> edges = edge_list_from_path(path, 0.2 / std::max(scale, 1e-9));
  const double w = static_cast<double>(width);
  // With the rows in ascending order (as every caller gives them), each edge
  // is filed under the rows it crosses, in edge order, so that a row looks
  // only at its own edges and meets them in the same order as a full scan.
  const bool ascending = std::is_sorted(rows.begin(), rows.end()) &&
                         std::all_of(rows.begin(), rows.end(), [](double y) { return std::isfinite(y); });
  std::vector<std::uint32_t> first, filed;
  if (ascending) {
    // The rows each edge crosses, found once: an edge starts where the one
    // before it ended, so the search walks from there.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(edges.size());
    std::size_t near = 0;
    auto row_at = [&](double v) {
      // The first row at or above v: a few rows from the last answer, or
      // else by halving.
      std::size_t k = near;
      for (int steps = 0; steps < 8; ++steps) {
        if (k > 0 && !(rows[k - 1] < v)) {
          --k;
        } else if (k < rows.size() && rows[k] < v) {
          ++k;
        } else {
          near = k;
          return k;
        }
      }
      near = static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), v) - rows.begin());
      return near;
    };
    first.assign(rows.size() + 1, 0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const Edge& e = edges[i];
      const std::size_t a = row_at(std::min(e.ya, e.yb));
      const std::size_t b = row_at(std::max(e.ya, e.yb));
      spans[i] = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
      for (std::size_t r = a; r < b; ++r) ++first[r + 1];
    }
    for (std::size_t r = 0; r < rows.size(); ++r) first[r + 1] += first[r];
    filed.resize(first.back());
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (std::uint32_t i = 0; i < edges.size(); ++i) {
      for (std::size_t r = spans[i].first; r < spans[i].second; ++r) filed[next[r]++] = i;
    }
  }
  std::vector<Crossing> xs;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double y = rows[r];
    xs.clear();
    auto cross_edge = [&](const Edge& e) {
      if ((e.ya <= y && y < e.yb) || (e.yb <= y && y < e.ya)) {
        xs.push_back({e.xa + (y - e.ya) / (e.yb - e.ya) * (e.xb - e.xa), e.yb > e.ya ? 1 : -1});
      }
    };
    if (ascending) {
      for (std::uint32_t k = first[r]; k < first[r + 1]; ++k) cross_edge(edges[filed[k]]);
    } else {
      for (const Edge& e : edges) cross_edge(e);
    }
    // A row mostly meets a handful of edges: an insertion sort keeps equal
    // crossings in edge order, as a stable sort does, with no buffer to get.
    auto before = [](const Crossing& a, const Crossing& b) { return a.x < b.x; };
    if (xs.size() > 32) std::stable_sort(xs.begin(), xs.end(), before);
    for (std::size_t i = 1; i < xs.size() && xs.size() <= 32; ++i) {
      const Crossing c = xs[i];
      std::size_t j = i;
      for (; j > 0 && before(c, xs[j - 1]); --j) xs[j] = xs[j - 1];
      xs[j] = c;
    }
    int winding = 0;
    std::uint8_t* row = mask.data() + r * width;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      winding += xs[i].dir;
      if (winding == 0) continue;
      const double c0 = std::clamp(std::ceil((xs[i].x - x0) * scale - 0.5), 0.0, w);
      const double c1 = std::clamp(std::ceil((xs[i + 1].x - x0) * scale - 0.5), 0.0, w);
      if (c1 > c0) {
        std::fill(row + static_cast<std::size_t>(c0), row + static_cast<std::size_t>(c1), 1);
      }
    }
  }
  return mask;
}

}  // namespace tv
