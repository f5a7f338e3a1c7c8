// The CPU drawing of a frame on hand-made triangles, against coverage
// counted here from the four sample positions and against plain blending.
// That it matches the OpenGL renderer on the real interface is the
// screenshot tests' part.

#include "control/ui/frame_raster.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tv {
namespace frame_raster_test {
namespace {

struct Quad {
  float x0, y0, x1, y1;
  ImU32 color;
};

// Quads of one colour each as the toolkit makes them (two triangles), over
// a black surface, drawn on a 1 × 1 white atlas.
RgbaImage draw(const std::vector<Quad>& quads, int w, int h, ImVec4 clip, bool encode = false) {
  ImDrawList list(nullptr);
  for (const Quad& q : quads) {
    const ImVec2 corners[4] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
    const auto base = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
    for (const ImVec2& p : corners) {
      ImDrawVert v;
      v.pos = p;
      v.uv = ImVec2(0.5f, 0.5f);
      v.col = q.color;
      list.VtxBuffer.push_back(v);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + i));
  }
  ImDrawCmd cmd;
  cmd.ClipRect = clip;
  cmd.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size);
  list.CmdBuffer.push_back(cmd);
  ImDrawList* lists[] = {&list};
  ImDrawData data;
  data.Valid = true;
  data.CmdLists = lists;
  data.CmdListsCount = 1;
  data.DisplayPos = ImVec2(0, 0);
  data.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
  data.FramebufferScale = ImVec2(1, 1);
  static const std::uint8_t white = 255;
  return rasterize_frame(data, AlphaTexture{1, 1, &white}, w, h, Rgba{0, 0, 0, 255}, encode);
}

// The file libpng's simplified writer makes of the pixels: what a
// screenshot was before it was encoded while drawn.
std::vector<std::uint8_t> simple_png(const RgbaImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
    return {};
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr))
    return {};
  out.resize(size);
  return out;
}

int red(const RgbaImage& image, int x, int y) {
  return image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

// How many of the pixel's four samples (the standard pattern, y downwards)
// lie inside the rectangle, edges on the left and bottom included.
int samples_inside(const Quad& q, int x, int y) {
  const double sx[4] = {0.375, 0.875, 0.125, 0.625}, sy[4] = {0.875, 0.625, 0.375, 0.125};
  int n = 0;
  for (int s = 0; s < 4; ++s) {
    const double px = x + sx[s], py = y + sy[s];
    n += px >= q.x0 && px < q.x1 && py > q.y0 && py <= q.y1;
  }
  return n;
}

TEST(FrameRaster, EachPixelIsTheShareOfItsSamplesInside) {
  const Quad quads[] = {
      {2.0f, 3.0f, 9.0f, 7.0f, IM_COL32_WHITE},       // whole pixels
      {2.3f, 3.6f, 9.55f, 7.2f, IM_COL32_WHITE},      // between the samples
      {2.375f, 3.125f, 8.875f, 6.625f, IM_COL32_WHITE},  // on the samples themselves
      {4.1f, 1.2f, 4.6f, 12.9f, IM_COL32_WHITE},      // narrower than a pixel
  };
  for (const Quad& q : quads) {
    SCOPED_TRACE(q.x0);
    const RgbaImage image = draw({q}, 16, 16, ImVec4(0, 0, 16, 16));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        EXPECT_NEAR(red(image, x, y), samples_inside(q, x, y) * 255 / 4.0, 0.5)
            << "at (" << x << ", " << y << ")";
  }
}

TEST(FrameRaster, QuadsThatShareAnEdgeBlendOnceAlongIt) {
  // Half-transparent quads side by side, their shared edges through the
  // sample positions: each sample is blended exactly once, so the two read
  // as one quad.
  const ImU32 half = IM_COL32(255, 255, 255, 128);
  const RgbaImage split = draw({{2.0f, 2.0f, 5.375f, 9.0f, half}, {5.375f, 2.0f, 11.0f, 9.0f, half},
                                {2.0f, 9.0f, 11.0f, 12.125f, half}},
                               16, 16, ImVec4(0, 0, 16, 16));
  const RgbaImage whole = draw({{2.0f, 2.0f, 11.0f, 12.125f, half}}, 16, 16, ImVec4(0, 0, 16, 16));
  EXPECT_EQ(split.pixels, whole.pixels);
  EXPECT_EQ(red(whole, 6, 6), 128);
}

TEST(FrameRaster, FarAndBrokenVerticesDrawWhatIsOnScreen) {
  // A fill zoomed far beyond the surface covers it; a coordinate that is
  // not a number is taken as 0 and the rest of the frame is drawn.
  const RgbaImage far = draw({{-3e9f, -3e9f, 3e9f, 3e9f, IM_COL32_WHITE}}, 8, 8, ImVec4(0, 0, 8, 8));
  for (std::size_t i = 0; i < far.pixels.size(); i += 4) EXPECT_EQ(far.pixels[i], 255);
  const float nan = std::nanf("");
  const RgbaImage broken =
      draw({{nan, 1.0f, 6.0f, 6.0f, IM_COL32_WHITE}, {2.0f, 2.0f, 4.0f, 4.0f, IM_COL32_WHITE}}, 8,
           8, ImVec4(0, 0, 8, 8));
  EXPECT_EQ(red(broken, 3, 3), 255);
  EXPECT_EQ(red(broken, 7, 0), 0);
}

TEST(FrameRaster, ClipsToTheRectangleInWholePixels) {
  const RgbaImage image =
      draw({{0.0f, 0.0f, 20.0f, 20.0f, IM_COL32_WHITE}}, 20, 20, ImVec4(5.0f, 4.0f, 12.0f, 15.0f));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      SCOPED_TRACE(::testing::Message() << "at (" << x << ", " << y << ")");
      if (x >= 5 && x < 12 && y >= 4 && y < 15) {
        EXPECT_EQ(red(image, x, y), 255);
      } else if (x < 4 || x >= 12 || y < 4 || y > 15) {
        EXPECT_EQ(red(image, x, y), 0);
      } else {
        // The column just left of the clip and the row just below it: the
        // renderer keeps their samples within half a pixel of its edge, two
        // of four, one in the corner.
        EXPECT_EQ(red(image, x, y), x == 4 && y == 15 ? 64 : 128);
      }
    }
  }
}

// Encoded while the bands are drawn, a frame's file is byte for byte the
// simplified writer's, and drawing it so changes no pixel: a frame of many
// bands, odd width, colours that make every row choose its own filter.
TEST(FrameRaster, EncodedWhileDrawnAsTheSimpleWriterEncodes) {
  std::vector<Quad> quads;
  for (int i = 0; i < 60; ++i) {
    const float x = static_cast<float>((i * 37) % 301), y = static_cast<float>((i * 53) % 333);
    quads.push_back({x + 0.3f, y + 0.6f, x + 20.5f + static_cast<float>(i % 7) * 9.0f,
                     y + 11.25f + static_cast<float>(i % 5) * 17.0f,
                     IM_COL32(i * 4, 255 - i * 3, (i * 41) % 256, 90 + i * 2)});
  }
  const ImVec4 clip(0, 0, 301, 333);
  const RgbaImage plain = draw(quads, 301, 333, clip);
  const RgbaImage encoded = draw(quads, 301, 333, clip, true);
  EXPECT_TRUE(plain.png.empty());
  EXPECT_EQ(encoded.pixels, plain.pixels);
  const std::vector<std::uint8_t> reference = simple_png(plain);
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(encoded.png, reference);
}

}  // namespace
}  // namespace frame_raster_test
}  // namespace tv
