// Filling every glyph of a font as the canvas does (the outline drawn by
// the compiled font's scaler, then tessellated at the canvas tolerance).
// Goal: an ordinary glyph under 0.2 ms, so that the first draw of a row at
// six masters stays within one 16 ms frame.
//
// bench_canvas [font ...]: any font files (collections give their first
// face); DejaVu Sans and the large CJK, Arabic and symbol fonts found in
// the usual places when no font is named.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/view/outline_mesh.h"
#include "core/compiled/compiled_font.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kCanvasTolerance = 0.25f;  // what draw_row_outline uses

std::vector<std::string> default_fonts() {
  std::vector<std::string> fonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  const char* large[] = {
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
      "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
      "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
      "/usr/share/fonts/truetype/fonts-arabeyes/ae_AlArabiya.ttf",
      "/usr/share/fonts/truetype/kacst/KacstOne.ttf",
      "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
      "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
  };
  bool found = false;
  for (const char* path : large) {
    if (std::filesystem::is_regular_file(path)) {
      fonts.push_back(path);
      found = true;
    }
  }
  if (!found) std::printf("no large CJK or Arabic font installed; DejaVu Sans only\n");
  return fonts;
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
  return v[i];
}

void bench_font(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!read_file(path, bytes)) {
    std::printf("%s: cannot be read\n", path.c_str());
    return;
  }
  tv::Result<tv::CompiledFont> font = tv::load_compiled_font(std::move(bytes));
  if (!font) {
    std::printf("%s: %s\n", path.c_str(), font.message().c_str());
    return;
  }
  const std::size_t count = font->glyph_names.size();
  std::vector<tv::OutlinePath> outlines;
  outlines.reserve(count);
  for (std::size_t g = 0; g < count; ++g) {
    outlines.push_back(tv::draw_compiled_glyph(*font, static_cast<std::uint32_t>(g), {}));
  }

  // Four runs: the first warms the allocator and the caches; each glyph's
  // time is its fastest of the other three, so that a run preempted by
  // another process on a shared machine does not pass for a slow glyph.
  std::vector<double> times(count, 1e9);
  std::size_t triangles = 0, empty = 0, vertices = 0;
  double total = 1e9, area = 0.0;
  for (int run = 0; run < 4; ++run) {
    triangles = empty = vertices = 0;
    area = 0.0;
    const Clock::time_point all = Clock::now();
    for (std::size_t g = 0; g < count; ++g) {
      const Clock::time_point t0 = Clock::now();
      const tv::OutlineMesh mesh = tv::tessellate_outline(outlines[g], kCanvasTolerance);
      const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (run > 0) times[g] = std::min(times[g], t);
      triangles += mesh.indices.size() / 3;
      vertices += mesh.vertices.size();
      empty += mesh.indices.empty();
      for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const tv::MeshVertex& p = mesh.vertices[mesh.indices[i]];
        const tv::MeshVertex& q = mesh.vertices[mesh.indices[i + 1]];
        const tv::MeshVertex& r = mesh.vertices[mesh.indices[i + 2]];
        area += std::abs(double(q.x - p.x) * double(r.y - p.y) - double(r.x - p.x) * double(q.y - p.y)) / 2;
      }
    }
    if (run > 0) total = std::min(total, std::chrono::duration<double>(Clock::now() - all).count());
  }
  // The glyph at the 99th percentile, to tell a heavy outline from a slow one.
  std::vector<std::size_t> order(count);
  for (std::size_t g = 0; g < count; ++g) order[g] = g;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  const std::size_t at99 = order.empty() ? 0 : order[std::min(count - 1, count * 99 / 100)];
  const std::size_t points99 = order.empty() ? 0 : tv::tessellate_outline(outlines[at99], kCanvasTolerance).vertices.size();
  std::printf("%s\n  %zu glyphs (%zu without fill), %zu triangles, %zu vertices, mesh area %.6g\n",
              path.c_str(), count, empty, triangles, vertices, area);
  std::printf("  %.0f glyphs/s; per glyph median %.4f ms, 99th percentile %.4f ms (a glyph of %zu "
              "vertices), max %.4f ms\n",
              total > 0 ? static_cast<double>(count) / total : 0.0, percentile(times, 0.5),
              percentile(times, 0.99), points99, percentile(times, 1.0));
  std::printf("  six masters of a 99th-percentile glyph: %.2f ms of a 16 ms frame\n",
              6.0 * percentile(times, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> fonts;
  for (int i = 1; i < argc; ++i) fonts.push_back(argv[i]);
  if (fonts.empty()) fonts = default_fonts();
  for (const std::string& f : fonts) bench_font(f);
  return 0;
}
