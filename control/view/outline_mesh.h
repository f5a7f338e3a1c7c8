#pragma once
// Filled outlines: an outline is tessellated once into a triangle mesh in
// its own units, kept in the application's cache, and each frame only
// placed on screen with an origin, a scale and a colour.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "control/view/painter.h"
#include "core/model/outline_path.h"

namespace tv {

struct App;

struct MeshVertex {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const MeshVertex&) const = default;
};

struct OutlineMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  bool operator==(const OutlineMesh&) const = default;
};

// A row's outline as the document gave it and its fill; shared by the cache
// and every reader, never changed once made.
// How a cached mesh fills its outline: exactly; or, for an outline too
// heavy to fill at once, as its quick picture while the exact fill is made
// off the interface thread; or for good as the quick picture, the outline
// being past the bound of an exact fill.
enum class FillState { Exact, Pending, Simplified };

struct CachedOutline {
  OutlinePath path;
  OutlineMesh mesh;
  bool simplified_ink = false;  // some layer drawn as its nib pieces for now
  FillState fill = FillState::Exact;
  std::uint64_t fill_key = 0;  // the exact fill awaited, while pending
};

// More entries than this and the next insertion empties the cache first.
inline constexpr std::size_t kOutlineCacheLimit = 1500;

// How many equal steps of t keep the chords of a quadratic or a cubic
// within `tolerance` of it (1 to 1000, 1 for a curve that is not finite).
// Fills and strokes flatten by the same count, so they meet on screen.
std::size_t quad_chords(Point p0, Point c, Point p, double tolerance);
std::size_t cubic_chords(Point p0, Point c1, Point c2, Point p, double tolerance);

// Every subpath filled as closed, non-zero rule; curves flattened within
// `tolerance` (at least 0.001). Never fails: an outline that cannot be
// filled (a coordinate not finite in single precision) gives an empty mesh.
// An outline past the bound of an exact fill (its edges crossing each other
// hundreds of thousands of times) gives its quick fill.
OutlineMesh tessellate_outline(const OutlinePath& path, float tolerance);

// The work of an exact fill, in the tessellator's steps (about 25 ns each):
// the interface thread fills at once up to the first bound, the background
// up to the second.
inline constexpr std::uint64_t kInterfaceFillWork = 2'000'000;
inline constexpr std::uint64_t kMaxExactFillWork = 500'000'000;

// The quick picture of a fill: the outline's non-zero winding sampled at
// the centres of 512 squares across its larger side (fewer for an outline
// of very many edges), each run of filled squares of a row one rectangle.
// Made in time linear in the edges and the rows they span.
OutlineMesh quick_fill(const OutlinePath& path, float tolerance);

// Whether exact fills asked by draw_row_outline are still being made, and
// a wait until none is.
bool exact_fills_pending();
void wait_for_exact_fills();
// Whether draw_row_outline handed `app` an outline still drawn from its
// quick picture during the App's current frame (its `frame_serial`).
bool drew_pending_fill(const App& app);
// Called each time draw_row_outline hands out such an outline; none by
// default. A test's seam: a fill that ends in the middle of a frame.
void set_pending_fill_drawn_hook(void (*hook)());

// The closed polygons tessellate_outline fills, in single precision: every
// contour flattened within `tolerance`, one polygon per contour.
std::vector<std::vector<MeshVertex>> fill_contours(const OutlinePath& path, float tolerance);

// The flattening of glyph fills: 0.25 font units at step 0, the view at
// normal size; zoomed in, the step whose tolerance keeps the flats within
// 0.2 pixels, so that curves stay curves on screen. A cached mesh is made
// again only when the zoom crosses into another step.
inline constexpr float kOutlineTolerance = 0.25f;
inline constexpr double kOutlinePixelTolerance = 0.2;
int outline_tolerance_step(double pixels_per_unit);
float outline_step_tolerance(int step);

// The row's outline and mesh at a master of the current document, or of the
// previous version matched to it, filled at the tolerance of `step`; none
// when a document, the master or the outline is missing. Misses are not
// cached.
std::shared_ptr<const CachedOutline> draw_row_outline(App& app, std::string_view name,
                                                      std::size_t master, bool previous,
                                                      int step = 0);

// Screen position (origin + x·scale, origin − y·scale) for every vertex.
PlacedMesh place_outline_mesh(const OutlineMesh& mesh, Rgba color, float origin_x,
                              float origin_y, float scale);

}  // namespace tv
