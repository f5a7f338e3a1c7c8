/*
 * Compares glyphs across the masters of a font and words the first mismatch found. The font-level
 * search asks for a verdict on each exported glyph; that check takes the first master's layer as
 * the base and compares the other masters' layers, then the intermediate ones, against it. Nothing
 * is modified, and an empty optional means no difference was found.
 */
#include "core/fontbuild/interpolation.h"

#include <algorithm>

#include "core/base/message.h"
#include "core/model/design_space.h"

namespace tv {
namespace {

// Off-curve nodes match only each other, and on-curve nodes must be of the very same kind.
bool compatible_kinds(NodeKind a, NodeKind b) {
  bool off_a = a == NodeKind::Off;
  bool off_b = b == NodeKind::Off;
  if (off_a || off_b) return off_a && off_b;
  return a == b;
}

std::string count(std::size_t n) { return std::to_string(n); }

}  // namespace

// The views point into the anchors' own strings, so the result must not outlive the vector passed
// in.
std::vector<std::string_view> sorted_anchor_names(const std::vector<Anchor>& anchors) {
  std::vector<std::string_view> names;
  names.reserve(anchors.size());
  for (const Anchor& a : anchors) names.emplace_back(a.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Sizes are compared before elements, which keeps every index into b within range.
std::optional<std::string> compare_layers(const Layer& a, const Layer& b) {
  if (a.contours.size() != b.contours.size()) {
    return message(MessageKey::interp_contour_count, {count(a.contours.size()), count(b.contours.size())});
  }
  for (std::size_t i = 0; i < a.contours.size(); ++i) {
    const Contour& ca = a.contours[i];
    const Contour& cb = b.contours[i];
    const std::string number = count(i + 1);
    if (ca.nodes.size() != cb.nodes.size()) {
      return message(MessageKey::interp_node_count,
                     {number, count(ca.nodes.size()), count(cb.nodes.size())});
    }
    if (ca.closed != cb.closed) return message(MessageKey::interp_open_closed, {number});
    for (std::size_t k = 0; k < ca.nodes.size(); ++k) {
      if (!compatible_kinds(ca.nodes[k].kind, cb.nodes[k].kind)) {
        return message(MessageKey::interp_node_kinds, {number, count(k + 1)});
      }
    }
  }
  if (a.components.size() != b.components.size()) {
    return message(MessageKey::interp_component_count,
                   {count(a.components.size()), count(b.components.size())});
  }
  // Components are paired by position: the same bases in another order count as a difference.
  for (std::size_t i = 0; i < a.components.size(); ++i) {
    if (a.components[i].base != b.components[i].base) {
      return message(MessageKey::interp_component_bases, {a.components[i].base, b.components[i].base});
    }
  }
  // Sorting makes anchor order irrelevant, but duplicates still count: top, top differs from top.
  if (sorted_anchor_names(a.anchors) != sorted_anchor_names(b.anchors)) return message(MessageKey::interp_anchors);
  return std::nullopt;
}

std::optional<std::string> check_glyph_compatibility(const Font& font, const Glyph& glyph) {
  if (glyph.layers.empty() || font.masters.empty()) return std::nullopt;
  auto base = glyph.layers.find(font.masters.front().id);
  // Without a base layer there is nothing to compare with, so the glyph passes.
  if (base == glyph.layers.end()) return std::nullopt;
  for (std::size_t m = 1; m < font.masters.size(); ++m) {
    const Master& master = font.masters[m];
    auto it = glyph.layers.find(master.id);
    if (it == glyph.layers.end()) return master.name + " : " + message(MessageKey::interp_layer_missing);
    if (auto diff = compare_layers(base->second, it->second)) return master.name + " : " + *diff;
  }
  // Intermediate layers come last and are reported under their layer name instead of a master's.
  for (const std::string& name : intermediate_layer_names(glyph)) {
    if (auto diff = compare_layers(base->second, glyph.layers.at(name))) return name + " : " + *diff;
  }
  return std::nullopt;
}

std::vector<Incompatibility> find_incompatible_glyphs(const Font& font) {
  std::vector<Incompatibility> out;
  if (font.masters.size() < 2) return out;
  for (const Glyph& g : font.glyphs) {
    if (!g.export_) continue;
    if (auto reason = check_glyph_compatibility(font, g)) out.push_back({g.name, std::move(*reason)});
  }
  return out;
}

}  // namespace tv
