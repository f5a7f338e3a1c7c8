#pragma once
// Outlines drawn as lines: the points view's 1 px outline and the dashed
// ghost of the previous version. The outline is flattened at a tolerance
// that follows the screen scale and handed to the painter as polylines.

#include <vector>

#include "control/view/painter.h"
#include "core/model/outline_path.h"

namespace tv {

struct FlattenEvent {
  enum class Kind { Move, Line, Close } kind = Kind::Move;
  Point p;  // Move, Line
  bool operator==(const FlattenEvent&) const = default;
};

class FlattenSink {
 public:
  virtual ~FlattenSink() = default;
  virtual void on_event(const FlattenEvent& e) = 0;
};

// Curves become lines within `tolerance` font units (at least 0.001) by
// the fill's own count, so the lines follow the fill's edge at any zoom; a
// curve with a coordinate that is not finite gives none.
void flatten_for_stroke(const OutlinePath& path, FlattenSink& sink, double tolerance);

struct StrokePlacement {
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  float scale = 1.0f;
  float width = 1.0f;
  Rgba color;
};

// Builds screen polylines; paints each one as it ends, solid or dashed
// (7 px dashes, 5 px gaps). finish() paints a last polyline left open.
class StrokeSink : public FlattenSink {
 public:
  StrokeSink(Painter& painter, StrokePlacement placement, bool dashed)
      : painter_(painter), placement_(placement), dashed_(dashed) {}
  void on_event(const FlattenEvent& e) override;
  void finish();

 private:
  void paint_open();
  Painter& painter_;
  StrokePlacement placement_;
  bool dashed_;
  std::vector<Vec2> line_;
};

// The whole outline stroked solid at tolerance 0.15 / scale.
void paint_outline_stroke(Painter& painter, const OutlinePath& path, float width, Rgba color,
                          float origin_x, float origin_y, float scale);

// The previous outline dashed at tolerance 0.2 / scale.
void paint_ghost_stroke(Painter& painter, const OutlinePath& path, float width, Rgba color,
                        float origin_x, float origin_y, float scale);

}  // namespace tv
