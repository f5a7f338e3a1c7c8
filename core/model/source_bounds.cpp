#include "core/model/source_bounds.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/message.h"

namespace tv {
namespace {

// The shortest text that reads back as the same number.
std::string shown_number(double v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// NaN fails the comparison too.
bool within(double v, double limit) { return std::fabs(v) <= limit; }

struct Check {
  std::optional<std::string> fault;

  // `what` makes the coded message naming the number; it is called only on
  // a fault, since a large font has millions of numbers to check.
  template <class What>
  bool number(double v, double limit, What&& what) {
    if (within(v, limit)) return true;
    fault = message(MessageKey::bound_exceeded,
                    {what(), shown_number(v), std::to_string(static_cast<long long>(limit))});
    return false;
  }

  // A number whose message takes no value of the document.
  bool number(double v, double limit, MessageKey key) {
    return number(v, limit, [key] { return message(key); });
  }

  bool brush(const Brush& b) {
    const double numbers[] = {b.min, b.max, b.gamma, b.taper, b.angle, b.edge, b.smoothing, b.melt};
    for (double v : numbers) {
      if (!number(v, max_brush_number, [&] { return message(MessageKey::bound_brush_number, {b.name}); })) return false;
    }
    return true;
  }

  bool contours(const std::vector<Contour>& list, std::size_t& nodes) {
    for (const Contour& c : list) {
      nodes += c.nodes.size();
      if (nodes > max_nodes_per_layer) {
        fault = message(MessageKey::bound_points, {std::to_string(max_nodes_per_layer)});
        return false;
      }
      if (c.ink && !brush(*c.ink)) return false;
      for (const Node& n : c.nodes) {
        if (!number(n.x, max_source_coordinate, MessageKey::bound_coordinate) ||
            !number(n.y, max_source_coordinate, MessageKey::bound_coordinate)) {
          return false;
        }
        if (n.w && !number(*n.w, max_brush_number, MessageKey::bound_node_pressure)) {
          return false;
        }
        if (n.cap && !number(*n.cap, max_brush_number, MessageKey::bound_node_cap)) {
          return false;
        }
      }
    }
    return true;
  }

  bool layer(const Layer& l) {
    if (!number(l.width, max_source_coordinate, MessageKey::bound_advance)) return false;
    std::size_t nodes = 0;
    if (!contours(l.contours, nodes) || !contours(l.background, nodes)) return false;
    if (l.ink && !brush(*l.ink)) return false;
    for (const Component& c : l.components) {
      auto scale = [&] { return message(MessageKey::bound_component_scale, {c.base}); };
      auto offset = [&] { return message(MessageKey::bound_component_offset, {c.base}); };
      for (int i = 0; i < 4; ++i) {
        if (!number(c.xform[i], max_component_scale, scale)) return false;
      }
      if (!number(c.xform[4], max_source_coordinate, offset) || !number(c.xform[5], max_source_coordinate, offset)) {
        return false;
      }
    }
    for (const Anchor& a : l.anchors) {
      if (!number(a.x, max_source_coordinate, [&] { return message(MessageKey::bound_anchor, {a.name}); }) ||
          !number(a.y, max_source_coordinate, [&] { return message(MessageKey::bound_anchor, {a.name}); })) {
        return false;
      }
    }
    return true;
  }

  bool glyph(const Glyph& g) {
    for (const auto& [key, l] : g.layers) {
      if (!layer(l)) return false;
    }
    for (const LiquidStroke& s : g.liquid) {
      for (const LiquidNode& n : s.nodes) {
        if (!number(n.x, max_source_coordinate, MessageKey::bound_coordinate) ||
            !number(n.y, max_source_coordinate, MessageKey::bound_coordinate) ||
            !number(n.r, max_source_coordinate, MessageKey::bound_radius)) {
          return false;
        }
      }
    }
    return true;
  }
};

// The size of every layer's component tree under one layer key, each
// layer measured once: leaves (saturating) and nesting depth. The walk goes
// no deeper than one level past the bound, so a chain of any length costs
// a few frames; a tree cut there is refused by the query that cut it.
class Trees {
 public:
  Trees(const Font& font, const std::string& key) : font_(font), key_(key) {}

  struct Size {
    std::uint64_t leaves = 0;
    // Nodes of the contours drawn, each use counted (saturating).
    std::uint64_t points = 0;
    unsigned depth = 0;
    // How much the tree's transformations may enlarge a coordinate: the
    // largest product of their linear parts' norms along a branch.
    double gain = 1.0;
  };

  Size of(const Layer& layer, unsigned level = 0) {
    auto found = done_.find(&layer);
    if (found != done_.end()) return found->second;
    if (level > max_component_nesting) return Size{1, 0, 1, 1.0};
    // A layer met again while it is being measured closes a cycle, which
    // counts as nothing here.
    if (std::find(open_.begin(), open_.end(), &layer) != open_.end()) return Size{0, 0, 0, 0.0};
    open_.push_back(&layer);
    Size size{1, own_points(layer), 0, 1.0};
    for (const Component& c : layer.components) {
      const Layer* base = base_layer(c);
      if (!base) continue;
      const Size sub = of(*base, level + 1);
      size.leaves = std::min<std::uint64_t>(size.leaves + sub.leaves, max_component_expansion + 1);
      size.points = std::min<std::uint64_t>(size.points + sub.points, max_expanded_points + 1);
      size.depth = std::max(size.depth, sub.depth + 1);
      const Xform& x = c.xform;
      const double norm = std::max(std::fabs(x[0]) + std::fabs(x[2]), std::fabs(x[1]) + std::fabs(x[3]));
      size.gain = std::min(std::max(size.gain, norm * sub.gain), 1e300);
    }
    open_.pop_back();
    done_.emplace(&layer, size);
    return size;
  }

 private:
  static std::uint64_t own_points(const Layer& layer) {
    std::uint64_t n = 0;
    for (const Contour& c : layer.contours) n += c.nodes.size();
    return n;
  }

  const Layer* base_layer(const Component& c) const {
    const auto gi = glyph_index_by_name(font_, c.base);
    if (!gi) return nullptr;
    const auto& layers = font_.glyphs[*gi].layers;
    const auto it = layers.find(key_);
    return it == layers.end() ? nullptr : &it->second;
  }

  const Font& font_;
  const std::string& key_;
  std::unordered_map<const Layer*, Size> done_;
  std::vector<const Layer*> open_;  // layers being measured, outermost first
};

}  // namespace

std::optional<std::string> source_bounds_fault(const Font& font) {
  auto named = [](const Glyph& g, const std::string& what) {
    return message(MessageKey::bound_glyph, {g.name, what});
  };
  for (const Glyph& g : font.glyphs) {
    Check check;
    if (!check.glyph(g)) return named(g, *check.fault);
  }
  // Component trees, per layer key that some glyph uses.
  std::vector<std::string> keys;
  for (const Glyph& g : font.glyphs) {
    for (const auto& [key, l] : g.layers) {
      if (!l.components.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) {
        keys.push_back(key);
      }
    }
  }
  for (const std::string& key : keys) {
    Trees trees(font, key);
    for (const Glyph& g : font.glyphs) {
      auto it = g.layers.find(key);
      if (it == g.layers.end() || it->second.components.empty()) continue;
      const Trees::Size size = trees.of(it->second);
      if (size.depth > max_component_nesting) {
        return named(g, message(MessageKey::bound_nesting, {std::to_string(max_component_nesting)}));
      }
      if (!(size.gain <= max_component_scale)) {
        return named(g, message(MessageKey::bound_gain,
                                {std::to_string(static_cast<long long>(max_component_scale))}));
      }
      if (size.leaves > max_component_expansion) {
        return named(g, message(MessageKey::bound_expansion, {std::to_string(max_component_expansion)}));
      }
      if (size.points > max_expanded_points) {
        return named(g, message(MessageKey::bound_expanded_points, {std::to_string(max_expanded_points)}));
      }
    }
  }
  return std::nullopt;
}

}  // namespace tv
