#include "control/ui/frame_raster.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/parallel.h"

namespace tv {

namespace {

constexpr int kSubpixel = 256;  // the renderer snaps vertices to 1/256 pixel
constexpr int kSamples = 4;
// The standard four-sample pattern, y downwards (the renderer counts it
// from the bottom of the pixel).
constexpr std::array<int, kSamples> kSampleX = {96, 224, 32, 160};
constexpr std::array<int, kSamples> kSampleY = {224, 160, 96, 32};
// Rows drawn at a time: the samples of a band, not of the whole window.
constexpr int kBandRows = 64;
constexpr int kWorkers = 4;

struct Vertex {
  std::int64_t x, y;  // 1/256 pixel
  float u, v;
  float r, g, b, a;
};

// Vertices stay within this many pixels of the surface, so that edge
// values fit 64 bits; a mesh zoomed far beyond it bends only off screen.
constexpr double kReach = 1 << 21;

std::int64_t fixed(float f) {
  const double d = std::isfinite(f) ? std::clamp(static_cast<double>(f), -kReach, kReach) : 0.0;
  return std::llround(d * kSubpixel);
}

Vertex vertex_of(const ImDrawVert& d, ImVec2 origin, ImVec2 scale) {
  Vertex v;
  v.x = fixed((d.pos.x - origin.x) * scale.x);
  v.y = fixed((d.pos.y - origin.y) * scale.y);
  v.u = d.uv.x;
  v.v = d.uv.y;
  v.r = static_cast<float>((d.col >> IM_COL32_R_SHIFT) & 0xFF) / 255.0f;
  v.g = static_cast<float>((d.col >> IM_COL32_G_SHIFT) & 0xFF) / 255.0f;
  v.b = static_cast<float>((d.col >> IM_COL32_B_SHIFT) & 0xFF) / 255.0f;
  v.a = static_cast<float>((d.col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
  return v;
}

// x × y / 255, rounded, for 8-bit values.
int mul255(int x, int y) {
  const int t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

int to_byte(float f) { return static_cast<int>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Bilinear, wrapping as the renderer's texture does.
float atlas_alpha(const AlphaTexture& t, float u, float v) {
  if (!t.pixels || t.width <= 0 || t.height <= 0) return 1.0f;
  const float x = u * static_cast<float>(t.width) - 0.5f;
  const float y = v * static_cast<float>(t.height) - 0.5f;
  const float fx = std::floor(x), fy = std::floor(y);
  const float ax = x - fx, ay = y - fy;
  const auto wrap = [](long i, int n) { return static_cast<int>(((i % n) + n) % n); };
  const int x0 = wrap(static_cast<long>(fx), t.width), x1 = wrap(static_cast<long>(fx) + 1, t.width);
  const int y0 = wrap(static_cast<long>(fy), t.height);
  const int y1 = wrap(static_cast<long>(fy) + 1, t.height);
  const auto at = [&t](int xx, int yy) {
    return static_cast<float>(t.pixels[static_cast<std::size_t>(yy) * t.width + xx]);
  };
  const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * ax;
  const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * ax;
  return (top + (bottom - top) * ay) / 255.0f;
}

// The samples of a band of rows, RGB each.
struct Band {
  int width = 0;
  int top = 0, bottom = 0;
  std::vector<std::uint8_t> samples;  // (row, column, sample) × 3

  std::uint8_t* at(int x, int y) {
    return &samples[(static_cast<std::size_t>(y - top) * width + x) * kSamples * 3];
  }
};

// Directed edge a → b at point p: positive on the inside of a triangle of
// positive area.
std::int64_t edge(const Vertex& a, const Vertex& b, std::int64_t px, std::int64_t py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// A sample exactly on an edge belongs to one of the two triangles that
// share it: to the one it is the left edge of, or when level the bottom
// edge (the top one for the renderer, whose y goes up).
std::int64_t edge_bias(const Vertex& a, const Vertex& b) {
  const std::int64_t dy = b.y - a.y, dx = b.x - a.x;
  return dy < 0 || (dy == 0 && dx < 0) ? 0 : -1;
}

// A triangle ready to draw: positive area, its pixels cut to the clip.
// The renderer's scissor, as it tests samples against it: the rectangle's
// left and bottom pixels are cut to whole pixels, but a sample half a pixel
// left of it, or half a pixel below it, still passes (measured on Mesa's
// software renderer: the picture matches it sample for sample).
struct Scissor {
  int x0, y0, x1, y1;  // pixels, the end excluded
  bool passes_x(int x, int s) const { return x >= x0 || (x == x0 - 1 && kSampleX[s] >= kSubpixel / 2); }
  bool passes_y(int y, int s) const { return y < y1 || (y == y1 && kSampleY[s] <= kSubpixel / 2); }
};

struct Triangle {
  Vertex v[3];
  std::int64_t area;
  Scissor scissor;
  int x0, y0, x1, y1;  // pixels that may hold a sample of it, the end excluded
  bool flat_color, flat_alpha;
  int rgb[3];
  float alpha;  // the vertex alpha times the atlas', when both are flat
};

std::optional<Triangle> make_triangle(Vertex v0, Vertex v1, Vertex v2, const Scissor& scissor,
                                      int width, int height, const AlphaTexture& atlas) {
  Triangle t;
  t.scissor = scissor;
  t.area = edge(v0, v1, v2.x, v2.y);
  if (t.area == 0) return std::nullopt;
  if (t.area < 0) {
    std::swap(v1, v2);
    t.area = -t.area;
  }
  t.v[0] = v0;
  t.v[1] = v1;
  t.v[2] = v2;
  const auto floor_px = [](std::int64_t f) {
    return static_cast<int>(f >= 0 ? f / kSubpixel : -((-f + kSubpixel - 1) / kSubpixel));
  };
  t.x0 = std::max({scissor.x0 - 1, 0, floor_px(std::min({v0.x, v1.x, v2.x}))});
  t.x1 = std::min(scissor.x1, floor_px(std::max({v0.x, v1.x, v2.x})) + 1);
  t.y0 = std::max(scissor.y0, floor_px(std::min({v0.y, v1.y, v2.y})));
  t.y1 = std::min({scissor.y1 + 1, height, floor_px(std::max({v0.y, v1.y, v2.y})) + 1});
  t.x1 = std::min(t.x1, width);
  if (t.x0 >= t.x1 || t.y0 >= t.y1) return std::nullopt;
  const auto same = [&](float Vertex::*f) { return v0.*f == v1.*f && v1.*f == v2.*f; };
  t.flat_color = same(&Vertex::r) && same(&Vertex::g) && same(&Vertex::b);
  const bool flat_uv = same(&Vertex::u) && same(&Vertex::v);
  t.flat_alpha = same(&Vertex::a) && flat_uv;
  t.rgb[0] = to_byte(v0.r);
  t.rgb[1] = to_byte(v0.g);
  t.rgb[2] = to_byte(v0.b);
  t.alpha = t.flat_alpha ? v0.a * atlas_alpha(atlas, v0.u, v0.v) : 0.0f;
  if (t.flat_alpha && to_byte(t.alpha) == 0) return std::nullopt;
  return t;
}

void draw_triangle(const Triangle& t, const AlphaTexture& atlas, Band& band) {
  const int y0 = std::max(t.y0, band.top), y1 = std::min(t.y1, band.bottom);
  if (y0 >= y1) return;
  const Vertex &v0 = t.v[0], &v1 = t.v[1], &v2 = t.v[2];
  const Vertex* from[3] = {&v1, &v2, &v0};
  const Vertex* to[3] = {&v2, &v0, &v1};
  std::int64_t bias[3], step[3];
  for (int k = 0; k < 3; ++k) {
    bias[k] = edge_bias(*from[k], *to[k]);
    step[k] = -(to[k]->y - from[k]->y) * kSubpixel;  // one pixel to the right
  }
  const double inv_area = 1.0 / static_cast<double>(t.area);
  const int flat_a = t.flat_alpha ? to_byte(t.alpha) : 0;
  for (int y = y0; y < y1; ++y) {
    const std::int64_t sy = static_cast<std::int64_t>(y) * kSubpixel;
    const std::int64_t sx = static_cast<std::int64_t>(t.x0) * kSubpixel;
    std::int64_t e[3][kSamples], c[3];
    for (int k = 0; k < 3; ++k) {
      for (int s = 0; s < kSamples; ++s)
        e[k][s] = edge(*from[k], *to[k], sx + kSampleX[s], sy + kSampleY[s]) + bias[k];
      c[k] = edge(*from[k], *to[k], sx + kSubpixel / 2, sy + kSubpixel / 2);
    }
    // Where each sample is inside along the row: every edge value grows or
    // falls by its step from one pixel to the next.
    int lo[kSamples], hi[kSamples];
    int first = t.x1, last = t.x0;
    for (int s = 0; s < kSamples; ++s) {
      lo[s] = t.scissor.passes_x(t.x0, s) ? t.x0 : t.x0 + 1;
      hi[s] = t.scissor.passes_y(y, s) ? t.x1 : lo[s];
      for (int k = 0; k < 3; ++k) {
        const std::int64_t v = e[k][s];
        if (step[k] == 0) {
          if (v < 0) hi[s] = lo[s];
        } else if (step[k] > 0) {  // inside from pixel x0 + ceil(-v / step)
          if (v < 0)
            lo[s] = static_cast<int>(std::clamp<std::int64_t>(
                t.x0 + (-v + step[k] - 1) / step[k], lo[s], t.x1));
        } else {  // inside up to pixel x0 + floor(v / -step)
          hi[s] = v < 0 ? lo[s]
                        : static_cast<int>(std::min<std::int64_t>(hi[s], t.x0 + v / -step[k] + 1));
        }
      }
      if (lo[s] < hi[s]) {
        first = std::min(first, lo[s]);
        last = std::max(last, hi[s]);
      }
    }
    if (first >= last) continue;
    for (int k = 0; k < 3; ++k) c[k] += step[k] * (first - t.x0);
    std::uint8_t* d = band.at(first, y);
    for (int x = first; x < last; ++x, d += kSamples * 3) {
      unsigned mask = 0;
      for (int s = 0; s < kSamples; ++s)
        if (x >= lo[s] && x < hi[s]) mask |= 1u << s;
      if (mask) {
        int a = flat_a;
        int rgb[3] = {t.rgb[0], t.rgb[1], t.rgb[2]};
        if (!t.flat_alpha || !t.flat_color) {
          // Colour and atlas position at the pixel's centre, as the
          // renderer shades a pixel once for all its samples.
          const float b0 = static_cast<float>(static_cast<double>(c[0]) * inv_area);
          const float b1 = static_cast<float>(static_cast<double>(c[1]) * inv_area);
          const float b2 = 1.0f - b0 - b1;
          const auto mix = [&](float Vertex::*f) { return b0 * v0.*f + b1 * v1.*f + b2 * v2.*f; };
          if (!t.flat_alpha)
            a = to_byte(mix(&Vertex::a) * atlas_alpha(atlas, mix(&Vertex::u), mix(&Vertex::v)));
          if (!t.flat_color) {
            rgb[0] = to_byte(mix(&Vertex::r));
            rgb[1] = to_byte(mix(&Vertex::g));
            rgb[2] = to_byte(mix(&Vertex::b));
          }
        }
        if (a == 255) {
          for (int s = 0; s < kSamples; ++s)
            if (mask & (1u << s))
              for (int k = 0; k < 3; ++k) d[s * 3 + k] = static_cast<std::uint8_t>(rgb[k]);
        } else if (a > 0) {
          int src[3];
          for (int k = 0; k < 3; ++k) src[k] = mul255(rgb[k], a);
          for (int s = 0; s < kSamples; ++s)
            if (mask & (1u << s))
              for (int k = 0; k < 3; ++k)
                d[s * 3 + k] = static_cast<std::uint8_t>(src[k] + mul255(d[s * 3 + k], 255 - a));
        }
      }
      for (int k = 0; k < 3; ++k) c[k] += step[k];
    }
  }
}

}  // namespace

RgbaImage rasterize_frame(const ImDrawData& data, const AlphaTexture& atlas, int width,
                          int height, Rgba clear, bool encode) {
  RgbaImage image;
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 255);
  if (image.pixels.empty()) return image;
  const ImVec2 origin = data.DisplayPos;
  const ImVec2 scale(data.DisplaySize.x > 0 ? static_cast<float>(width) / data.DisplaySize.x : 1,
                     data.DisplaySize.y > 0 ? static_cast<float>(height) / data.DisplaySize.y : 1);
  // Every triangle once, in drawing order; each band then draws those
  // that reach it.
  std::vector<Triangle> triangles;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) continue;  // the interface sets none
      // The renderer's scissor: the clip rectangle's corner and size cut
      // to whole pixels, y counted from the bottom.
      const float min_x = (cmd.ClipRect.x - origin.x) * scale.x;
      const float min_y = (cmd.ClipRect.y - origin.y) * scale.y;
      const float max_x = (cmd.ClipRect.z - origin.x) * scale.x;
      const float max_y = (cmd.ClipRect.w - origin.y) * scale.y;
      if (max_x <= min_x || max_y <= min_y) continue;
      const int sx = static_cast<int>(min_x);
      const int sw = static_cast<int>(max_x - min_x);
      const int sy_up = static_cast<int>(static_cast<float>(height) - max_y);
      const int sh = static_cast<int>(max_y - min_y);
      const Scissor scissor{std::max(sx, 0), std::max(height - (sy_up + sh), 0),
                            std::min(sx + sw, width), std::min(height - sy_up, height)};
      if (scissor.x0 >= scissor.x1 || scissor.y0 >= scissor.y1) continue;
      const ImDrawVert* vtx = &list.VtxBuffer.Data[cmd.VtxOffset];
      for (unsigned e = 0; e + 2 < cmd.ElemCount; e += 3) {
        const ImDrawIdx* idx = &list.IdxBuffer.Data[cmd.IdxOffset + e];
        if (std::optional<Triangle> t = make_triangle(
                vertex_of(vtx[idx[0]], origin, scale), vertex_of(vtx[idx[1]], origin, scale),
                vertex_of(vtx[idx[2]], origin, scale), scissor, width, height, atlas))
          triangles.push_back(*t);
      }
    }
  }
  // Bands are independent: a few threads take every n-th one.
  const int bands = (image.height + kBandRows - 1) / kBandRows;
  const int workers =
      std::clamp(static_cast<int>(usable_cores()), 1, std::min(kWorkers, bands));
  // The encoder follows the bands down as they are finished.
  std::mutex done_mutex;
  std::condition_variable done_changed;
  std::vector<char> band_done(static_cast<std::size_t>(bands), 0);
  const auto work = [&](int first) {
    Band band;
    band.width = image.width;
    band.samples.resize(static_cast<std::size_t>(image.width) * kBandRows * kSamples * 3);
    for (int b = first; b < bands; b += workers) {
      band.top = b * kBandRows;
      band.bottom = std::min(band.top + kBandRows, image.height);
      for (std::size_t i = 0; i < band.samples.size(); i += 3) {
        band.samples[i] = clear.r;
        band.samples[i + 1] = clear.g;
        band.samples[i + 2] = clear.b;
      }
      for (const Triangle& t : triangles)
        if (t.y1 > band.top && t.y0 < band.bottom) draw_triangle(t, atlas, band);
      // The resolve: the mean of each pixel's samples.
      for (int y = band.top; y < band.bottom; ++y) {
        const std::uint8_t* d = band.at(0, y);
        std::uint8_t* out = &image.pixels[static_cast<std::size_t>(y) * image.width * 4];
        for (int x = 0; x < image.width; ++x, d += kSamples * 3, out += 4) {
          for (int k = 0; k < 3; ++k) {
            int sum = 0;
            for (int s = 0; s < kSamples; ++s) sum += d[s * 3 + k];
            out[k] = static_cast<std::uint8_t>((sum + kSamples / 2) / kSamples);
          }
        }
      }
      if (encode) {
        {
          const std::lock_guard<std::mutex> lock(done_mutex);
          band_done[static_cast<std::size_t>(b)] = 1;
        }
        done_changed.notify_all();
      }
    }
  };
  std::thread encoder;
  if (encode)
    encoder = std::thread([&] {
      image.png = encode_png_rows(image.width, image.height, [&](int y) {
        std::unique_lock<std::mutex> lock(done_mutex);
        done_changed.wait(lock, [&] { return band_done[static_cast<std::size_t>(y / kBandRows)] != 0; });
        return &image.pixels[static_cast<std::size_t>(y) * image.width * 4];
      });
    });
  std::vector<std::thread> helpers;
  for (int w = 1; w < workers; ++w) helpers.emplace_back(work, w);
  work(0);
  for (std::thread& t : helpers) t.join();
  if (encoder.joinable()) encoder.join();
  return image;
}

}  // namespace tv
