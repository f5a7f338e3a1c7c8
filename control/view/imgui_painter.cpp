/*
 * Carries out the painter's calls on one ImGui draw list, converting colours and points on the
 * way. Text passes through the installed text step once, before it is measured or drawn, so sizes,
 * returned rectangles and glyph checks concern what appears on screen. The font is looked up for
 * each call, and clips nest on the list's own stack.
 */
#include "control/view/imgui_painter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/ui/draw.h"
#include "core/base/utf8.h"

namespace tv {

namespace {

// Divides the alpha out of each channel, rounding to nearest: 64 at alpha 128 becomes (64 * 255 +
// 64) / 128 = 128. Alpha 0 is handled apart to avoid the division, and the cap at 255 keeps a
// channel larger than its alpha from spilling into the next byte.
ImU32 to_u32(Rgba c) {
  // ImGui blends straight alpha.
  auto un = [&c](std::uint8_t v) -> std::uint32_t {
    if (c.a == 255) return v;
    if (c.a == 0) return 0;
    return std::min<std::uint32_t>(255, (v * 255u + c.a / 2u) / c.a);
  };
  return un(c.r) | (un(c.g) << 8) | (un(c.b) << 16) | (std::uint32_t{c.a} << 24);
}

ImVec2 iv(Vec2 p) { return {p.x, p.y}; }

}  // namespace

namespace {
// One step for the whole process, shared by all painters and null until it is set.
TextStep& text_step() {
  static TextStep step = nullptr;
  return step;
}
}  // namespace

void set_painter_text_step(TextStep step) { text_step() = step; }

std::string_view painter_text(std::string_view text) {
  return text_step() ? text_step()(text) : text;
}

// The chooser wins when there is one; otherwise the family's value indexes the array, so the enum
// must keep the constructor's order. The fallback to the current font lets callers use the result
// without a null check.
ImFont* ImGuiPainter::font(FontFamily f, float size) const {
  ImFont* chosen = choose_ ? choose_(f, size) : fonts_[static_cast<int>(f)];
  return chosen ? chosen : ImGui::GetFont();
}

void ImGuiPainter::rect_filled(ScreenRect r, Rgba color, float radius) {
  list_.AddRectFilled(iv(r.min), iv(r.max), to_u32(color), radius);
}

void ImGuiPainter::rect_stroke(ScreenRect r, Rgba color, float radius, float width) {
  const float h = width * 0.5f;  // inside the rectangle
  list_.AddRect({r.min.x + h, r.min.y + h}, {r.max.x - h, r.max.y - h}, to_u32(color), radius, 0,
                width);
}

void ImGuiPainter::circle_filled(Vec2 c, float radius, Rgba color) {
  list_.AddCircleFilled(iv(c), radius, to_u32(color));
}

void ImGuiPainter::circle_stroke(Vec2 c, float radius, Rgba color, float width) {
  // A segment count of 0 lets ImGui pick one from the radius.
  list_.AddCircle(iv(c), radius, to_u32(color), 0, width);
}

void ImGuiPainter::line(Vec2 a, Vec2 b, Rgba color, float width) {
  // On the value given: metric lines, handles and separators lie on the
  // font's values, not half a pixel below and right of them.
  rule(list_, iv(a), iv(b), to_u32(color), width);
}

void ImGuiPainter::polyline(const std::vector<Vec2>& points, bool closed, Rgba color, float width) {
  std::vector<ImVec2> pts;
  pts.reserve(points.size());
  for (const Vec2& p : points) pts.push_back(iv(p));
  list_.AddPolyline(pts.data(), static_cast<int>(pts.size()), to_u32(color),
                    closed ? ImDrawFlags_Closed : 0, width);
}

void ImGuiPainter::mesh(const PlacedMesh& mesh) {
  // 16-bit indices: the triangles go out unindexed, in reserves well under
  // 65,536 vertices.
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  const ImU32 col = to_u32(mesh.color);
  // Whole triangles only: one or two indices left at the end are ignored.
  const std::size_t triangles = mesh.indices.size() / 3;
  constexpr std::size_t kChunk = 20000;
  // 45,000 triangles go out as 20,000, 20,000 and 5,000; a full chunk takes 60,000 vertices.
  for (std::size_t first = 0; first < triangles; first += kChunk) {
    const std::size_t n = std::min(kChunk, triangles - first);
    list_.PrimReserve(static_cast<int>(3 * n), static_cast<int>(3 * n));
    // Read after the reserve, which may start a new vertex range and reset the counter, and before
    // the writes, which advance it.
    const ImDrawIdx base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
    for (std::size_t t = 0; t < 3 * n; ++t) {
      const std::uint32_t i = mesh.indices[3 * first + t];
      // An index past the positions gets a default point instead of being skipped, because every
      // reserved vertex must be written.
      const Vec2 p = i < mesh.positions.size() ? mesh.positions[i] : Vec2{};
      list_.PrimWriteVtx(iv(p), uv, col);
      list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + t));
    }
  }
}

// Takes converted text, so that a caller that also draws it does not run the step twice. The wrap
// width of 0 turns wrapping off.
Vec2 ImGuiPainter::shown_size(std::string_view shown, FontFamily family, float size) {
  const ImVec2 s = font(family, size)->CalcTextSizeA(size, 1e9f, 0.0f, shown.data(),
                                                     shown.data() + shown.size());
  return {s.x, s.y};
}

Vec2 ImGuiPainter::text_size(std::string_view text, FontFamily family, float size) {
  return shown_size(painter_text(text), family, size);
}

ScreenRect ImGuiPainter::text(std::string_view text, FontFamily family, float size, Vec2 at,
                              TextAnchor anchor, Rgba color) {
  text = painter_text(text);
  const ScreenRect r = anchored_rect(at, anchor, shown_size(text, family, size));
  list_.AddText(font(family, size), size, iv(r.min), to_u32(color), text.data(),
                text.data() + text.size());
  return r;
}

ScreenRect ImGuiPainter::text_wrapped(std::string_view text, FontFamily family, float size,
                                      Vec2 at, TextAnchor anchor, float wrap_width, Rgba color) {
  text = painter_text(text);
  // ImGui reads a wrap width of 0 as no wrapping, so the floor of 8 keeps a very narrow column
  // wrapped. Measuring and drawing share this width, or their line breaks would differ.
  const float w = std::max(wrap_width, 8.0f);
  const ImVec2 s =
      font(family, size)->CalcTextSizeA(size, 1e9f, w, text.data(), text.data() + text.size());
  const ScreenRect r = anchored_rect(at, anchor, {s.x, s.y});
  list_.AddText(font(family, size), size, iv(r.min), to_u32(color), text.data(),
                text.data() + text.size(), w);
  return r;
}

bool ImGuiPainter::has_glyph(char32_t c, FontFamily family, float size) {
  // A character the text step shapes (Devanagari, Thai, anything beyond the
  // toolkit's 16 bits) is drawn as the glyphs it becomes.
  std::string one;
  append_utf8(one, static_cast<std::uint32_t>(c));
  return has_glyphs(one, family, size);
}

// True only if each code point of the converted text has a glyph; an empty text gives false.
bool ImGuiPainter::has_glyphs(std::string_view text, FontFamily family, float size) {
  ImFont* f = font(family, size);
  const std::string_view shown = painter_text(text);
  if (shown.empty()) return false;
  for (std::size_t pos = 0; pos < shown.size();) {
    const std::uint32_t g = next_utf8(shown, pos);
    // The range test comes first because a 16-bit cast would turn 0x10041 into 0x41 and find "A".
    // The lookup without fallback matters too: the plain one returns a substitute glyph for a
    // missing character.
    if (g > 0xFFFF || !f->FindGlyphNoFallback(static_cast<ImWchar>(g))) return false;
  }
  return true;
}

// The new clip is intersected with the current one, so a nested clip can only shrink the area.
// Each push needs its pop.
void ImGuiPainter::push_clip(ScreenRect r) { list_.PushClipRect(iv(r.min), iv(r.max), true); }

void ImGuiPainter::pop_clip() { list_.PopClipRect(); }

ScreenRect ImGuiPainter::visible_rect() const {
  const ImVec2 a = list_.GetClipRectMin();
  const ImVec2 b = list_.GetClipRectMax();
  return ScreenRect{{a.x, a.y}, {b.x, b.y}};
}

}  // namespace tv
