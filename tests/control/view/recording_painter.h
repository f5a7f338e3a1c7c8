/*
 * Stands in for a real painter in view tests: each shape or text call appends one PaintOp to a
 * shared list in call order, so an op's index is also its paint order. The query methods then scan
 * that list by kind or by text. Nothing here empties the list, so a test that paints several
 * frames with one painter sees them all together unless it clears the list itself.
 */
#pragma once
// A painter that keeps every call, so tests read back what a frame paints.

#include <string>
#include <vector>

#include "control/view/painter.h"

namespace tv {

// One record for all kinds of call; the kind decides which fields mean something, and the rest
// keep their defaults.
struct PaintOp {
  enum class Kind { RectFilled, RectStroke, CircleFilled, CircleStroke, Line, Polyline, Dashed, Mesh, Text };
  Kind kind = Kind::Line;
  std::vector<Vec2> points;  // line ends, polyline points, circle centre, text position
  bool closed = false;
  Rgba color;
  float width = 0.0f;   // stroke width, or circle radius, or text size
  // Dash length for Dashed, but the border width for CircleStroke, whose width field already holds
  // the radius.
  float dash = 0.0f;
  std::string text;
  FontFamily family = FontFamily::Proportional;
  TextAnchor anchor = TextAnchor::LeftTop;
  // Set for rectangles and texts only; the other kinds leave it at its default.
  ScreenRect rect;
  std::size_t triangles = 0;
};

class RecordingPainter : public Painter {
 public:
  std::vector<PaintOp> ops;

  void rect_filled(ScreenRect r, Rgba c, float) override { push(PaintOp::Kind::RectFilled, r, c, 0); }
  void rect_stroke(ScreenRect r, Rgba c, float, float w) override { push(PaintOp::Kind::RectStroke, r, c, w); }
  void circle_filled(Vec2 p, float radius, Rgba c) override {
    PaintOp op = make(PaintOp::Kind::CircleFilled, {p});
    op.color = c;
    op.width = radius;
    ops.push_back(op);
  }
  void circle_stroke(Vec2 p, float radius, Rgba c, float w) override {
    PaintOp op = make(PaintOp::Kind::CircleStroke, {p});
    op.color = c;
    op.width = radius;
    op.dash = w;  // the border width
    ops.push_back(op);
  }
  void line(Vec2 a, Vec2 b, Rgba c, float w) override {
    PaintOp op = make(PaintOp::Kind::Line, {a, b});
    op.color = c;
    op.width = w;
    ops.push_back(op);
  }
  void polyline(const std::vector<Vec2>& pts, bool closed, Rgba c, float w) override {
    PaintOp op = make(PaintOp::Kind::Polyline, pts, closed);
    op.color = c;
    op.width = w;
    ops.push_back(op);
  }
  void dashed_polyline(const std::vector<Vec2>& pts, Rgba c, float w, float dash, float,
                       float) override {
    PaintOp op = make(PaintOp::Kind::Dashed, pts);
    op.color = c;
    op.width = w;
    op.dash = dash;
    ops.push_back(op);
  }
  void mesh(const PlacedMesh& m) override {
    PaintOp op = make(PaintOp::Kind::Mesh, m.positions);
    op.color = m.color;
    // Three indices make a triangle: 6 indices over 4 positions count as 2.
    op.triangles = m.indices.size() / 3;
    ops.push_back(op);
  }
  ScreenRect text(std::string_view t, FontFamily f, float size, Vec2 at, TextAnchor a, Rgba c) override {
    PaintOp op = make(PaintOp::Kind::Text, {at});
    op.text = std::string(t);
    op.family = f;
    op.width = size;
    op.anchor = a;
    op.color = c;
    op.rect = anchored_rect(at, a, text_size(t, f, size));
    ops.push_back(op);
    return op.rect;
  }
  ScreenRect text_wrapped(std::string_view t, FontFamily f, float size, Vec2 at, TextAnchor a, float,
                          Rgba c) override {
    // The wrap width is ignored: the whole string becomes one op on one line, so find_text matches
    // it unbroken.
    return text(t, f, size, at, a, c);
  }
  // Every character half the size wide: enough to place texts side by side.
  Vec2 text_size(std::string_view t, FontFamily, float size) override {
    std::size_t chars = 0;
    // Skips UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts once; "abé" at size 10
    // measures 15 by 10.
    for (unsigned char ch : t) chars += (ch & 0xC0) != 0x80;
    return {0.5f * size * static_cast<float>(chars), size};
  }
  bool has_glyph(char32_t c, FontFamily, float) override { return c < 0x3000; }
  // Clips leave no trace, so ops outside a clip are recorded too.
  void push_clip(ScreenRect) override {}
  void pop_clip() override {}

  // The pointers lead into ops: a later paint call may reallocate the vector and leave them
  // dangling, so finish painting first.
  std::vector<const PaintOp*> of(PaintOp::Kind k) const {
    std::vector<const PaintOp*> out;
    for (const PaintOp& op : ops) if (op.kind == k) out.push_back(&op);
    return out;
  }
  // Exact match, first painted wins; null if there is none. The pointer lasts no longer than those
  // from of().
  const PaintOp* find_text(std::string_view t) const {
    for (const PaintOp& op : ops) if (op.kind == PaintOp::Kind::Text && op.text == t) return &op;
    return nullptr;
  }
  bool has_text_containing(std::string_view t) const {
    for (const PaintOp& op : ops)
      if (op.kind == PaintOp::Kind::Text && op.text.find(t) != std::string::npos) return true;
    return false;
  }

 private:
  static PaintOp make(PaintOp::Kind k, std::vector<Vec2> pts = {}, bool closed = false) {
    PaintOp op;
    op.kind = k;
    op.points = std::move(pts);
    op.closed = closed;
    return op;
  }
  void push(PaintOp::Kind k, ScreenRect r, Rgba c, float w) {
    PaintOp op = make(k);
    op.rect = r;
    op.color = c;
    op.width = w;
    ops.push_back(op);
  }
};

}  // namespace tv
