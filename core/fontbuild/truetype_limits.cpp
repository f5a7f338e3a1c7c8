#include "core/fontbuild/truetype_limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "core/base/font_numbers.h"
#include "core/base/message.h"
#include "core/fontbuild/quadratic_outlines.h"
#include "core/fontbuild/ufo_export.h"
#include "core/geom/cu2qu.h"
#include "core/model/layer_outline.h"

namespace tv {
namespace {

constexpr double max_coordinate = 32767.0;
constexpr double min_coordinate = -32768.0;
// The compiler stores the last point's index and the number of contours in
// signed 16-bit words: 32,768 points fit, 32,767 contours.
constexpr std::size_t max_points = 32768;
constexpr std::size_t max_contours = 32767;
// The maximum profile counts a composite's placed points in an unsigned word.
constexpr std::size_t max_composite_points = 65535;
// Each point is stored as its step from the one before, in a signed word.
constexpr double max_step = 32767.0;
constexpr double min_step = -32768.0;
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

// At most as many points as the conversion gives the layer's own contours:
// a curve becomes at most max_quadratic_pieces controls and its end.
std::size_t most_points(const Layer& layer) {
  std::size_t n = 0;
  for (const Contour& c : layer.contours) {
    for (const Node& node : c.nodes) n += node.kind == NodeKind::Curve ? max_quadratic_pieces + 1 : 1;
  }
  return n;
}

// One contour of every source of a variable font converted with one number
// of pieces per curve, as the compiler converts them, taken at source
// `self`; what cannot be converted together is converted alone.
std::optional<UfoContour> converted_with_sources(const std::vector<std::vector<UfoContour>>& sources,
                                                 std::size_t self, std::size_t i, double error) {
  std::vector<std::vector<CubicCurve>> curves;
  for (const std::vector<UfoContour>& source : sources) {
    std::optional<std::vector<CubicCurve>> c;
    if (i < source.size()) c = contour_curves(source[i]);
    if (!c || (!curves.empty() && c->size() != curves.front().size())) {
      return quadratic_contour(sources[self][i], error);
    }
    curves.push_back(std::move(*c));
  }
  const std::vector<double> errors(sources.size(), error);
  std::vector<std::vector<Point>> splines;
  std::vector<CubicCurve> same(sources.size());
  for (std::size_t k = 0; k < curves[self].size(); ++k) {
    for (std::size_t s = 0; s < curves.size(); ++s) same[s] = curves[s][k];
    std::optional<std::vector<std::vector<Point>>> all = cubics_to_quadratics(same, errors);
    if (!all) return std::nullopt;
    splines.push_back(std::move((*all)[self]));
  }
  std::size_t next = 0;
  return quadratic_contour(sources[self][i], [&](const CubicCurve&) -> std::optional<std::vector<Point>> {
    if (next >= splines.size()) return std::nullopt;
    return splines[next++];
  });
}

// The points of a glyph as the glyph table stores them, its components'
// placed points counted, for one layer key. Converting is the costly part:
// it is done only for the glyphs whose bound may pass a limit.
class StoredPoints {
 public:
  StoredPoints(const Font& font, const std::string& key)
      : font_(font),
        key_(key),
        variable_(!font.axes.empty() && font.masters.size() >= 2),
        error_(quadratic_error_per_em * font.info.upm),
        most_(font.glyphs.size()),
        exact_(font.glyphs.size()) {}

  // The layer's own contours as the compiler stores them: each curve a
  // quadratic spline, the direction reversed; in a variable font the same
  // curve of every source with one number of pieces. A contour the
  // conversion leaves alone keeps its points.
  std::vector<UfoContour> contours(const Glyph& glyph) const {
    auto it = glyph.layers.find(key_);
    if (it == glyph.layers.end()) return {};
    const std::vector<UfoContour> own = contours_to_ufo(it->second.contours, true);
    std::vector<std::vector<UfoContour>> sources;
    std::size_t self = 0;
    if (variable_ && glyph.layers.size() > 1) {
      for (const auto& [key, layer] : glyph.layers) {
        if (key == key_) self = sources.size();
        sources.push_back(key == key_ ? own : contours_to_ufo(layer.contours, true));
      }
    }
    std::vector<UfoContour> out;
    out.reserve(own.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
      std::optional<UfoContour> q = sources.empty() ? quadratic_contour(own[i], error_)
                                                    : converted_with_sources(sources, self, i, error_);
      out.push_back(q ? std::move(*q) : own[i]);
    }
    return out;
  }

  // The glyph's own points and those its components place, converted when
  // `exact`, else the most the conversion can give.
  std::size_t points(std::size_t glyph, bool exact) {
    std::optional<std::size_t>& known = exact ? exact_[glyph] : most_[glyph];
    if (known) return *known;
    std::size_t n = 0;
    const Glyph& g = font_.glyphs[glyph];
    auto it = g.layers.find(key_);
    if (it != g.layers.end()) {
      if (exact) {
        for (const UfoContour& c : contours(g)) n += c.points.size();
      } else {
        n = most_points(it->second);
      }
      for (const Component& c : it->second.components) {
        if (std::optional<std::size_t> base = glyph_index_by_name(font_, c.base)) n += points(*base, exact);
      }
    }
    known = n;
    return n;
  }

 private:
  const Font& font_;
  std::string key_;
  bool variable_;
  double error_;
  std::vector<std::optional<std::size_t>> most_;
  std::vector<std::optional<std::size_t>> exact_;
};

// The first step from one stored point to the next (from the origin for the
// first) that a signed word cannot hold.
std::optional<double> step_fault(const std::vector<UfoContour>& contours) {
  double px = 0, py = 0;
  for (const UfoContour& c : contours) {
    for (const UfoPoint& p : c.points) {
      const double x = ot_round(p.x), y = ot_round(p.y);
      for (double d : {x - px, y - py}) {
        if (d < min_step || d > max_step) return d;
      }
      px = x, py = y;
    }
  }
  return std::nullopt;
}

// `absolute` when the font stores the layer's coordinates as they are: a
// static font's, or a variable font's default source, the others being
// stored as deltas from it (the compiler's variations step checks those).
std::optional<std::string> layer_fault(const Font& font, std::size_t index, const Layer& layer,
                                       const std::string& key, StoredPoints& stored, bool absolute) {
  if (layer.width < 0 || std::round(layer.width) > 65535.0) {
    return message(MessageKey::truetype_advance, {shown(layer.width)});
  }
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (const Contour& c : layer.contours) {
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
  // Components among contours are drawn into the glyph's own outline; a
  // glyph of components alone keeps them, its placed points counted apart.
  const bool composite = layer.contours.empty() && !layer.components.empty();
  const std::size_t limit = composite ? max_composite_points : max_points;
  if (stored.points(index, false) > limit) {
    const std::size_t points = stored.points(index, true);
    if (points > limit) {
      return message(composite ? MessageKey::truetype_placed_points : MessageKey::truetype_points,
                     {std::to_string(points)});
    }
  }
  if (!absolute) {
    if (layer.components.size() > max_components) {
      return message(MessageKey::truetype_components, {std::to_string(layer.components.size())});
    }
    return std::nullopt;
  }
  if (any) {
    if (std::optional<double> v = outside(x0, y0, x1, y1)) return message(MessageKey::truetype_coordinate, {shown(*v)});
    // The conversion's controls stay within the nodes' box widened by its
    // size on each side, so no step can pass three sizes of the box that
    // holds the nodes and the origin, from which the first step is taken.
    const double size = std::max(std::max(x1, 0.0) - std::min(x0, 0.0), std::max(y1, 0.0) - std::min(y0, 0.0));
    if (3 * size + 8 > max_step) {
      if (std::optional<double> d = step_fault(stored.contours(font.glyphs[index]))) {
        return message(MessageKey::truetype_step, {shown(*d)});
      }
    }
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

// The layer key whose coordinates a variable font stores as they are: its
// default source's, the master at every axis's default. Empty for a static
// font, or when no master lies there (every layer is then checked whole).
std::string absolute_layer_key(const Font& font) {
  if (font.axes.empty() || font.masters.size() < 2) return {};
  for (const Master& m : font.masters) {
    bool at_default = true;
    for (const Axis& a : font.axes) {
      auto it = m.location.find(a.tag);
      at_default = at_default && (it == m.location.end() ? a.default_value : it->second) == a.default_value;
    }
    if (at_default) return m.id;
  }
  return {};
}

}  // namespace

std::optional<std::string> truetype_limits_fault(const Font& font) {
  auto named = [](const Glyph& g, const std::string& what) {
    return message(MessageKey::bound_glyph, {message_value(g.name), what});
  };
  // Without an exported ".notdef" the compiler adds one, first.
  const bool has_notdef = std::any_of(font.glyphs.begin(), font.glyphs.end(),
                                      [](const Glyph& g) { return g.export_ && g.name == ".notdef"; });
  std::size_t exported = has_notdef ? 0 : 1;
  for (const Glyph& g : font.glyphs) {
    if (!g.export_) continue;
    if (++exported > max_glyphs) {
      std::size_t all = has_notdef ? 0 : 1;
      for (const Glyph& h : font.glyphs) all += h.export_;
      return named(g, has_notdef ? message(MessageKey::truetype_glyphs, {std::to_string(all)})
                                 : message(MessageKey::truetype_glyphs_with_notdef, {std::to_string(all)}));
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
  const std::string absolute = absolute_layer_key(font);
  std::map<std::string, StoredPoints> stored;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& g = font.glyphs[i];
    if (!g.export_) continue;
    for (const auto& [key, layer] : g.layers) {
      StoredPoints& at = stored.try_emplace(key, font, key).first->second;
      if (std::optional<std::string> fault = layer_fault(font, i, layer, key, at, absolute.empty() || key == absolute)) return named(g, *fault);
    }
  }
  return std::nullopt;
}

}  // namespace tv
