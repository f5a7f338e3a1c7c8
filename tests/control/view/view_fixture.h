#pragma once
// Small hand-made source documents for the canvas: square glyphs at named
// masters, installed in an App with one pass.

#include <cmath>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "control/app/app.h"
#include "core/model/outline_path.h"
#include "control/view/marks.h"

namespace tv::view_test {

struct GlyphSpec {
  std::string name;
  double size = 100;   // a square from (0, 0); 0: a glyph without contours
  double width = 500;
};

inline Contour square_contour(double size, double dx = 0) {
  Contour c;
  c.closed = true;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {size, 0.0}, {size, size}, {0.0, size}}) {
    Node n;
    n.x = x + dx;
    n.y = y;
    c.nodes.push_back(n);
  }
  return c;
}

// A star polygon of n points, each joined to the one about half way round:
// edges that cross each other on the order of n² times.
inline OutlinePath star(int n) {
  int k = n / 2 - 1;
  while (std::gcd(n, k) != 1) --k;
  OutlinePath p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * k * i / n;
    const Point q{500 + 400 * std::cos(a), 500 + 400 * std::sin(a)};
    if (i == 0) {
      p.move_to(q);
    } else {
      p.line_to(q);
    }
  }
  p.close();
  return p;
}

inline FontSession make_source(const std::vector<GlyphSpec>& glyphs,
                               const std::vector<std::string>& masters = {"Regular"}) {
  FontSession s;
  s.family = "Essai";
  Font font;
  font.masters.clear();
  for (std::size_t i = 0; i < masters.size(); ++i) {
    SessionMaster m;
    m.name = masters[i];
    m.id = "m" + std::to_string(i);
    m.ascender = 750;
    m.descender = -250;
    m.x_height = 500;
    m.cap_height = 700;
    s.masters.push_back(m);
  }
  for (const GlyphSpec& g : glyphs) {
    Glyph glyph;
    glyph.name = g.name;
    for (const SessionMaster& m : s.masters) {
      Layer layer;
      layer.width = g.width;
      if (g.size > 0) layer.contours.push_back(square_contour(g.size));
      glyph.layers[m.id] = layer;
    }
    SessionItem item;
    item.name = g.name;
    s.row_by_name[g.name] = s.rows.size();
    s.rows.push_back(item);
    font.glyphs.push_back(glyph);
  }
  rebuild_glyph_index(font);
  s.model = std::make_shared<const Font>(std::move(font));
  s.units_per_em = 1000;
  return s;
}

// A test's change to an opened model: the session gets a copy of its own
// to change, as a reloaded source would give it; no build shares it.
inline Font& edited_model(FontSession& s) {
  auto copy = std::make_shared<Font>(*s.model);
  Font& font = *copy;
  s.model = std::move(copy);
  return font;
}

inline App app_with(FontSession s) {
  App app;
  app.source = std::move(s);
  app.review.passes.emplace_back();
  app.review.current = 0;
  for (std::size_t i = 0; i < app.source->rows.size(); ++i) app.list.push_back(i);
  app.lang = true;
  // Every entry its own grey, so tests tell the colours apart.
  Palette pal;
  for (std::size_t i = 0; i < kPaletteSize; ++i) {
    const auto v = static_cast<std::uint8_t>(10 + 10 * i);
    pal.colors[i] = Rgba{v, v, v, 255};
  }
  app.palette = std::make_shared<const Palette>(pal);
  return app;
}

}  // namespace tv::view_test
