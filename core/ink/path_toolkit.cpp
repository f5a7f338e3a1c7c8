#include "core/ink/path_toolkit.h"

#include <algorithm>
#include <cmath>

#include "core/geom/path.h"
#include "core/geom/winding.h"
#include "core/model/contour_path.h"

namespace tv {
namespace {

constexpr double near_point = 0.5;
constexpr double merge_distance = 1.5;
constexpr double flat_distance = 0.75;
constexpr double degenerate = 1e-9;

bool on_curve(const Node& n) { return n.kind != NodeKind::Off; }

Node node_of(const EditNode& e, NodeKind kind) {
  Node n;
  n.x = e.x;
  n.y = e.y;
  n.kind = kind;
  n.smooth = e.smooth;
  n.star = e.star;
  n.w = e.w;
  n.cap = e.cap;
  return n;
}

OutlinePath contour_path(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return p;
}

std::size_t on_curve_count(const Contour& c) {
  return static_cast<std::size_t>(std::count_if(c.nodes.begin(), c.nodes.end(), on_curve));
}

void drop_at_most(std::vector<Contour>& contours, double area) {
  std::erase_if(contours, [area](const Contour& c) {
    return on_curve_count(c) < 2 || !(std::abs(path_signed_area(contour_path(c))) > area);
  });
}

// Whether the winding number changes within a hair of p.
bool on_boundary(const OutlinePath& path, Point p) {
  constexpr double e = 1e-3;
  const int w = winding_number(path, {p.x + e, p.y + e});
  return winding_number(path, {p.x - e, p.y + e}) != w || winding_number(path, {p.x + e, p.y - e}) != w ||
         winding_number(path, {p.x - e, p.y - e}) != w;
}

double frac(double v) { return std::fmod(v, 1.0); }

}  // namespace

std::vector<EditNode> contour_to_edit_nodes(const Contour& contour) {
  std::vector<EditNode> out;
  std::vector<std::size_t> edit_of(contour.nodes.size(), SIZE_MAX);
  for (std::size_t i = 0; i < contour.nodes.size(); ++i) {
    const Node& n = contour.nodes[i];
    if (!on_curve(n)) continue;
    edit_of[i] = out.size();
    EditNode e;
    e.w = n.w;
    e.cap = n.cap;
    e.x = n.x;
    e.y = n.y;
    e.smooth = n.smooth;
    e.star = n.star;
    out.push_back(e);
  }
  for (const ContourSegment& seg : contour_segments(contour)) {
    if (seg.off_curves.size() < 2) continue;
    if (edit_of[seg.start] == SIZE_MAX || edit_of[seg.end] == SIZE_MAX) continue;
    const Node& h1 = contour.nodes[seg.off_curves.front()];
    const Node& h2 = contour.nodes[seg.off_curves.back()];
    out[edit_of[seg.start]].handle_out = Point{h1.x, h1.y};
    out[edit_of[seg.end]].handle_in = Point{h2.x, h2.y};
  }
  return out;
}

Contour edit_nodes_to_contour(const std::vector<EditNode>& nodes, bool closed) {
  Contour c;
  c.closed = closed;
  if (nodes.empty()) return c;
  c.nodes.push_back(node_of(nodes[0], closed ? NodeKind::Line : NodeKind::Move));
  auto curve_between = [&](const EditNode& a, const EditNode& b) {
    c.nodes.push_back(make_node(a.handle_out.value_or(a.at()), NodeKind::Off));
    c.nodes.push_back(make_node(b.handle_in.value_or(b.at()), NodeKind::Off));
  };
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const EditNode& a = nodes[i - 1];
    const EditNode& b = nodes[i];
    if (!a.handle_out && !b.handle_in) {
      c.nodes.push_back(node_of(b, NodeKind::Line));
    } else {
      curve_between(a, b);
      c.nodes.push_back(node_of(b, NodeKind::Curve));
    }
  }
  if (closed && nodes.size() >= 2) {
    const EditNode& last = nodes.back();
    const EditNode& first = nodes.front();
    if (last.handle_out || first.handle_in) {
      curve_between(last, first);
      c.nodes.front().kind = NodeKind::Curve;
    }
  }
  return c;
}

OutlinePath jitter_path(const OutlinePath& path, double seed) {
  OutlinePath out = path;
  double k = 0.0;
  for (PathElement& e : out.elements) {
    std::size_t count = 0;
    switch (e.verb) {
      case PathVerb::Move:
        k += 1.0;
        count = 1;
        break;
      case PathVerb::Line:
        count = 1;
        break;
      case PathVerb::Quad:
        count = 2;
        break;
      case PathVerb::Cubic:
        count = 3;
        break;
      case PathVerb::Close:
        break;
    }
    const Point offset{0.002 * frac(0.618 * k + seed), 0.002 * frac(0.414 * k + seed)};
    for (std::size_t i = 0; i < count; ++i) e.pts[i] = e.pts[i] + offset;
  }
  return out;
}

std::optional<std::vector<OutlinePath>> union_paths_robust(const OutlinePath& a, const OutlinePath& b,
                                                           BoolOp op, BooleanRun run) {
  if (auto first = run(a, b, op)) return first;
  return run(jitter_path(a, 0.13), jitter_path(b, 0.57), op);
}

int clean_polygon(Contour& contour) {
  std::vector<EditNode> nodes = contour_to_edit_nodes(contour);
  const bool closed = contour.closed;

  // Handles, segment by segment.
  const std::size_t segments = nodes.empty() ? 0 : closed ? nodes.size() : nodes.size() - 1;
  for (std::size_t i = 1; i <= segments; ++i) {
    EditNode& a = nodes[i - 1];
    EditNode& b = nodes[i % nodes.size()];
    const Point p0 = a.at();
    const Point p3 = b.at();
    const Point g = p3 - p0;
    const double h = length(g);
    if (h > degenerate) {
      if (a.handle_out) {
        const Point l = *a.handle_out - p0;
        const double ll = length(l);
        if (ll > degenerate && dot(l, g) / (ll * h) < -0.5) a.handle_out.reset();
      }
      if (b.handle_in) {
        const Point m = *b.handle_in - p3;
        const double lm = length(m);
        if (lm > degenerate && dot(m, -g) / (lm * h) < -0.5) b.handle_in.reset();
      }
    }
    auto flat = [&](const std::optional<Point>& handle, Point own) {
      if (!handle) return true;
      if (length(*handle - own) < near_point) return true;
      if (h < degenerate) return false;
      const Point v = *handle - p0;
      const double t = dot(v, g) / (h * h);
      return std::abs(cross(v, g)) / h < flat_distance && t >= -0.01 && t <= 1.01;
    };
    if (flat(a.handle_out, p0) && flat(b.handle_in, p3)) {
      a.handle_out.reset();
      b.handle_in.reset();
    }
  }

  // Nodes, one at a time, rescanning after each removal.
  const std::size_t before = nodes.size();
  auto qualifies = [&](std::size_t k, std::size_t pk, std::size_t rk) {
    const EditNode& p = nodes[k];
    const EditNode& q = nodes[pk];
    const EditNode& r = nodes[rk];
    if (length(p.at() - q.at()) < merge_distance) return true;
    if (p.handle_in || p.handle_out || q.handle_out || r.handle_in) return false;
    const Point o = p.at() - q.at();
    const Point u = r.at() - q.at();
    if (!(dot(o, u) > 0.0 && dot(u, p.at() - r.at()) < 0.0)) return false;
    const double lu = length(u);
    const double off = lu < degenerate ? length(o) : std::abs(cross(o, u)) / lu;
    return off < near_point;
  };
  while (nodes.size() >= 3) {
    const std::size_t n = nodes.size();
    std::optional<std::size_t> victim;
    std::size_t pred = 0;
    if (closed && qualifies(0, n - 1, 1)) {
      victim = 0;
      pred = n - 1;
    }
    for (std::size_t k = 1; !victim && k <= (closed ? n - 1 : n - 2); ++k) {
      if (qualifies(k, k - 1, (k + 1) % n)) {
        victim = k;
        pred = k - 1;
      }
    }
    if (!victim) break;
    if (length(nodes[*victim].at() - nodes[pred].at()) < merge_distance) {
      nodes[pred].handle_out = nodes[*victim].handle_out;
    }
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(*victim));
  }

  Contour rebuilt = edit_nodes_to_contour(nodes, closed);
  update_smooth_flags(rebuilt);
  contour.nodes = std::move(rebuilt.nodes);
  return static_cast<int>(before - nodes.size());
}

void orient_contours(std::vector<Contour>& contours) {
  std::vector<OutlinePath> paths;
  paths.reserve(contours.size());
  for (const Contour& c : contours) paths.push_back(contour_path(c));
  for (std::size_t i = 0; i < contours.size(); ++i) {
    Contour& c = contours[i];
    if (!c.closed) continue;
    const auto first = std::find_if(c.nodes.begin(), c.nodes.end(), on_curve);
    if (first == c.nodes.end()) continue;
    // The depth is read at the first on-curve node; when that node lies on
    // another contour (two outlines touching at a corner), the answer there
    // is arbitrary, so the first node clear of every other contour is used.
    Point p{first->x, first->y};
    for (auto it = first; it != c.nodes.end(); ++it) {
      if (!on_curve(*it)) continue;
      const Point q{it->x, it->y};
      bool clear = true;
      for (std::size_t j = 0; j < contours.size() && clear; ++j) {
        if (j != i && contours[j].closed) clear = !on_boundary(paths[j], q);
      }
      if (clear) {
        p = q;
        break;
      }
    }
    int depth = 0;
    for (std::size_t j = 0; j < contours.size(); ++j) {
      if (j != i && contours[j].closed && winding_number(paths[j], p) != 0) ++depth;
    }
    const double area = path_signed_area(paths[i]);
    const bool even = depth % 2 == 0;
    if ((even && !(area > 0.0)) || (!even && area > 0.0)) reverse_contour(c);
  }
  if (contours.size() > 1) sort_contours_by_area(contours);
}

void drop_small_contours(std::vector<Contour>& contours) { drop_at_most(contours, 0.5); }
void drop_specks(std::vector<Contour>& contours) { drop_at_most(contours, 2.0); }

std::vector<Contour> finish_union_contours(const std::vector<OutlinePath>& paths) {
  std::vector<Contour> out;
  for (const OutlinePath& path : paths) {
    for (Contour& c : contours_from_path(path)) out.push_back(std::move(c));
  }
  for (Contour& c : out) {
    for (Node& n : c.nodes) {
      n.x = std::round(n.x);
      n.y = std::round(n.y);
    }
    std::vector<EditNode> kept;
    for (const EditNode& e : contour_to_edit_nodes(c)) {
      if (!kept.empty()) {
        EditNode& l = kept.back();
        const bool close = length(l.at() - e.at()) < near_point;
        const bool l_flat = !l.handle_out || length(*l.handle_out - l.at()) < near_point;
        const bool c_flat = !e.handle_in || length(*e.handle_in - e.at()) < near_point;
        if (close && l_flat && c_flat) {
          l.handle_out = e.handle_out;
          continue;
        }
      }
      kept.push_back(e);
    }
    if (kept.size() > 2) {
      const EditNode& last = kept.back();
      EditNode& first = kept.front();
      if (length(first.at() - last.at()) < near_point && !last.handle_out && !first.handle_in) {
        first.handle_in = last.handle_in;
        kept.pop_back();
      }
    }
    c = edit_nodes_to_contour(kept, true);
    clean_polygon(c);
  }
  drop_small_contours(out);
  return out;
}

bool merge_pieces(std::vector<Contour>& contours) {
  OutlinePath a;
  std::vector<Contour> open;
  for (const Contour& c : contours) {
    if (c.closed) {
      append_contour_path(c, a);
    } else {
      open.push_back(c);
    }
  }
  if (a.empty()) return true;
  const auto result = union_paths_robust(a, OutlinePath{}, BoolOp::Union);
  if (!result) return false;
  std::vector<Contour> merged = finish_union_contours(*result);
  for (Contour& c : open) merged.push_back(std::move(c));
  contours = std::move(merged);
  orient_contours(contours);
  return true;
}

}  // namespace tv
