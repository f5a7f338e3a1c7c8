// Glyphs heavy with points, as the canvas draws them: for each row of each
// source named, the first picture (the outline and its mesh as
// draw_row_outline makes them on the interface thread), then the exact
// fill made off that thread, and the quick and exact fills alone.
// Goal: the first picture of any glyph within a second.
//
// bench_heavy_glyphs source ...: any sources; heavy ones are made with
// tests/tools/make_heavy_font.py (zigzag, nested, crossing).

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "control/app/app.h"
#include "control/source/outlines.h"
#include "control/source/session.h"
#include "control/view/outline_mesh.h"
#include "core/model/layer_outline.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

const char* state_name(tv::FillState s) {
  switch (s) {
    case tv::FillState::Exact: return "exact";
    case tv::FillState::Pending: return "quick, exact pending";
    case tv::FillState::Simplified: return "quick for good";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s source ...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    auto t0 = Clock::now();
    tv::Result<tv::FontSession> opened = tv::open_font_session({argv[i]}, false);
    if (!opened.ok()) {
      std::printf("%s: %s\n", argv[i], opened.message().c_str());
      continue;
    }
    std::printf("%s: opened in %.3f s\n", argv[i], seconds_since(t0));
    if (opened->model) {
      // The export's measure of every glyph, each base measured per use and
      // once.
      const tv::Font& font = *opened->model;
      for (bool memo : {false, true}) {
        t0 = Clock::now();
        tv::LayerBoundsMemo measured;
        std::size_t boxes = 0;
        for (const tv::Glyph& g : font.glyphs) {
          for (const auto& [key, layer] : g.layers) {
            boxes += (memo ? tv::layer_bounds(font, layer, key, 0, measured)
                           : tv::layer_bounds(font, layer, key, 0))
                         .has_value();
          }
        }
        std::printf("  bounds of every glyph%s: %.3f s (%zu boxes)\n", memo ? ", each base once" : "",
                    seconds_since(t0), boxes);
      }
    }
    tv::App app;
    app.source = std::move(*opened);
    for (const tv::SessionItem& row : app.source->rows) {
      for (std::size_t m = 0; m < app.source->masters.size(); ++m) {
        t0 = Clock::now();
        const std::optional<tv::OutlinePath> alone = tv::glyph_outline(*app.source, row.name, m);
        const double outline_s = seconds_since(t0);
        t0 = Clock::now();
        const auto first = tv::draw_row_outline(app, row.name, m, false);
        const double first_s = seconds_since(t0);
        if (!first) continue;
        const tv::FillState state = first->fill;
        t0 = Clock::now();
        tv::wait_for_exact_fills();
        const double finished_s = seconds_since(t0);
        const auto last = tv::draw_row_outline(app, row.name, m, false);
        t0 = Clock::now();
        const tv::OutlineMesh quick = tv::quick_fill(first->path, tv::kOutlineTolerance);
        const double quick_s = seconds_since(t0);
        std::printf("  %-10s %zu: %7zu elements (outline alone %6.3f s)  first picture %6.3f s (%s)  "
                    "then %6.3f s (%s, %zu triangles)  quick fill %6.3f s\n",
                    row.name.c_str(), m, first->path.elements.size(), outline_s, first_s, state_name(state),
                    finished_s, state_name(last->fill), last->mesh.indices.size() / 3, quick_s);
      }
    }
  }
  return 0;
}
