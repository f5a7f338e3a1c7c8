#pragma once
// The painter of the window: every call goes to an ImGui draw list.

#include <functional>
#include <vector>

#include <imgui.h>

#include "control/view/painter.h"

namespace tv {

// The window's baked font of a family nearest to a size; null: the
// current font.
using FontChooser = std::function<ImFont*(FontFamily family, float size)>;

// The step that gives the text the window's atlas draws for a text (shaped
// clusters become glyphs of its own); the window installs it with its
// atlas. Without one, text is drawn as given.
using TextStep = std::string_view (*)(std::string_view text);
void set_painter_text_step(TextStep step);
std::string_view painter_text(std::string_view text);

class ImGuiPainter : public Painter {
 public:
  ImGuiPainter(ImDrawList& list, FontChooser choose)
      : list_(list), fonts_{nullptr, nullptr, nullptr}, choose_(std::move(choose)) {}
  // `fonts` by family (proportional, monospace, semibold); null ones use
  // the current font.
  ImGuiPainter(ImDrawList& list, ImFont* proportional, ImFont* monospace, ImFont* semibold)
      : list_(list), fonts_{proportional, monospace, semibold} {}

  void rect_filled(ScreenRect r, Rgba color, float radius) override;
  void rect_stroke(ScreenRect r, Rgba color, float radius, float width) override;
  void circle_filled(Vec2 c, float radius, Rgba color) override;
  void circle_stroke(Vec2 c, float radius, Rgba color, float width) override;
  void line(Vec2 a, Vec2 b, Rgba color, float width) override;
  void polyline(const std::vector<Vec2>& points, bool closed, Rgba color, float width) override;
  void mesh(const PlacedMesh& mesh) override;
  ScreenRect text(std::string_view text, FontFamily family, float size, Vec2 at, TextAnchor anchor,
                  Rgba color) override;
  ScreenRect text_wrapped(std::string_view text, FontFamily family, float size, Vec2 at,
                          TextAnchor anchor, float wrap_width, Rgba color) override;
  Vec2 text_size(std::string_view text, FontFamily family, float size) override;
  bool has_glyph(char32_t c, FontFamily family, float size) override;
  bool has_glyphs(std::string_view text, FontFamily family, float size) override;
  void push_clip(ScreenRect r) override;
  void pop_clip() override;
  ScreenRect visible_rect() const override;

 private:
  ImFont* font(FontFamily f, float size) const;
  // The size of text the text step has already converted.
  Vec2 shown_size(std::string_view shown, FontFamily family, float size);
  ImDrawList& list_;
  ImFont* fonts_[3];
  FontChooser choose_;
};

}  // namespace tv
