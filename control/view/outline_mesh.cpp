#include "control/view/outline_mesh.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>

#include "control/app/app.h"
#include "control/source/outlines.h"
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

OutlineMesh tessellate_outline(const OutlinePath& path, float tolerance) {
  OutlineMesh mesh;
  FlatContours flat;
  flatten_for_fill(path, fill_tolerance(tolerance), flat);
  if (flat.points.empty()) return mesh;

  // One array for every point, filled before the tessellator sees any, so
  // that the pointers it keeps stay valid; only combined points go to the
  // deque. GLU crashes on NaN: refuse anything not finite once in f32.
  std::vector<TessVertex> store(flat.points.size());
  for (std::size_t i = 0; i < flat.points.size(); ++i) {
    const float x = static_cast<float>(flat.points[i].x), y = static_cast<float>(flat.points[i].y);
    if (!std::isfinite(x) || !std::isfinite(y)) return mesh;
    store[i].xyz[0] = x;
    store[i].xyz[1] = y;
  }
  // About as many vertices out as in, and a triangle per vertex.
  mesh.vertices.reserve(store.size() + store.size() / 8 + 8);
  mesh.indices.reserve(3 * store.size() + 24);

  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) return mesh;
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
  for (std::size_t end : flat.ends) {
    gluTessBeginContour(tess);
    for (; k < end; ++k) gluTessVertex(tess, store[k].xyz, &store[k]);
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);

  if (out.failed || mesh.indices.size() % 3 != 0) {
    mesh.vertices.clear();
    mesh.indices.clear();
  }
  return mesh;
}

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
  if (auto hit = app.mesh_cache.find(key); hit != app.mesh_cache.end()) return hit->second;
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
  entry->mesh = tessellate_outline(*path, outline_step_tolerance(step));
  entry->path = std::move(*path);
  std::shared_ptr<const CachedOutline> shared = std::move(entry);
  app.mesh_cache.emplace(std::move(key), shared);
  return shared;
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
