#include "core/glyphs/glyphs_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/base/message.h"
#include "core/geom/path.h"
#include "core/glyphdata/glyph_category.h"
#include "core/model/contour_path.h"
#include "core/model/design_space.h"
#include "core/model/layer_outline.h"
#include "core/model/source_bounds.h"

namespace tv {

namespace {

// Bytes that are not UTF-8 become U+FFFD, one for each.
std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool good = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; good && k < len; ++k) {
      good = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    }
    if (good && len > 1) {
      std::uint32_t cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      static const std::uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
      good = cp >= smallest[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000);
    }
    if (good) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// The last component without its last extension; a package path may end
// with a separator.
std::string file_stem_of(const std::filesystem::path& path) {
  std::filesystem::path name = path.filename();
  if (name.empty()) name = path.parent_path().filename();
  return valid_utf8(name.stem().native());
}

std::string master_id(std::size_t position) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "m%02zu", position);
  return buf;
}

std::string first_value(const GlyphsSource& src, const char* key) {
  auto it = src.properties.find(key);
  if (it == src.properties.end() || it->second.empty()) return {};
  return it->second.front().second;
}

Location location_of(std::span<const GlyphsAxis> axes, const std::vector<double>& values) {
  Location loc;
  std::size_t n = std::min(axes.size(), values.size());
  for (std::size_t i = 0; i < n; ++i) loc.insert_or_assign(axes[i].tag, values[i]);
  return loc;
}

void restrict_to(Location& loc, const std::set<std::string>& kept) {
  for (auto it = loc.begin(); it != loc.end();) {
    it = kept.count(it->first) ? std::next(it) : loc.erase(it);
  }
}

bool is_quadratic(GlyphsNodeType t) {
  return t == GlyphsNodeType::QCurve || t == GlyphsNodeType::QCurveSmooth;
}

bool is_off_curve(const GlyphsNode& n) { return n.type == GlyphsNodeType::OffCurve; }

// A closed path of off-curve nodes only is a TrueType contour whose on-curve
// points are all implied.
bool draws_quadratics(const GlyphsPath& path) {
  if (path.closed && !path.nodes.empty() && std::all_of(path.nodes.begin(), path.nodes.end(), is_off_curve)) {
    return true;
  }
  return std::any_of(path.nodes.begin(), path.nodes.end(), [](const GlyphsNode& n) { return is_quadratic(n.type); });
}

// The outline a path with quadratic curves draws. Off-curve nodes before a
// quadratic node are one TrueType run; before any other node they are the
// controls of a cubic (its first and last when more than two), as model
// contours read them. An open path that starts off-curve draws nothing.
OutlinePath quadratic_path(const GlyphsPath& path) {
  OutlinePath out;
  const std::vector<GlyphsNode>& nodes = path.nodes;
  auto at = [](const GlyphsNode& n) { return Point{n.x, n.y}; };
  std::vector<Point> pending;
  auto first_on = std::find_if_not(nodes.begin(), nodes.end(), is_off_curve);
  if (first_on == nodes.end()) {
    if (!path.closed) return out;
    for (const GlyphsNode& n : nodes) pending.push_back(at(n));
    append_closed_quad_spline(out, pending);
    return out;
  }
  if (!path.closed && first_on != nodes.begin()) return out;
  const std::size_t n = nodes.size();
  const std::size_t s = static_cast<std::size_t>(first_on - nodes.begin());
  out.move_to(at(*first_on));
  const std::size_t steps = path.closed ? n : n - 1;
  for (std::size_t k = 1; k <= steps; ++k) {
    const GlyphsNode& node = nodes[(s + k) % n];
    const Point p = at(node);
    if (is_off_curve(node)) {
      pending.push_back(p);
      continue;
    }
    if (is_quadratic(node.type)) quad_spline_to(out, pending, p);
    else if (pending.empty()) out.line_to(p);
    else if (pending.size() == 1) out.quad_to(pending[0], p);
    else out.cubic_to(pending.front(), pending.back(), p);
    pending.clear();
  }
  if (path.closed) out.close();
  return out;
}

Info info_from(const GlyphsSource& src, const std::filesystem::path& path) {
  Info info;
  std::string family = first_value(src, "familyNames");
  if (family.empty()) family = file_stem_of(path);
  if (!family.empty()) info.family = family;
  info.designer = first_value(src, "designers");
  info.manufacturer = first_value(src, "manufacturers");
  info.copyright = first_value(src, "copyrights");
  info.license = first_value(src, "licenses");
  auto vendor = src.custom_parameters.find("vendorID");
  if (vendor != src.custom_parameters.end()) {
    std::string_view v = vendor->second;
    std::size_t b = v.find_first_not_of(" \t\n\r\f\v");
    std::size_t e = v.find_last_not_of(" \t\n\r\f\v");
    if (b != std::string_view::npos) {
      v = v.substr(b, e - b + 1);
      // Four characters, not bytes: never cut a character in two.
      std::size_t end = 0;
      for (int chars = 0; chars < 4 && end < v.size(); ++chars) {
        ++end;
        while (end < v.size() && (static_cast<unsigned char>(v[end]) & 0xC0) == 0x80) ++end;
      }
      info.vendor_id = std::string(v.substr(0, end));
    }
  }
  info.upm = src.units_per_em;
  info.version_major = static_cast<std::uint16_t>(std::clamp<std::int64_t>(src.version_major, 0, 0xFFFF));
  info.version_minor = static_cast<std::uint16_t>(src.version_minor & 0xFFFF);
  return info;
}

}  // namespace

std::string kerning_side_name(std::string_view side) {
  if (side.starts_with("@MMK_L_")) return "public.kern1." + std::string(side.substr(7));
  if (side.starts_with("@MMK_R_")) return "public.kern2." + std::string(side.substr(7));
  return std::string(side);
}

Master master_from_glyphs(const GlyphsMaster& master, std::size_t position, std::uint16_t units_per_em,
                          std::span<const GlyphsAxis> axes,
                          const std::map<std::string, std::vector<GlyphsKernPair>>& kerning) {
  double upm = units_per_em;
  auto metric = [&](const char* name, double fallback) {
    auto it = master.metrics.find(name);
    return it == master.metrics.end() ? fallback : it->second;
  };
  Master m;
  m.id = master_id(position);
  m.name = master.name;
  m.location = location_of(axes, master.axis_values);
  m.ascender = metric("ascender", 0.8 * upm);
  m.descender = metric("descender", -0.2 * upm);
  m.x_height = metric("x-height", 0.5 * upm);
  m.cap_height = metric("cap height", 0.7 * upm);
  m.italic_angle = metric("italic angle", 0.0);
  m.line_gap = 0.0;
  auto pairs = kerning.find(master.id);
  if (pairs != kerning.end()) {
    for (const GlyphsKernPair& p : pairs->second) {
      m.kerning[kerning_side_name(p.first)].insert_or_assign(kerning_side_name(p.second), p.value);
    }
  }
  return m;
}

Layer layer_from_glyphs(const GlyphsLayer& layer) {
  Layer out;
  out.width = layer.width;
  for (const GlyphsShape& shape : layer.shapes) {
    if (const auto* c = std::get_if<GlyphsComponent>(&shape)) {
      Component comp;
      comp.base = c->name;
      std::copy(c->transform.begin(), c->transform.end(), comp.xform.begin());
      out.components.push_back(std::move(comp));
      continue;
    }
    const GlyphsPath& path = std::get<GlyphsPath>(shape);
    if (draws_quadratics(path)) {
      // Raised to cubic exactly, as the rest of the model draws.
      for (Contour& c : contours_from_path(quadratic_path(path))) out.contours.push_back(std::move(c));
      continue;
    }
    Contour contour;
    contour.closed = path.closed;
    contour.nodes.reserve(path.nodes.size());
    for (const GlyphsNode& n : path.nodes) {
      Node node;
      node.x = n.x;
      node.y = n.y;
      switch (n.type) {
        case GlyphsNodeType::Line: node.kind = NodeKind::Line; break;
        case GlyphsNodeType::LineSmooth: node.kind = NodeKind::Line; node.smooth = true; break;
        case GlyphsNodeType::OffCurve: node.kind = NodeKind::Off; break;
        case GlyphsNodeType::Curve: node.kind = NodeKind::Curve; break;
        case GlyphsNodeType::CurveSmooth: node.kind = NodeKind::Curve; node.smooth = true; break;
        case GlyphsNodeType::QCurve:
        case GlyphsNodeType::QCurveSmooth: break;  // drawn above
      }
      contour.nodes.push_back(node);
    }
    if (contour.closed) {
      // Glyphs ends a closed path with its first on-curve node; the model
      // starts with it.
      auto first_on = std::find_if(contour.nodes.begin(), contour.nodes.end(),
                                   [](const Node& n) { return n.kind != NodeKind::Off; });
      if (first_on != contour.nodes.end()) std::rotate(contour.nodes.begin(), first_on, contour.nodes.end());
    } else if (!contour.nodes.empty() && contour.nodes.front().kind != NodeKind::Off) {
      contour.nodes.front().kind = NodeKind::Move;
    }
    out.contours.push_back(std::move(contour));
  }
  out.anchors.reserve(layer.anchors.size());
  for (const GlyphsAnchor& a : layer.anchors) {
    Anchor anchor;
    anchor.name = a.name;
    anchor.x = a.x;
    anchor.y = a.y;
    out.anchors.push_back(std::move(anchor));
  }
  return out;
}

namespace {

// A composite's anchors, as the designer's tools give them to the build
// (and show them): those of its base components, placed as the components
// are ("top_1", "top_2" when several bases have one), moved onto a mark
// component's own anchor of that name where the mark attaches there
// ("_top" beside "top"), unless the layer has an anchor of that name
// already (or its ligature forms, "top_1"); a mark made of marks alone, named
// with "_", takes those of the one nearest the origin. Master layers only, each key
// apart; a cycle of components stops where it closes.
// The anchors a glyph's components are attached to by name, by layer key,
// one entry per component (empty for none); by the font's glyph positions.
using ComponentAnchors = std::vector<std::map<std::string, std::vector<std::string>>>;

class AnchorPropagation {
 public:
  AnchorPropagation(Font& font, const std::string& key, const ComponentAnchors& attached)
      : font_(font), key_(key), attached_(attached), state_(font.glyphs.size(), State::Todo) {}

  // The glyphs before `end`; those after (the alternates) keep their own.
  void run(std::size_t end) {
    for (std::size_t i = 0; i < end; ++i) glyph(i);
  }

 private:
  enum class State : std::uint8_t { Todo, Open, Done };

  Layer* layer_of(std::size_t i) {
    auto it = font_.glyphs[i].layers.find(key_);
    return it == font_.glyphs[i].layers.end() ? nullptr : &it->second;
  }

  static void add_names(const Layer& base, std::vector<std::string>& names) {
    for (const Anchor& a : base.anchors) {
      if (std::find(names.begin(), names.end(), a.name) == names.end()) names.push_back(a.name);
    }
  }

  // The squared distance of the component's lowest left corner from the
  // origin; a component that draws nothing counts as farthest.
  double distance_from_origin(const Component& c) const {
    Layer one;
    one.components.push_back(c);
    const std::optional<Box> box = layer_bounds(font_, one, key_, 0);
    if (!box) return std::numeric_limits<double>::infinity();
    return box->x0 * box->x0 + box->y0 * box->y0;
  }

  static std::pair<double, double> placed(const Component& c, const Anchor& a) {
    const Xform& m = c.xform;
    return {m[0] * a.x + m[2] * a.y + m[4], m[1] * a.x + m[3] * a.y + m[5]};
  }

  void glyph(std::size_t i) {
    if (state_[i] != State::Todo) return;
    state_[i] = State::Open;
    Layer* layer = layer_of(i);
    if (!layer || layer->components.empty()) {
      state_[i] = State::Done;
      return;
    }
    struct Part {
      const Component* component;
      const Layer* base;  // none when the base has no layer here
      std::string_view anchor;  // the base anchor it is attached to by name
    };
    const std::vector<std::string>* named = nullptr;
    if (i < attached_.size()) {
      if (auto it = attached_[i].find(key_); it != attached_[i].end()) named = &it->second;
    }
    std::vector<Part> bases;
    std::vector<Part> marks;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < layer->components.size(); ++k) {
      const Component& c = layer->components[k];
      const std::optional<std::size_t> at = glyph_index_by_name(font_, c.base);
      if (!at) continue;
      glyph(*at);
      const Layer* base = layer_of(*at);
      const bool mark = base && std::any_of(base->anchors.begin(), base->anchors.end(),
                                            [](const Anchor& a) { return a.name.starts_with('_'); });
      const std::string_view anchor = named && k < named->size() ? std::string_view((*named)[k]) : "";
      (mark ? marks : bases).push_back(Part{&c, base, anchor});
      if (!mark && base) add_names(*base, names);
    }
    // A mark made of marks alone ("dieresiscomb_acutecomb", a name joined by
    // "_"): the one nearest the origin is its base.
    const std::string& name = font_.glyphs[i].name;
    if (bases.empty() && !marks.empty() && !name.starts_with('_') && name.find('_') != std::string::npos) {
      auto lowest = marks.begin();
      double nearest = distance_from_origin(*lowest->component);
      for (auto it = std::next(marks.begin()); it != marks.end(); ++it) {
        const double d = distance_from_origin(*it->component);
        if (d < nearest) {
          nearest = d;
          lowest = it;
        }
      }
      bases.push_back(*lowest);
      marks.erase(lowest);
      add_names(*bases.back().base, names);
    }
    std::map<std::string, std::pair<double, double>> added;  // in name order, as written
    for (const std::string& name : names) {
      const bool own = std::any_of(layer->anchors.begin(), layer->anchors.end(),
                                   [&](const Anchor& a) { return a.name.starts_with(name); });
      if (own) continue;
      std::vector<std::pair<const Component*, const Anchor*>> found;
      for (const Part& p : bases) {
        if (!p.base) continue;
        for (const Anchor& a : p.base->anchors) {
          if (a.name == name) {
            found.emplace_back(p.component, &a);
            break;
          }
        }
      }
      if (found.size() == 1) {
        added[name] = placed(*found[0].first, *found[0].second);
      } else {
        for (std::size_t k = 0; k < found.size(); ++k) {
          added[name + "_" + std::to_string(k + 1)] = placed(*found[k].first, *found[k].second);
        }
      }
    }
    for (const Part& p : marks) {
      // A mark attached to a named anchor moves that one, onto each of its
      // own anchors in turn, the last staying, as the designer's build does.
      auto chosen = p.anchor.empty() ? added.end() : added.find(std::string(p.anchor));
      for (const Anchor& a : p.base->anchors) {
        if (chosen != added.end()) {
          chosen->second = placed(*p.component, a);
          continue;
        }
        auto it = added.find(a.name);
        if (it == added.end()) continue;
        const std::string attach = "_" + a.name;
        if (std::any_of(p.base->anchors.begin(), p.base->anchors.end(),
                        [&](const Anchor& b) { return b.name == attach; })) {
          it->second = placed(*p.component, a);
        }
      }
    }
    for (const auto& [name, xy] : added) layer->anchors.push_back(Anchor{name, xy.first, xy.second});
    state_[i] = State::Done;
  }

  Font& font_;
  const std::string& key_;
  const ComponentAnchors& attached_;
  std::vector<State> state_;
};

// Unless the font parameter "Propagate Anchors" says 0.
bool propagates_anchors(const GlyphsSource& src) {
  auto it = src.custom_parameters.find("Propagate Anchors");
  if (it == src.custom_parameters.end()) return true;
  char* end = nullptr;
  const double v = std::strtod(it->second.c_str(), &end);
  return end == it->second.c_str() || *end != '\0' || v != 0.0;
}

// "1" for 1, "90.5" for 90.5: as the designer's build names its glyphs.
std::string number_name(double v) {
  if (v == std::trunc(v) && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string bracket_glyph_name(const std::string& glyph, bool reverse, double location) {
  return glyph + "." + (reverse ? "REV_" : "") + "BRACKET." + number_name(location);
}

// The alternate ("bracket") layers of exported glyphs, as the designer's
// build makes them: on the first axis, a layer from a value up becomes the
// glyph "a.BRACKET.90", one up to a value "a.REV_BRACKET.90", each with
// the layer for its master and the master layer where the master has
// none, its own anchors, no code point, the glyph's kerning, and
// components of alternates of the same range swapped for them; rules
// substitute them over each range up to the next alternate of the glyph
// (or the axis's end). Layers on an axis the masters do not span, bounded
// on both sides, outside the axis or on later axes are left out, as
// alternates that no single rule of the first axis can show. The new glyphs
// come last, by name.
void add_bracket_glyphs(Font& font, const GlyphsSource& src,
                        const std::unordered_map<std::string, std::string>& new_ids,
                        std::vector<const GlyphsGlyph*>& sources, double empty_width) {
  if (src.axes.empty()) return;
  const auto axis = std::find_if(font.axes.begin(), font.axes.end(),
                                 [&](const Axis& a) { return a.tag == src.axes.front().tag; });
  if (axis == font.axes.end()) return;
  const double lo = axis->min;
  const double hi = axis->max;
  struct Alternate {
    std::size_t glyph;  // in font.glyphs
    std::optional<double> min;
    std::optional<double> max;
    std::map<std::string, const GlyphsLayer*> layers;  // by model master id
  };
  std::vector<Alternate> alternates;
  const std::size_t count = font.glyphs.size();
  for (std::size_t gi = 0; gi < count; ++gi) {
    const GlyphsGlyph& g = *sources[gi];
    if (!g.export_) continue;
    for (const GlyphsLayer& l : g.layers) {
      if (!l.bracket || l.other_axes || l.name.empty() || l.name.find(".background") != std::string::npos) continue;
      if (!l.associated_master_id) continue;
      auto master = new_ids.find(*l.associated_master_id);
      if (master == new_ids.end()) continue;
      std::optional<double> min = l.bracket_min;
      std::optional<double> max = l.bracket_max;
      if (min && *min == lo) min.reset();
      if (max && *max == hi) max.reset();
      if (min.has_value() == max.has_value()) continue;
      const double at = min ? *min : *max;
      if (!(at >= lo && at <= hi)) continue;
      auto same = std::find_if(alternates.begin(), alternates.end(), [&](const Alternate& a) {
        return a.glyph == gi && a.min == min && a.max == max;
      });
      if (same == alternates.end()) {
        alternates.push_back(Alternate{gi, min, max, {}});
        same = std::prev(alternates.end());
      }
      same->layers.insert_or_assign(master->second, &l);
    }
  }
  if (alternates.empty()) return;

  std::set<std::string> names;
  for (const Alternate& a : alternates) {
    names.insert(bracket_glyph_name(font.glyphs[a.glyph].name, !a.min, a.min ? *a.min : *a.max));
  }
  // Rules: per glyph, the ranges between its crossovers; one rule per range.
  std::map<std::pair<double, double>, std::vector<std::size_t>> up_to;  // reverse
  std::map<std::pair<double, double>, std::vector<std::size_t>> from;
  std::vector<std::size_t> glyphs;
  for (const Alternate& a : alternates) glyphs.push_back(a.glyph);
  std::sort(glyphs.begin(), glyphs.end(),
            [&](std::size_t x, std::size_t y) { return font.glyphs[x].name < font.glyphs[y].name; });
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  for (std::size_t gi : glyphs) {
    std::set<double> mins;
    std::set<double> maxes;
    for (const Alternate& a : alternates) {
      if (a.glyph != gi) continue;
      if (a.min) mins.insert(*a.min);
      else maxes.insert(*a.max);
    }
    std::vector<double> low(maxes.begin(), maxes.end());
    if (!maxes.count(lo)) low.insert(low.begin(), lo);
    for (std::size_t k = 0; k + 1 < low.size(); ++k) up_to[{low[k], low[k + 1]}].push_back(gi);
    std::vector<double> high(mins.begin(), mins.end());
    if (!mins.count(hi)) high.push_back(hi);
    for (std::size_t k = 0; k + 1 < high.size(); ++k) from[{high[k], high[k + 1]}].push_back(gi);
  }
  for (bool reverse : {true, false}) {
    for (const auto& [range, members] : reverse ? up_to : from) {
      Rule rule;
      rule.name = "BRACKET." + number_name(range.first) + "." + number_name(range.second);
      rule.axis = axis->tag;
      rule.min = range.first;
      rule.max = range.second;
      for (std::size_t gi : members) {
        const std::string& name = font.glyphs[gi].name;
        rule.subs.emplace_back(name, bracket_glyph_name(name, reverse, reverse ? range.second : range.first));
      }
      font.rules.push_back(std::move(rule));
    }
  }

  std::vector<std::pair<Glyph, const GlyphsGlyph*>> made;
  for (const Alternate& a : alternates) {
    const Glyph& parent = font.glyphs[a.glyph];
    const GlyphsGlyph& source = *sources[a.glyph];
    const bool reverse = !a.min;
    const double at = a.min ? *a.min : *a.max;
    Glyph glyph = new_glyph(bracket_glyph_name(parent.name, reverse, at));
    glyph.export_ = true;
    for (std::size_t m = 0; m < src.masters.size(); ++m) {
      const std::string id = master_id(m + 1);
      const GlyphsLayer* layer = nullptr;
      if (auto it = a.layers.find(id); it != a.layers.end()) {
        layer = it->second;
      } else {
        for (const GlyphsLayer& l : source.layers) {
          if (!l.associated_master_id && l.layer_id == src.masters[m].id) layer = &l;
        }
      }
      Layer made_layer;
      made_layer.width = empty_width;
      if (layer) made_layer = layer_from_glyphs(*layer);
      for (Component& c : made_layer.components) {
        const std::string swapped = bracket_glyph_name(c.base, reverse, at);
        if (names.count(swapped)) c.base = swapped;
      }
      glyph.layers.insert_or_assign(id, std::move(made_layer));
    }
    // The glyph's kerning, by name and by group.
    for (auto& [group, members] : font.groups) {
      if (!group.starts_with("public.kern1.") && !group.starts_with("public.kern2.")) continue;
      if (std::find(members.begin(), members.end(), parent.name) != members.end() &&
          std::find(members.begin(), members.end(), glyph.name) == members.end()) {
        members.push_back(glyph.name);
      }
    }
    for (Master& m : font.masters) {
      std::vector<std::tuple<std::string, std::string, double>> pairs;
      for (const auto& [first, seconds] : m.kerning) {
        for (const auto& [second, value] : seconds) {
          const bool f = first == parent.name;
          const bool t = second == parent.name;
          if (f || t) pairs.emplace_back(f ? glyph.name : first, t ? glyph.name : second, value);
        }
      }
      for (const auto& [first, second, value] : pairs) m.kerning[first][second] = value;
    }
    made.emplace_back(std::move(glyph), &source);
  }
  std::stable_sort(made.begin(), made.end(),
                   [](const auto& x, const auto& y) { return x.first.name < y.first.name; });
  // A glyph of the source already so named keeps its place.
  std::set<std::string> taken;
  for (const Glyph& g : font.glyphs) taken.insert(g.name);
  for (auto& entry : made) {
    if (!taken.insert(entry.first.name).second) continue;
    font.glyphs.push_back(std::move(entry.first));
    sources.push_back(entry.second);
  }
}

Result<Font> font_from_glyphs(Result<GlyphsSource> read, const std::filesystem::path& path) {
  if (!read.ok()) return Failure{read.message()};
  const GlyphsSource& src = read.value();

  Font font = default_font();
  font.info = info_from(src, path);

  if (src.masters.empty()) return Failure{message(MessageKey::glyphs_no_master)};
  std::vector<Master> masters;
  masters.reserve(src.masters.size());
  std::unordered_map<std::string, std::string> new_ids;  // file id to model id
  for (std::size_t i = 0; i < src.masters.size(); ++i) {
    masters.push_back(master_from_glyphs(src.masters[i], i + 1, src.units_per_em, src.axes, src.kerning));
    // A name given twice stands for its first value.
    const std::vector<double>& values = src.masters[i].numbers;
    for (std::size_t k = 0; k < src.number_names.size() && k < values.size(); ++k) {
      masters.back().numbers.emplace(src.number_names[k], values[k]);
    }
    new_ids.emplace(src.masters[i].id, masters.back().id);
  }

  // An axis counts only where the masters span a range.
  std::size_t default_index = src.default_master < src.masters.size() ? src.default_master : 0;
  std::set<std::string> kept;
  for (std::size_t i = 0; i < src.axes.size(); ++i) {
    std::optional<double> lo;
    std::optional<double> hi;
    for (const GlyphsMaster& m : src.masters) {
      if (i >= m.axis_values.size()) continue;
      double v = m.axis_values[i];
      lo = lo ? std::min(*lo, v) : v;
      hi = hi ? std::max(*hi, v) : v;
    }
    if (!lo || !(*lo < *hi)) continue;
    const GlyphsMaster& def = src.masters[default_index];
    Axis axis;
    axis.tag = src.axes[i].tag;
    axis.name = src.axes[i].name;
    axis.min = *lo;
    axis.default_value = i < def.axis_values.size() ? def.axis_values[i] : *lo;
    axis.max = *hi;
    font.axes.push_back(std::move(axis));
    kept.insert(src.axes[i].tag);
  }

  std::rotate(masters.begin(), masters.begin() + static_cast<std::ptrdiff_t>(default_index),
              masters.begin() + static_cast<std::ptrdiff_t>(default_index) + 1);
  for (Master& m : masters) restrict_to(m.location, kept);
  font.masters = std::move(masters);

  for (const GlyphsInstance& inst : src.instances) {
    if (!inst.active || inst.type == GlyphsInstanceType::Variable) continue;
    Instance instance;
    instance.name = inst.name;
    instance.location = location_of(src.axes, inst.axis_values);
    restrict_to(instance.location, kept);
    font.instances.push_back(std::move(instance));
  }

  std::unordered_map<std::string_view, const GlyphsGlyph*> by_name;
  by_name.reserve(src.glyphs.size());
  for (const GlyphsGlyph& g : src.glyphs) by_name.emplace(g.name, &g);
  std::set<std::string_view> done;
  std::vector<const GlyphsGlyph*> sources;  // by the font's glyph positions
  font.glyphs.reserve(src.glyph_order.size());
  const double empty_width = 0.6 * src.units_per_em;
  for (const std::string& name : src.glyph_order) {
    auto found = by_name.find(name);
    // A name the order repeats would give the font two glyphs of one name.
    if (found == by_name.end() || !done.insert(name).second) continue;
    const GlyphsGlyph& g = *found->second;
    Glyph glyph = new_glyph(g.name);
    glyph.unicodes.assign(g.code_points.begin(), g.code_points.end());
    glyph.export_ = g.export_;
    for (const GlyphsLayer& l : g.layers) {
      std::string key;
      if (!l.associated_master_id) {
        auto id = new_ids.find(l.layer_id);
        if (id == new_ids.end()) continue;
        key = id->second;
      } else {
        if (l.coordinates.empty()) continue;
        Location loc = location_of(src.axes, l.coordinates);
        restrict_to(loc, kept);
        if (loc.empty()) continue;
        key = location_layer_name(loc);
      }
      glyph.layers.insert_or_assign(std::move(key), layer_from_glyphs(l));
    }
    for (std::size_t i = 0; i < src.masters.size(); ++i) {
      std::string id = master_id(i + 1);
      if (!glyph.layers.count(id)) {
        Layer empty;
        empty.width = empty_width;
        glyph.layers.emplace(std::move(id), std::move(empty));
      }
    }
    if (g.right_kerning_group) font.groups["public.kern1." + *g.right_kerning_group].push_back(g.name);
    if (g.left_kerning_group) font.groups["public.kern2." + *g.left_kerning_group].push_back(g.name);
    font.glyphs.push_back(std::move(glyph));
    sources.push_back(&g);
  }

  std::string features;
  bool first = true;
  std::size_t line = 1;  // where the next snippet starts
  std::error_code absolute_fault;
  const std::filesystem::path source_file = std::filesystem::absolute(path, absolute_fault).lexically_normal();
  for (const GlyphsFeatureSnippet& s : src.features) {
    if (s.disabled) continue;
    if (!first) {
      features += '\n';
      ++line;
    }
    FeaturePiece piece{s.kind, line, line + (s.kind == FeaturePiece::Kind::Feature ? 1 : 0),
                       absolute_fault ? path : source_file, s.name};
    font.feature_pieces.push_back(std::move(piece));
    features += s.text;
    line += static_cast<std::size_t>(std::count(s.text.begin(), s.text.end(), '\n'));
    first = false;
  }
  font.features = std::move(features);

  const std::size_t drawn = font.glyphs.size();
  add_bracket_glyphs(font, src, new_ids, sources, empty_width);
  rebuild_glyph_index(font);
  if (std::optional<std::string> fault = source_bounds_fault(font)) return Failure{*fault};
  ComponentAnchors attached(font.glyphs.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    for (const GlyphsLayer& l : sources[i]->layers) {
      if (l.associated_master_id) continue;
      auto id = new_ids.find(l.layer_id);
      if (id == new_ids.end()) continue;
      std::vector<std::string> names;
      bool any = false;
      for (const GlyphsShape& shape : l.shapes) {
        if (const auto* c = std::get_if<GlyphsComponent>(&shape)) {
          names.push_back(c->anchor);
          any = any || !c->anchor.empty();
        }
      }
      if (any) attached[i][id->second] = std::move(names);
    }
  }
  if (propagates_anchors(src)) {
    for (const Master& m : font.masters) AnchorPropagation(font, m.id, attached).run(drawn);
  }
  // The classes come from the default master, as the variable build takes
  // its positioning from it.
  const std::string& default_id = font.masters.front().id;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    Glyph& glyph = font.glyphs[i];
    auto layer = glyph.layers.find(default_id);
    glyph.opentype_category = glyphs_opentype_category(
        glyph, layer == glyph.layers.end() ? nullptr : &layer->second, sources[i]->category,
        sources[i]->sub_category);
  }
  return font;
}

}  // namespace

Result<Font> load_glyphs_file(const std::filesystem::path& path) {
  return font_from_glyphs(read_glyphs_source(path), path);
}

Result<Font> load_glyphs_text(std::string text, const std::filesystem::path& name) {
  return font_from_glyphs(parse_glyphs_text(std::move(text)), name);
}

}  // namespace tv
