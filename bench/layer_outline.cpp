// Time of drawing and measuring glyphs whose components refer to each other
// in a cycle (the test fixture, and a few more made here), against a plain
// composite. Prints microseconds per call.
#include <chrono>
#include <cstdio>
#include <string>

#include "core/geom/affine.h"
#include "core/model/font.h"
#include "core/model/layer_outline.h"
#include "core/native/reader.h"

using namespace tv;

namespace {

// Corners run from the origin point as i goes 0 to 3: (0,0), (10,0), (10,10), (0,10), each offset
// by x and y.
Contour square(double x, double y) {
  Contour c;
  c.closed = true;
  for (int i = 0; i < 4; ++i) {
    Node n;
    n.x = x + (i == 1 || i == 2 ? 10 : 0);
    n.y = y + (i >= 2 ? 10 : 0);
    c.nodes.push_back(n);
  }
  return c;
}

// Appends straight to f.glyphs, so the glyph index must be rebuilt before components are looked up
// by name.
void add(Font& f, std::string name, std::vector<std::pair<std::string, double>> components) {
  Glyph g;
  g.name = std::move(name);
  Layer& l = g.layers["m01"];
  l.contours = {square(0, 0)};
  for (auto& [base, dx] : components) {
    Component c;
    c.base = base;
    c.xform = {1, 0, 0, 1, dx, 0};
    l.components.push_back(c);
  }
  f.glyphs.push_back(std::move(g));
}

// Mean rather than best time, with the cost of calling f included.
template <class F>
double micros_per_call(F&& f, int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / calls;
}

}  // namespace

int main() {
  Result<Font> loaded = load_font_file(TV_TOOLS "/../fixtures/model/cyclic_components.tarvenel");
  if (!loaded.ok()) {
    std::fprintf(stderr, "%s\n", loaded.message().c_str());
    return 1;
  }
  Font f = std::move(loaded).value();
  // The shortest cycle: a glyph that is its own component, shifted by 10.
  add(f, "self", {{"self", 10}});
  add(f, "base", {});
  // The plain composite: the same base twice, at 0 and 100, with no cycle.
  add(f, "eacute", {{"base", 0}, {"base", 100}});
  rebuild_glyph_index(f);
  // Collects a result from every call so the optimizer can't drop the timed work.
  std::size_t sink = 0;
  for (const Glyph& g : f.glyphs) {
    // at() throws when a glyph has no m01 layer, so the fixture's glyphs all need one.
    const Layer& l = g.layers.at("m01");
    const double outline = micros_per_call(
        [&] {
          // A fresh path per call keeps elements from piling up, but its allocation is timed too.
          OutlinePath p;
          append_layer_outline(f, l, "m01", identity_affine, 0, p);
          sink += p.elements.size();
        },
        2000);
    const double bounds = micros_per_call(
        [&] { sink += layer_bounds(f, l, "m01", 0).has_value(); }, 2000);
    std::printf("%-8s outline %8.2f us   bounds %8.2f us\n", g.name.c_str(), outline, bounds);
  }
  // Exits with 1 if nothing at all was drawn or bounded.
  return sink == 0;
}
