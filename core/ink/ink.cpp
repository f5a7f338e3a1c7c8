#include "core/ink/ink.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/ink/path_toolkit.h"
#include "core/ink/silhouette_fit.h"
#include "core/ink/stroke_cache.h"
#include "core/ink/stroke_expansion.h"
#include "core/ink/stroke_outline.h"
#include "core/ink/stroke_pieces.h"
#include "core/model/layer_outline.h"

namespace tv {
namespace {

using Clock = std::chrono::steady_clock;

// Smoothing belongs to the quick expansion; the fitted outline ignores it.
Brush fit_brush(const Brush& b) {
  Brush out = b;
  out.smoothing = 0.0;
  return out;
}

// Round, untapered and unmelted: what the plain expansion draws faithfully.
// Written so that a NaN taper or melt fails.
bool simple_brush(const Brush& b) { return b.nib == Nib::Round && b.taper <= 0.0 && b.melt <= 0.0; }

std::size_t node_count(const std::vector<Contour>& contours) {
  std::size_t n = 0;
  for (const Contour& c : contours) n += c.nodes.size();
  return n;
}

template <class... Args>
std::string label(const char* format, Args... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

std::vector<Contour> stroke_contours(const Contour& stroke, const Brush& brush, bool for_build,
                                     std::uint64_t key) {
  if (auto hit = stroke_cache_get(key)) return std::move(*hit);
  const auto t0 = Clock::now();
  StrokePieces p = build_stroke_pieces(stroke, brush);
  profile_step(label("morceaux (%zu éléments)", p.pieces.elements.size()), t0);
  const auto t1 = Clock::now();
  std::vector<Contour> out = fit_silhouette(std::move(p.pieces), for_build, p.cuts, p.step, p.min_thickness);
  profile_step(label("silhouette (%zu contours, %zu nœuds)", out.size(), node_count(out)), t1);
  stroke_cache_put(key, out);
  return out;
}

}  // namespace

Layer ink_layer_full(const Layer& layer, bool for_build) {
  if (!layer.ink) return clone_layer(layer);
  const Brush layer_brush = fit_brush(*layer.ink);
  Layer out = clone_layer(layer);
  out.ink.reset();
  out.contours.clear();
  for (const Contour& c : layer.contours) {
    if (!c.closed) continue;
    Contour k = c;
    k.ink.reset();
    out.contours.push_back(std::move(k));
  }
  const std::size_t kept = out.contours.size();
  std::vector<std::uint64_t> keys;
  for (const Contour& c : layer.contours) {
    if (!c.closed) keys.push_back(stroke_key(c, c.ink ? fit_brush(*c.ink) : layer_brush, for_build));
  }
  // An unchanged layer costs one hash more than its strokes, and no union.
  const std::uint64_t layer_key = inked_layer_key(layer.contours, keys, layer_brush, for_build);
  if (auto hit = layer_cache_get(layer_key)) {
    out.contours = std::move(*hit);
    return out;
  }
  int strokes = 0;
  std::vector<Contour> collected;
  for (const Contour& c : layer.contours) {
    if (c.closed) continue;
    const Brush brush = c.ink ? fit_brush(*c.ink) : layer_brush;
    for (Contour& made : stroke_contours(c, brush, for_build, keys[static_cast<std::size_t>(strokes)]))
      collected.push_back(std::move(made));
    ++strokes;
  }
  if (collected.empty()) {
    layer_cache_put(layer_key, out.contours);
    return out;
  }
  for (Contour& c : collected) out.contours.push_back(std::move(c));

  if (kept > 0 || strokes >= 2) {
    const auto t = Clock::now();
    merge_pieces(out.contours);  // on failure the silhouettes stay as they are
    profile_step(label("fusion de %d silhouettes (%zu nœuds)", strokes, node_count(out.contours)), t);
  }
  if (layer_brush.melt > 0.0) {
    // Growing and shrinking by one radius closes the notches where strokes meet.
    const auto t = Clock::now();
    const double grown = layer_brush.melt * layer_brush.max * 0.5;
    const double r = grown > 1.0 ? grown : 1.0;  // a NaN width melts by 1
    if (stroke_outline(out.contours, OutlineMode::Grow, r)) {
      merge_pieces(out.contours);
      stroke_outline(out.contours, OutlineMode::Shrink, r);
      merge_pieces(out.contours);
    }
    profile_step(label("fusion des jonctions (rayon %.0f)", r), t);
  }
  layer_cache_put(layer_key, out.contours);
  return out;
}

Layer ink_layer(const Layer& layer) {
  if (!layer.ink) return clone_layer(layer);
  bool fast = simple_brush(*layer.ink);
  for (const Contour& c : layer.contours) fast = fast && (!c.ink || simple_brush(*c.ink));
  if (fast) {
    Layer out = expand_strokes(layer, std::nullopt);
    if (merge_pieces(out.contours)) return out;
  }
  return ink_layer_full(layer, true);
}

}  // namespace tv
