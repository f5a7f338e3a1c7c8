#include "core/model/layer_outline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/path.h"
#include "core/ink/ink.h"
#include "core/model/contour_path.h"

namespace tv {
namespace {

// Components are drawn down to depth 9 and measured down to depth 8, so a
// glyph that uses itself k times would cost about k^9 copies. Work beneath
// a component that repeats a layer already being drawn is charged to a
// small budget, so that a cyclic font gives a finite result at once while
// acyclic fonts and the single self-reference keep their full result. The
// overall caps only stop absurd acyclic fan-outs.
constexpr std::size_t cyclic_visit_budget = 64;
constexpr std::size_t total_visit_budget = 1u << 16;
constexpr std::size_t total_element_budget = 1u << 20;

struct Walk {
  const Font& font;
  std::string key;  // std::map of layers has no lookup by string_view
  std::vector<const Layer*> stack;  // layers being drawn, outermost first
  std::size_t cyclic_visits = 0;
  std::size_t visits = 0;
  std::size_t elements = 0;
  std::size_t refused = 0;  // components a budget left out
  LayerBoundsMemo* memo = nullptr;

  // The base glyph's layer of a component, or none when it is skipped.
  const Layer* base_layer(const Component& c) const {
    const auto gi = glyph_index_by_name(font, c.base);
    if (!gi) return nullptr;
    const auto& layers = font.glyphs[*gi].layers;
    const auto it = layers.find(key);
    return it == layers.end() ? nullptr : &it->second;
  }

  bool on_stack(const Layer* l) const {
    return std::find(stack.begin(), stack.end(), l) != stack.end();
  }

  // Whether one more component may be visited; counts it when it may.
  bool admit(bool cyclic) {
    if (visits >= total_visit_budget || (cyclic && cyclic_visits >= cyclic_visit_budget)) {
      ++refused;
      return false;
    }
    if (cyclic) ++cyclic_visits;
    ++visits;
    return true;
  }
};

// The glyph that holds the layer under the walk's key, for the ink of a
// font of several masters (its strokes are cut where all its layers are).
const Glyph* holder(const Walk& w, const Layer& layer) {
  if (!layer.ink || w.font.masters.size() < 2) return nullptr;
  for (const Glyph& g : w.font.glyphs) {
    const auto it = g.layers.find(w.key);
    if (it != g.layers.end() && &it->second == &layer) return &g;
  }
  return nullptr;
}

OutlinePath shown_path(const Walk& w, const Layer& layer) {
  if (!layer.ink) return layer_path(layer);
  const Glyph* g = holder(w, layer);
  const ShownInk shown = ink_layer_shown(layer, g, g ? w.font.masters.size() : 1);
  OutlinePath path;
  for (const Contour& c : shown.layer.contours) append_contour_path(c, path);
  return path;
}

void outline(Walk& w, const Layer& layer, const Affine& m, unsigned depth, bool in_cycle,
             OutlinePath& path) {
  const OutlinePath own = shown_path(w, layer);
  if (w.elements + own.elements.size() > total_element_budget) return;
  w.elements += own.elements.size();
  append_transformed(path, own, m);
  if (depth >= 9) return;
  w.stack.push_back(&layer);
  for (const Component& c : layer.components) {
    const Layer* base = w.base_layer(c);
    if (!base) continue;
    const bool cyclic = in_cycle || w.on_stack(base);
    if (!w.admit(cyclic)) continue;
    outline(w, *base, compose(m, c.xform), depth + 1, cyclic, path);
  }
  w.stack.pop_back();
}

std::optional<Box> bounds(Walk& w, const Layer& layer, unsigned depth, bool in_cycle) {
  // A box is kept only when it owes nothing to a cycle or a budget, and so
  // to nothing but the layer and the depth.
  if (w.memo && !in_cycle) {
    if (const std::optional<Box>* kept = w.memo->find(layer, depth)) return *kept;
  }
  const std::size_t cyclic_before = w.cyclic_visits, refused_before = w.refused;
  auto kept = [&](const std::optional<Box>& box) {
    if (w.memo && !in_cycle && w.cyclic_visits == cyclic_before && w.refused == refused_before) {
      w.memo->keep(layer, depth, box);
    }
    return box;
  };
  OutlinePath own;
  if (layer.ink) {
    // The box of the ink the build writes, not of the spines widened by the
    // brush as given: the nib is bounded, a broad nib reaches past half its
    // width, a cut end runs along its cut line. The build inks the same
    // layer on the same thread next, from the cache.
    const Glyph* g = holder(w, layer);
    const Layer inked = g ? ink_layer_for_font(*g, layer, w.font.masters.size()) : ink_layer(layer);
    for (const Contour& c : inked.contours) append_contour_path(c, own);
  } else {
    for (const Contour& c : layer.contours) append_contour_path(c, own);
  }
  std::optional<Box> box;
  if (!own.empty()) box = path_bounds(own).value_or(Box{});
  if (depth >= 8) return kept(box);
  w.stack.push_back(&layer);
  for (const Component& c : layer.components) {
    const Layer* base = w.base_layer(c);
    if (!base) continue;
    const bool cyclic = in_cycle || w.on_stack(base);
    if (!w.admit(cyclic)) continue;
    const std::optional<Box> b = bounds(w, *base, depth + 1, cyclic);
    if (!b) continue;
    const Box mapped = transform_box(c.xform, *b);
    box = box ? join(*box, mapped) : mapped;
  }
  w.stack.pop_back();
  return kept(box);
}

}  // namespace

OutlinePath layer_path(const Layer& layer) {
  if (layer.ink) {
    const Layer inked = ink_layer_shown(layer, nullptr, 1).layer;
    // The inked layer has no brush; should the engine leave one, its
    // contours are drawn as they are rather than inked again.
    OutlinePath path;
    for (const Contour& c : inked.contours) append_contour_path(c, path);
    return path;
  }
  OutlinePath path;
  for (const Contour& c : layer.contours) append_contour_path(c, path);
  return path;
}

void append_layer_outline(const Font& font, const Layer& layer, std::string_view key,
                          const Affine& m, std::uint8_t depth, OutlinePath& path) {
  Walk w{font, std::string(key), {}, 0, 0, 0};
  outline(w, layer, m, depth, false, path);
}

std::optional<Box> layer_bounds(const Font& font, const Layer& layer, std::string_view key,
                                std::uint8_t depth) {
  Walk w{font, std::string(key), {}, 0, 0, 0};
  return bounds(w, layer, depth, false);
}

std::optional<Box> layer_bounds(const Font& font, const Layer& layer, std::string_view key,
                                std::uint8_t depth, LayerBoundsMemo& memo) {
  Walk w{font, std::string(key), {}, 0, 0, 0};
  w.memo = &memo;
  return bounds(w, layer, depth, false);
}

Layer clone_layer(const Layer& layer) {
  // Every member is a value type, so the copy shares nothing.
  return layer;
}

}  // namespace tv
