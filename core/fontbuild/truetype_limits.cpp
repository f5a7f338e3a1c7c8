#include "core/fontbuild/truetype_limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/base/message.h"
#include "core/model/layer_outline.h"

namespace tv {
namespace {

constexpr double max_coordinate = 32767.0;
constexpr double min_coordinate = -32768.0;
constexpr std::size_t max_points = 32767;
constexpr std::size_t max_contours = 32767;
constexpr std::size_t max_components = 65535;
constexpr std::size_t max_glyphs = 65535;  // with ".notdef", which the compiler adds

// A value as the font would hold it: rounded to a whole unit.
std::string shown(double v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::round(v));
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

bool fits(double v) {
  const double r = std::round(v);
  return r >= min_coordinate && r <= max_coordinate;
}

// The first coordinate of the box, or of the points, a font cannot hold.
std::optional<double> outside(double x0, double y0, double x1, double y1) {
  for (double v : {x0, y0, x1, y1}) {
    if (!fits(v)) return v;
  }
  return std::nullopt;
}

// Components that lead back to the glyph they start from, per layer key:
// the base at which the first cycle met closes.
class Cycles {
 public:
  Cycles(const Font& font, const std::string& key)
      : font_(font), key_(key), state_(font.glyphs.size(), State::Todo) {}

  std::optional<std::string> closing(std::size_t glyph) {
    if (state_[glyph] == State::Done) return std::nullopt;
    if (state_[glyph] == State::Open) return font_.glyphs[glyph].name;
    state_[glyph] = State::Open;
    auto it = font_.glyphs[glyph].layers.find(key_);
    if (it != font_.glyphs[glyph].layers.end()) {
      for (const Component& c : it->second.components) {
        const std::optional<std::size_t> base = glyph_index_by_name(font_, c.base);
        if (!base) continue;
        if (std::optional<std::string> name = closing(*base)) return name;
      }
    }
    state_[glyph] = State::Done;
    return std::nullopt;
  }

 private:
  enum class State : std::uint8_t { Todo, Open, Done };
  const Font& font_;
  const std::string& key_;
  std::vector<State> state_;
};

std::optional<std::string> layer_fault(const Font& font, const Layer& layer, const std::string& key) {
  if (layer.width < 0 || std::round(layer.width) > 65535.0) {
    return message(MessageKey::truetype_advance, {shown(layer.width)});
  }
  std::size_t points = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (const Contour& c : layer.contours) {
    points += c.nodes.size();
    for (const Node& n : c.nodes) {
      if (!any) {
        x0 = x1 = n.x;
        y0 = y1 = n.y;
        any = true;
      }
      x0 = std::min(x0, n.x), x1 = std::max(x1, n.x);
      y0 = std::min(y0, n.y), y1 = std::max(y1, n.y);
    }
  }
  if (layer.contours.size() > max_contours) {
    return message(MessageKey::truetype_contours, {std::to_string(layer.contours.size())});
  }
  if (points > max_points) return message(MessageKey::truetype_points, {std::to_string(points)});
  if (any) {
    if (std::optional<double> v = outside(x0, y0, x1, y1)) return message(MessageKey::truetype_coordinate, {shown(*v)});
  }
  if (layer.components.size() > max_components) {
    return message(MessageKey::truetype_components, {std::to_string(layer.components.size())});
  }
  for (const Component& c : layer.components) {
    for (double v : {c.xform[4], c.xform[5]}) {
      if (!fits(v)) return message(MessageKey::truetype_offset, {message_value(c.base), shown(v)});
    }
  }
  if (!layer.components.empty()) {
    if (std::optional<Box> box = layer_bounds(font, layer, key, 0)) {
      if (std::optional<double> v = outside(box->x0, box->y0, box->x1, box->y1)) {
        return message(MessageKey::truetype_coordinate, {shown(*v)});
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> truetype_limits_fault(const Font& font) {
  auto named = [](const Glyph& g, const std::string& what) {
    return message(MessageKey::bound_glyph, {message_value(g.name), what});
  };
  std::size_t exported = 0;
  for (const Glyph& g : font.glyphs) {
    if (!g.export_) continue;
    if (++exported > max_glyphs) {
      std::size_t all = 0;
      for (const Glyph& h : font.glyphs) all += h.export_;
      return named(g, message(MessageKey::truetype_glyphs, {std::to_string(all)}));
    }
  }
  // Cycles first: the box of a layer follows its components.
  std::vector<std::string> keys;
  for (const Glyph& g : font.glyphs) {
    for (const auto& [key, layer] : g.layers) {
      if (!layer.components.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
  }
  for (const std::string& key : keys) {
    Cycles cycles(font, key);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
      if (!font.glyphs[i].export_) continue;
      if (std::optional<std::string> base = cycles.closing(i)) {
        return named(font.glyphs[i], message(MessageKey::truetype_cycle, {message_value(*base)}));
      }
    }
  }
  for (const Glyph& g : font.glyphs) {
    if (!g.export_) continue;
    for (const auto& [key, layer] : g.layers) {
      if (std::optional<std::string> fault = layer_fault(font, layer, key)) return named(g, *fault);
    }
  }
  return std::nullopt;
}

}  // namespace tv
