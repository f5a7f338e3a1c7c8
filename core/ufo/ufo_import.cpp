#include "core/ufo/ufo_import.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "core/base/parallel.h"
#include "core/glyphdata/glyph_category.h"
#include "core/model/contour_path.h"
#include "core/model/design_space.h"
#include "core/model/source_bounds.h"
#include "core/model/source_quadratics.h"
#include "core/ufo/carried_lib.h"

namespace tv {

using ufo::PlistDict;
using ufo::PlistValue;

namespace {

// A glyph's drawing converts in a few microseconds: threads pay from a few
// hundred glyphs on.
constexpr std::size_t kParallelGlyphs = 256;

const std::string* text_of(const PlistDict& d, std::string_view key) {
  const PlistValue* v = d.find(key);
  return v ? v->string() : nullptr;
}

std::optional<double> number_of(const PlistDict& d, std::string_view key) {
  const PlistValue* v = d.find(key);
  return v ? v->number() : std::nullopt;
}

std::optional<std::int64_t> integer_of(const PlistDict& d, std::string_view key) {
  const PlistValue* v = d.find(key);
  if (!v || !v->integer()) return std::nullopt;
  return *v->integer();
}

// The string items of an array entry of the lib; none when it is no array.
std::vector<std::string> string_items(const PlistDict& lib, std::string_view key) {
  std::vector<std::string> out;
  const PlistValue* v = lib.find(key);
  if (!v || !v->array()) return out;
  for (const PlistValue& item : *v->array()) {
    if (item.string()) out.push_back(*item.string());
  }
  return out;
}

// The first key decides when present, whatever its value holds.
std::optional<std::string> metric_key(const PlistDict& lib, std::string_view own,
                                      std::string_view fallback) {
  const PlistValue* v = lib.find(own);
  if (!v) v = lib.find(fallback);
  if (!v || !v->string() || v->string()->empty()) return std::nullopt;
  return *v->string();
}

NodeKind node_kind(UfoPointType t) {
  switch (t) {
    case UfoPointType::Move: return NodeKind::Move;
    case UfoPointType::Line: return NodeKind::Line;
    case UfoPointType::Curve: return NodeKind::Curve;
    case UfoPointType::OffCurve:
    case UfoPointType::QCurve: break;
  }
  return NodeKind::Off;
}

// Whether the contour is quadratic, as read. A closed contour of control
// points only is quadratic too, all its on-curve points implied.
bool quadratic_contour(const UfoContour& uc) {
  return !uc.points.empty() &&
         (std::all_of(uc.points.begin(), uc.points.end(),
                      [](const UfoPoint& p) { return p.type == UfoPointType::OffCurve; }) ||
          std::any_of(uc.points.begin(), uc.points.end(),
                      [](const UfoPoint& p) { return p.type == UfoPointType::QCurve; }));
}

SourcePointType source_point_type(UfoPointType t) {
  switch (t) {
    case UfoPointType::Move: return SourcePointType::Move;
    case UfoPointType::Line: return SourcePointType::Line;
    case UfoPointType::Curve: return SourcePointType::Curve;
    case UfoPointType::QCurve: return SourcePointType::QCurve;
    case UfoPointType::OffCurve: break;
  }
  return SourcePointType::Off;
}

// The glyph's contours as read, when one of them is quadratic and every one
// made its contours in the layer: a build hands these over unchanged.
std::shared_ptr<const SourceQuadratics> kept_quadratics(const UfoGlyph& glyph, const std::vector<Contour>& drawn) {
  auto kept = std::make_shared<SourceQuadratics>();
  kept->contours.reserve(glyph.contours.size());
  for (const UfoContour& uc : glyph.contours) {
    std::vector<SourcePoint>& points = kept->contours.emplace_back();
    points.reserve(uc.points.size());
    for (const UfoPoint& p : uc.points) points.push_back(SourcePoint{p.x, p.y, source_point_type(p.type), p.smooth});
  }
  kept->drawn_as = contours_fingerprint(drawn);
  return kept;
}

// False when the contour was dropped.
bool append_contours(const UfoContour& uc, std::vector<Contour>& out) {
  if (uc.points.empty()) return false;
  if (quadratic_contour(uc)) {
    Result<OutlinePath> path = ufo_contour_path(uc);
    if (!path) return false;  // a contour the format does not allow is dropped
    for (Contour& c : contours_from_path(*path)) out.push_back(std::move(c));
    return true;
  }
  Contour c;
  c.nodes.reserve(uc.points.size());
  for (const UfoPoint& p : uc.points) {
    Node n;
    n.x = p.x;
    n.y = p.y;
    n.kind = node_kind(p.type);
    n.smooth = p.smooth;
    c.nodes.push_back(n);
  }
  c.closed = uc.points.front().type != UfoPointType::Move;
  if (c.closed) {
    auto first_on = std::find_if(c.nodes.begin(), c.nodes.end(),
                                 [](const Node& n) { return n.kind != NodeKind::Off; });
    if (first_on != c.nodes.end()) std::rotate(c.nodes.begin(), first_on, c.nodes.end());
  }
  out.push_back(std::move(c));
  return true;
}

}  // namespace

void info_from_fontinfo(Font& font, const UfoFont& ufo) {
  const PlistDict& fi = ufo.info;
  Info& info = font.info;
  const std::string* family = text_of(fi, "familyName");
  info.family = family ? *family : "Sans titre";
  if (std::optional<double> upm = number_of(fi, "unitsPerEm")) {
    info.upm = static_cast<std::uint16_t>(std::clamp(*upm, 0.0, 65535.0));
  } else {
    info.upm = 1000;
  }
  auto text = [&](std::string_view key) {
    const std::string* t = text_of(fi, key);
    return t ? *t : std::string();
  };
  info.copyright = text("copyright");
  info.designer = text("openTypeNameDesigner");
  info.designer_url = text("openTypeNameDesignerURL");
  info.manufacturer = text("openTypeNameManufacturer");
  info.manufacturer_url = text("openTypeNameManufacturerURL");
  info.license = text("openTypeNameLicense");
  info.license_url = text("openTypeNameLicenseURL");
  info.description = text("openTypeNameDescription");
  if (const std::string* vendor = text_of(fi, "openTypeOS2VendorID")) info.vendor_id = *vendor;
  if (std::optional<std::int64_t> major = integer_of(fi, "versionMajor")) {
    info.version_major = *major < 0 ? 0 : static_cast<std::uint16_t>(*major);
  } else {
    info.version_major = 1;
  }
  std::optional<std::int64_t> minor = integer_of(fi, "versionMinor");
  info.version_minor = minor ? static_cast<std::uint16_t>(*minor) : 0;
  font.features = ufo.features;
}

Master master_from_ufo(const UfoFont& ufo, std::string id) {
  const PlistDict& fi = ufo.info;
  double u = number_of(fi, "unitsPerEm").value_or(1000.0);
  Master m;
  m.id = std::move(id);
  const std::string* style = text_of(fi, "styleName");
  m.name = style ? *style : "Regular";
  m.location.clear();
  m.ascender = number_of(fi, "ascender").value_or(0.8 * u);
  m.descender = number_of(fi, "descender").value_or(-0.2 * u);
  m.x_height = number_of(fi, "xHeight").value_or(0.5 * u);
  m.cap_height = number_of(fi, "capHeight").value_or(0.7 * u);
  m.italic_angle = number_of(fi, "italicAngle").value_or(0.0);
  std::optional<std::int64_t> gap = integer_of(fi, "openTypeHheaLineGap");
  m.line_gap = gap ? static_cast<double>(*gap) : 0.0;
  m.kerning = ufo.kerning;
  m.guides.clear();
  m.lib = carried_font_lib(ufo.lib);
  return m;
}

Layer layer_from_ufo_glyph(const UfoGlyph& glyph) {
  Layer layer;
  layer.width = glyph.width;
  bool all_drawn = true;
  bool quadratic = false;
  for (const UfoContour& c : glyph.contours) {
    all_drawn = append_contours(c, layer.contours) && all_drawn;
    quadratic = quadratic || quadratic_contour(c);
  }
  if (quadratic && all_drawn) layer.source_quadratics.kept = kept_quadratics(glyph, layer.contours);
  layer.components.reserve(glyph.components.size());
  for (const UfoComponent& c : glyph.components) layer.components.push_back(Component{c.base, c.xform});
  for (const UfoAnchor& a : glyph.anchors) {
    if (a.name) layer.anchors.push_back(Anchor{*a.name, a.x, a.y});
  }
  layer.lsb_key = metric_key(glyph.lib, "com.zelkaroon.tarvenel.lsbKey",
                             "com.schriftgestaltung.Glyphs.glyph.leftMetricsKey");
  layer.rsb_key = metric_key(glyph.lib, "com.zelkaroon.tarvenel.rsbKey",
                             "com.schriftgestaltung.Glyphs.glyph.rightMetricsKey");
  layer.width_key = metric_key(glyph.lib, "com.zelkaroon.tarvenel.widthKey",
                               "com.schriftgestaltung.Glyphs.glyph.widthMetricsKey");
  if (!glyph.lib.empty()) layer.lib = carried_glyph_lib(glyph.lib);
  return layer;
}

namespace {

// With a UfoFont that is not const, the glyphs of its default layer are
// given up as they are converted: their memory is freed by the threads that
// read it last, and their texts move into the font. `converted`, when
// given, holds the drawings of the default layer already, by position.
template <class Ufo>
void import_glyphs(Font& font, Ufo& ufo, std::string_view master_id,
                   std::vector<Layer>* converted = nullptr) {
  constexpr bool consume = !std::is_const_v<Ufo>;
  std::vector<std::string> skip_list = string_items(ufo.lib, "public.skipExportGlyphs");
  std::unordered_set<std::string_view> skip(skip_list.begin(), skip_list.end());
  // Words the compiler does not know are left to it, which ignores them.
  std::unordered_map<std::string_view, OpenTypeCategory> categories;
  if (const PlistValue* v = ufo.lib.find("public.openTypeCategories"); v && v->dict()) {
    for (const ufo::PlistEntry& e : v->dict()->entries) {
      if (!e.value.string()) continue;
      if (std::optional<OpenTypeCategory> c = opentype_category_of_word(*e.value.string())) {
        categories.emplace(e.key, *c);
      }
    }
  }

  static UfoLayer no_layer;
  auto& layer = ufo.layers.empty() ? no_layer : ufo.layers.front();
  const UfoLayer* background = ufo.layer("public.background");

  // Positions in the layer, in glyph order, each glyph once: a name listed
  // twice keeps its first place.
  std::vector<std::size_t> order;
  order.reserve(layer.glyphs.size());
  {
    std::vector<bool> listed(layer.glyphs.size());
    for (const std::string& name : string_items(ufo.lib, "public.glyphOrder")) {
      if (const UfoGlyph* g = layer.find(name)) {
        const std::size_t k = static_cast<std::size_t>(g - layer.glyphs.data());
        if (!listed[k]) order.push_back(k);
        listed[k] = true;
      }
    }
    // The layer's glyphs are already in byte order of their names.
    for (std::size_t k = 0; k < layer.glyphs.size(); ++k) {
      if (!listed[k]) order.push_back(k);
    }
  }

  // Where each glyph goes: the glyph of that name the font has, or a new
  // one after the others, in glyph order. The index is made current once
  // and then kept current by hand, so that a name that is absent costs one
  // probe instead of a scan of the font.
  rebuild_glyph_index(font);
  std::vector<std::size_t> at(order.size());
  std::vector<bool> fresh(order.size());
  const std::size_t first_new = font.glyphs.size();
  std::size_t next = first_new;
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto found = font.glyph_index.find(layer.glyphs[order[i]].name);
    if (found != font.glyph_index.end()) {
      at[i] = found->second;
    } else {
      at[i] = next++;
      fresh[i] = true;
    }
  }
  font.glyphs.resize(next);

  // The drawings are converted and the glyphs made on a few threads, each
  // glyph of the font touched by one of them only (the order names each
  // glyph once). Given drawings are used in place, by layer position.
  std::vector<Layer> own(converted ? 0 : order.size());
  const std::string id(master_id);
  auto place = [&](std::size_t i) {
    auto& g = layer.glyphs[order[i]];
    Layer& d = converted ? (*converted)[order[i]] : own[i];
    if (!converted) d = layer_from_ufo_glyph(g);
    if (background == &layer && converted) {
      d.background = d.contours;  // the glyph read was emptied
    } else if (background) {
      if (const UfoGlyph* bg = background->find(g.name)) {
        d.background = layer_from_ufo_glyph(*bg).contours;
      }
    }
    Glyph& glyph = font.glyphs[at[i]];
    if (fresh[i]) {
      glyph = new_glyph(g.name);
      if constexpr (consume) {
        glyph.unicodes = std::move(g.unicodes);
        glyph.note = std::move(g.note);
      } else {
        glyph.unicodes = g.unicodes;
        glyph.note = g.note;
      }
      glyph.export_ = !skip.count(g.name);
      if (auto c = categories.find(g.name); c != categories.end()) glyph.opentype_category = c->second;
    }
    glyph.layers.insert_or_assign(id, std::move(d));
    if constexpr (consume) {
      // The name stays: other threads look glyphs up by it.
      std::vector<UfoContour>().swap(g.contours);
      std::vector<UfoComponent>().swap(g.components);
      std::vector<UfoAnchor>().swap(g.anchors);
      ufo::PlistDict().entries.swap(g.lib.entries);
    }
  };
  for_each_index(order.size(), worker_count(order.size(), kParallelGlyphs),
                             place);
  font.glyph_index.reserve(next);
  for (std::size_t k = first_new; k < next; ++k) font.glyph_index.emplace(font.glyphs[k].name, k);

  for (const auto& [group, members] : ufo.groups) font.groups.emplace(group, members);
}

}  // namespace

void import_ufo_glyphs(Font& font, const UfoFont& ufo, std::string_view master_id) {
  import_glyphs(font, ufo, master_id);
}

void fill_missing_layers(Font& font) {
  const double width = 0.6 * font.info.upm;
  for (Glyph& g : font.glyphs) {
    for (const Master& m : font.masters) {
      if (g.layers.count(m.id)) continue;
      Layer empty;
      empty.width = width;
      g.layers.emplace(m.id, std::move(empty));
    }
  }
  rebuild_glyph_index(font);
}

std::filesystem::path include_folder_of(const std::filesystem::path& ufo) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(ufo, ec);
  if (ec) return {};
  // "Font.ufo/" names the same UFO as "Font.ufo".
  full = full.lexically_normal();
  if (!full.has_filename()) full = full.parent_path();
  return full.parent_path();
}

std::vector<FeaturePiece> feature_pieces_of(const std::filesystem::path& ufo) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(ufo, ec);
  if (ec) full = ufo;
  full = full.lexically_normal();
  if (!full.has_filename()) full = full.parent_path();
  FeaturePiece piece;
  piece.file = full / "features.fea";
  return {std::move(piece)};
}

Result<Font> load_ufo(const std::filesystem::path& folder) {
  // Each drawing is converted as soon as its file is read, and the glyph's
  // outline and lib freed there: the memory is used again by the next glyph
  // of the thread instead of being held for the whole font.
  std::vector<Layer> drawings;
  UfoGlyphSink sink;
  sink.begin = [&](std::size_t count) { drawings.resize(count); };
  sink.take = [&](std::size_t i, UfoGlyph& g) {
    drawings[i] = layer_from_ufo_glyph(g);
    std::vector<UfoContour>().swap(g.contours);
    std::vector<UfoComponent>().swap(g.components);
    std::vector<UfoAnchor>().swap(g.anchors);
    ufo::PlistDict().entries.swap(g.lib.entries);
  };
  Result<UfoFont> ufo = read_ufo(folder, sink);
  if (!ufo) return ufo.failure();
  Font font = default_font();
  font.masters = {master_from_ufo(*ufo, "m01")};
  info_from_fontinfo(font, *ufo);
  font.feature_include_folder = include_folder_of(folder);
  if (!font.features.empty()) font.feature_pieces = feature_pieces_of(folder);
  import_glyphs(font, *ufo, "m01", &drawings);
  fill_missing_layers(font);
  if (std::optional<std::string> fault = source_bounds_fault(font)) return Failure{*fault};
  return font;
}

}  // namespace tv
