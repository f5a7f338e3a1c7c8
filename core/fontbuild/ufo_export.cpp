#include "core/fontbuild/ufo_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/base/message.h"
#include "core/fontbuild/compiled_names.h"
#include "core/fontbuild/kept_quadratics.h"
#include "core/features/generated.h"
#include "core/features/number_values.h"
#include "core/glyphdata/glyph_category.h"
#include "core/glyphdata/transliterate.h"
#include "core/ink/ink.h"
#include "core/ink/stroke_corners.h"
#include "core/ink/stroke_expansion.h"
#include "core/model/design_space.h"
#include "core/model/contour_path.h"
#include "core/model/layer_outline.h"
#include "core/ufo/carried_lib.h"
#include "core/ufo/ufo_writer.h"

namespace tv {

using ufo::PlistArray;
using ufo::PlistDict;
using ufo::PlistValue;
namespace {

namespace fs = std::filesystem;

constexpr char background_layer_name[] = "public.background";

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

// Halves away from zero, saturating at the limits of a 32-bit integer.
std::int64_t round_i32(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int64_t>(r);
}

// The OS/2 table holds the vendor id in ASCII, and the compiler stops on
// any other character: accented Latin letters become their base letter,
// other characters go.
std::string ascii_vendor_id(std::string_view id) {
  std::string out;
  std::size_t i = 0;
  while (i < id.size()) {
    const std::size_t n = std::min(utf8_length(static_cast<unsigned char>(id[i])), id.size() - i);
    const std::string_view ch = id.substr(i, n);
    out += static_cast<unsigned char>(ch[0]) < 0x80 ? std::string(ch) : ascii_transliterate(ch);
    i += n;
  }
  return out;
}

std::int64_t ceil_u32(double v) {
  if (std::isnan(v) || v <= 0.0) return 0;
  double c = std::ceil(v);
  if (c >= 4294967295.0) return 4294967295LL;
  return static_cast<std::int64_t>(c);
}

// Whole values as integers, so the plist reads as a hand-written one would.
PlistValue number_value(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15) {
    return PlistValue{static_cast<std::int64_t>(v)};
  }
  return PlistValue{v};
}

PlistValue text_value(std::string s) { return PlistValue{std::move(s)}; }

bool is_scalar_value(std::uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// How far the exported glyphs reach below and above the baseline at one
// master, marks placed on their anchors included.
std::pair<double, double> vertical_extent(const Font& font, const Master& master) {
  double ymin = 0.0;
  double ymax = 0.0;
  std::optional<double> highest_top;
  std::optional<double> lowest_bottom;
  double mark_height = 0.0;
  double mark_depth = 0.0;
  LayerBoundsMemo measured;  // each base measured once, however often used
  for (const Glyph& g : font.glyphs) {
    if (!g.export_) continue;
    auto it = g.layers.find(master.id);
    if (it == g.layers.end()) continue;
    std::optional<Box> box = layer_bounds(font, it->second, master.id, 0, measured);
    if (!box) continue;
    ymin = std::min(ymin, box->y0);
    ymax = std::max(ymax, box->y1);
    for (const Anchor& a : it->second.anchors) {
      if (a.name == "top") {
        highest_top = highest_top ? std::max(*highest_top, a.y) : a.y;
      } else if (a.name == "bottom") {
        lowest_bottom = lowest_bottom ? std::min(*lowest_bottom, a.y) : a.y;
      } else if (a.name == "_top") {
        mark_height = std::max(mark_height, box->y1 - a.y);
      } else if (a.name == "_bottom") {
        mark_depth = std::max(mark_depth, a.y - box->y0);
      }
    }
  }
  if (mark_height > 0.0 && highest_top) ymax = std::max(ymax, *highest_top + mark_height);
  if (mark_depth > 0.0 && lowest_bottom) ymin = std::min(ymin, *lowest_bottom - mark_depth);
  return {ymin, ymax};
}

void win_metrics(const Font& font, const Master& master, PlistDict& info) {
  // A variable font has one pair of win metrics for every instance: they
  // hold the ink of every master, not only the default one's.
  double ymin = 0.0;
  double ymax = 0.0;
  for (const Master& m : font.masters) {
    const auto [low, high] = vertical_extent(font, m);
    ymin = std::min(ymin, low);
    ymax = std::max(ymax, high);
  }
  // Both are 16-bit in the font: a glyph reaching farther is clipped there
  // rather than failing the build.
  const std::int64_t most = 65535;
  info.set("openTypeOS2WinAscent", PlistValue{std::min(ceil_u32(std::max(ymax, master.ascender)), most)});
  info.set("openTypeOS2WinDescent", PlistValue{std::min(ceil_u32(-std::min(ymin, master.descender)), most)});
}

void set_if_not_empty(PlistDict& info, const char* key, const std::string& value) {
  if (!value.empty()) info.set(key, text_value(value));
}

PlistDict fontinfo(const Font& font, const Master& master) {
  const Info& i = font.info;
  PlistDict info;
  info.set("familyName", text_value(i.family));
  info.set("styleName", text_value(master.name));
  info.set("unitsPerEm", PlistValue{std::int64_t{i.upm}});
  info.set("versionMajor", PlistValue{std::int64_t{i.version_major}});
  info.set("versionMinor", PlistValue{std::int64_t{i.version_minor}});
  info.set("ascender", number_value(master.ascender));
  info.set("descender", number_value(master.descender));
  info.set("xHeight", number_value(master.x_height));
  info.set("capHeight", number_value(master.cap_height));
  info.set("italicAngle", number_value(master.italic_angle));
  set_if_not_empty(info, "copyright", i.copyright);
  set_if_not_empty(info, "openTypeNameDesigner", i.designer);
  set_if_not_empty(info, "openTypeNameDesignerURL", i.designer_url);
  set_if_not_empty(info, "openTypeNameManufacturer", i.manufacturer);
  set_if_not_empty(info, "openTypeNameManufacturerURL", i.manufacturer_url);
  set_if_not_empty(info, "openTypeNameLicense", i.license);
  set_if_not_empty(info, "openTypeNameLicenseURL", i.license_url);
  set_if_not_empty(info, "openTypeNameDescription", i.description);
  set_if_not_empty(info, "openTypeOS2VendorID", ascii_vendor_id(i.vendor_id));
  info.set("openTypeOS2WeightClass",
           PlistValue{static_cast<std::int64_t>(weight_class_for_master(master))});
  info.set("openTypeHheaAscender", PlistValue{round_i32(master.ascender)});
  info.set("openTypeOS2TypoAscender", PlistValue{round_i32(master.ascender)});
  info.set("openTypeHheaDescender", PlistValue{round_i32(master.descender)});
  info.set("openTypeOS2TypoDescender", PlistValue{round_i32(master.descender)});
  info.set("openTypeHheaLineGap", PlistValue{round_i32(master.line_gap)});
  info.set("openTypeOS2TypoLineGap", PlistValue{round_i32(master.line_gap)});
  info.set("openTypeOS2Selection", PlistValue{PlistArray{PlistValue{std::int64_t{7}}}});
  info.set("postscriptFontName", text_value(postscript_name(i.family, master.name)));
  win_metrics(font, master, info);
  return info;
}

bool group_has_font_glyph(const Font& font, std::string_view group) {
  auto it = font.groups.find(std::string(group));
  if (it == font.groups.end()) return false;
  for (const std::string& m : it->second) {
    if (glyph_index_by_name(font, m)) return true;
  }
  return false;
}

bool kerning_side_ok(const Font& font, const std::string& side) {
  if (side.size() >= 11 && side.compare(0, 11, "public.kern") == 0) {
    return group_has_font_glyph(font, side);
  }
  return glyph_index_by_name(font, side).has_value();
}

// Which glyphs of the font a master's UFO holds: those of accepted names
// with a layer there, one glyph per name, the first exported copy of a name
// given twice (else its first): the other copy would put the name among
// the glyphs left out and take the exported one with it.
std::vector<bool> written_copies(const Font& font, const std::string& master_id) {
  std::vector<bool> written(font.glyphs.size(), false);
  std::unordered_map<std::string_view, std::size_t> chosen;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& g = font.glyphs[i];
    if (!ufo_accepts_name(g.name) || !g.layers.count(master_id)) continue;
    auto [it, fresh] = chosen.emplace(g.name, i);
    if (fresh) {
      written[i] = true;
    } else if (g.export_ && !font.glyphs[it->second].export_) {
      written[it->second] = false;
      written[i] = true;
      it->second = i;
    }
  }
  return written;
}

Layer inked(const Font& font, const Glyph& glyph, const Layer& layer) {
  if (!layer.ink) return layer;
  return ink_layer_for_font(glyph, layer, font.masters.size());
}

// Numbers of the designspace document are single precision.
std::string float_text(double value) {
  float f = static_cast<float>(value);
  if (f == 0.0f) return "0";
  std::array<char, 32> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), f);
  if (ec != std::errc()) return "0";
  return std::string(buf.data(), end);
}

void xml_escape(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "&#10;"; break;
      default: out += c;
    }
  }
}

void attr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  xml_escape(out, value);
  out += '"';
}

void location_xml(std::string& out, const Font& font, const Location& location,
                  const char* pad) {
  out += pad;
  out += "<location>\n";
  for (const Axis& axis : font.axes) {
    auto it = location.find(axis.tag);
    double v = it != location.end() ? it->second : axis.default_value;
    out += pad;
    out += "  <dimension";
    attr(out, "name", axis.name);
    attr(out, "xvalue", float_text(map_axis_value(axis, v)));
    out += "/>\n";
  }
  out += pad;
  out += "</location>\n";
}

// The document lib as a <lib> element; empty for none.
std::string designspace_lib_xml(const std::string& lib) {
  if (lib.empty()) return {};
  Result<PlistValue> parsed = ufo::parse_plist(lib);
  if (!parsed.ok() || !parsed->dict() || parsed->dict()->empty()) return {};
  // The dictionary of the property-list document, without its header.
  const std::string document = plist_document(*parsed);
  const std::size_t start = document.find("<dict>");
  const std::size_t end = document.rfind("</dict>");
  if (start == std::string::npos || end == std::string::npos) return {};
  return "  <lib>\n    " + document.substr(start, end + 7 - start) + "\n  </lib>\n";
}

// fontmake gives the designspace's feature writers and filters to the
// compiler for every source, in place of the sources' own: written into
// each UFO's lib, they do the same for the variable font and for each
// master's.
void take_designspace_compiler_keys(UfoFont& ufo, const std::string& lib) {
  if (lib.empty()) return;
  Result<PlistValue> parsed = ufo::parse_plist(lib);
  if (!parsed.ok() || !parsed->dict()) return;
  for (const char* key : {"com.github.googlei18n.ufo2ft.featureWriters", "com.github.googlei18n.ufo2ft.filters"}) {
    if (const PlistValue* v = parsed->dict()->find(key)) ufo.lib.set(key, *v);
  }
}

struct WrittenSource {
  std::string file_name;
};

struct LayerSource {
  std::string file_name;
  std::string layer;
};

std::string designspace_xml(const Font& font, const std::vector<WrittenSource>& sources,
                            const std::vector<LayerSource>& layer_sources) {
  const std::string& family = font.info.family;
  std::string out = "<?xml version='1.0' encoding='UTF-8'?>\n<designspace format=\"4.1\">\n";
  out += "  <axes>\n";
  for (const Axis& a : font.axes) {
    out += "    <axis";
    attr(out, "tag", a.tag);
    attr(out, "name", a.name);
    attr(out, "minimum", float_text(a.min));
    attr(out, "maximum", float_text(a.max));
    attr(out, "default", float_text(a.default_value));
    if (a.map.size() >= 2) {
      out += ">\n";
      for (const auto& [input, output] : a.map) {
        out += "      <map";
        attr(out, "input", float_text(input));
        attr(out, "output", float_text(output));
        out += "/>\n";
      }
      out += "    </axis>\n";
    } else {
      out += "/>\n";
    }
  }
  out += "  </axes>\n";
  std::string rules;
  for (const Rule& r : font.rules) {
    const Axis* axis = nullptr;
    for (const Axis& a : font.axes) {
      if (a.tag == r.axis) {
        axis = &a;
        break;
      }
    }
    if (!axis && r.conditionsets.empty()) continue;
    rules += "    <rule";
    attr(rules, "name", r.name);
    rules += ">\n";
    if (r.conditionsets.empty()) {
      rules += "      <conditionset>\n        <condition";
      attr(rules, "name", axis->name);
      attr(rules, "minimum", float_text(r.min));
      attr(rules, "maximum", float_text(r.max));
      rules += "/>\n      </conditionset>\n";
    }
    // As the source states them: open bounds stay open.
    for (const std::vector<RuleCondition>& set : r.conditionsets) {
      rules += "      <conditionset>\n";
      for (const RuleCondition& c : set) {
        const Axis* named = nullptr;
        for (const Axis& a : font.axes) {
          if (a.tag == c.axis) named = &a;
        }
        if (!named) continue;
        rules += "        <condition";
        attr(rules, "name", named->name);
        if (c.min) attr(rules, "minimum", float_text(*c.min));
        if (c.max) attr(rules, "maximum", float_text(*c.max));
        rules += "/>\n";
      }
      rules += "      </conditionset>\n";
    }
    for (const auto& [from, to] : r.subs) {
      if (!ufo_accepts_name(from) || !ufo_accepts_name(to)) continue;
      rules += "      <sub";
      attr(rules, "name", from);
      attr(rules, "with", to);
      rules += "/>\n";
    }
    rules += "    </rule>\n";
  }
  if (!rules.empty()) {
    out += font.rules_processing_last ? "  <rules processing=\"last\">\n" : "  <rules processing=\"first\">\n";
    out += rules + "  </rules>\n";
  }
  out += "  <sources>\n";
  for (std::size_t i = 0; i < sources.size() && i < font.masters.size(); ++i) {
    const Master& m = font.masters[i];
    out += "    <source";
    attr(out, "filename", sources[i].file_name);
    attr(out, "name", family + " " + m.name);
    attr(out, "familyname", family);
    attr(out, "stylename", m.name);
    out += ">\n";
    location_xml(out, font, m.location, "      ");
    out += "    </source>\n";
  }
  for (const LayerSource& ls : layer_sources) {
    std::optional<Location> loc = parse_location_layer_name(ls.layer);
    if (!loc) continue;
    out += "    <source";
    attr(out, "filename", ls.file_name);
    attr(out, "name", family + " " + ls.layer);
    attr(out, "familyname", family);
    attr(out, "layer", ls.layer);
    out += ">\n";
    location_xml(out, font, *loc, "      ");
    out += "    </source>\n";
  }
  out += "  </sources>\n";
  if (!font.instances.empty()) {
    out += "  <instances>\n";
    for (const Instance& inst : font.instances) {
      out += "    <instance";
      attr(out, "name", family + " " + inst.name);
      attr(out, "familyname", family);
      attr(out, "stylename", inst.name);
      out += ">\n";
      location_xml(out, font, inst.location, "      ");
      out += "    </instance>\n";
    }
    out += "  </instances>\n";
  }
  out += designspace_lib_xml(font.designspace_lib);
  out += "</designspace>\n";
  return out;
}

// Removes whatever is at `path` without following a link: a link goes, its
// target stays.
Status remove_existing(const fs::path& path) {
  std::error_code ec;
  fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::exists(st)) return ok_status();  // nothing there, or unknowable
  if (fs::is_directory(st)) {
    fs::remove_all(path, ec);
  } else {
    fs::remove(path, ec);
  }
  if (ec) return Failure{system_message(ec.value())};
  return ok_status();
}

ExportedFamily export_family_of(const Font& font, bool for_compilation) {
  std::string family_part = file_name_part(font.info.family);
  if (family_part.empty()) family_part = "Fonte";

  std::vector<std::string> all_layer_names;
  if (!font.axes.empty()) {
    std::set<std::string> seen;
    for (const Glyph& g : font.glyphs) {
      for (std::string& n : intermediate_layer_names(g)) {
        if (seen.insert(n).second) all_layer_names.push_back(std::move(n));
      }
    }
  }

  ExportedFamily family;
  std::vector<WrittenSource> written;
  std::vector<LayerSource> layer_sources;
  for (const Master& master : font.masters) {
    std::string style_part = file_name_part(master.name);
    if (style_part.empty()) style_part = "Fonte";
    std::string file_name = family_part + "-" + style_part + ".ufo";
    for (const WrittenSource& w : written) {
      if (w.file_name == file_name) {
        // The id comes from the source file: it goes through the same
        // reduction as the names, so it cannot climb out of the folder.
        file_name = family_part + "-" + style_part + "-" + file_name_part(master.id) + ".ufo";
        break;
      }
    }

    UfoFont ufo = master_to_ufo(font, master, for_compilation);
    take_designspace_compiler_keys(ufo, font.designspace_lib);
    if (!font.axes.empty()) {
      // Of a repeated name, the copy the master writes gives the drawing.
      const std::vector<bool> written_copy = written_copies(font, master.id);
      for (const std::string& name : retain_resolvable_sources(all_layer_names, font, master)) {
        if (!ufo_accepts_name(name)) continue;
        UfoLayer layer;
        layer.name = name;
        for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
          const Glyph& g = font.glyphs[gi];
          if (!written_copy[gi]) continue;
          auto it = g.layers.find(name);
          if (it == g.layers.end()) continue;
          layer.glyphs.push_back(glyph_to_ufo(g, inked(font, g, it->second), for_compilation));
        }
        ufo.layers.push_back(std::move(layer));
        layer_sources.push_back(LayerSource{file_name, name});
      }
    }
    written.push_back(WrittenSource{file_name});
    family.ufos.push_back(ExportedUfo{file_name, std::move(ufo), {}, {}});
  }

  family.include_folder = font.feature_include_folder;
  if (font.masters.size() >= 2 && !font.axes.empty()) {
    family.designspace_name = family_part + ".designspace";
    family.designspace = designspace_xml(font, written, layer_sources);
  }
  return family;
}

Result<fs::path> export_font(const Font& font, const fs::path& folder, bool for_compilation) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Failure{system_message(ec.value())};

  ExportedFamily family = export_family_of(font, for_compilation);
  for (const ExportedUfo& source : family.ufos) {
    fs::path path = folder / source.file_name;
    if (Status s = remove_existing(path); !s) return s.failure();
    if (Status s = write_ufo(source.ufo, path); !s) return s.failure();
  }
  if (family.designspace_name.empty()) {
    if (family.ufos.empty()) return Failure{message(MessageKey::build_no_master)};
    return folder / family.ufos.front().file_name;
  }
  fs::path document = folder / family.designspace_name;
  Status s = write_text_file(document, family.designspace);
  if (!s) return Failure{message(MessageKey::build_designspace_not_written, {s.message()})};
  return document;
}

}  // namespace

bool ufo_accepts_name(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < name.size()) {
      unsigned char next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

std::string file_name_part(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = std::min(utf8_length(static_cast<unsigned char>(text[i])), text.size() - i);
    std::string_view ch = text.substr(i, n);
    std::string ascii = ascii_transliterate(ch);
    if (!ascii.empty()) {
      out += ascii;
    } else {
      out += ch == "-" ? '-' : '_';
    }
    i += n;
  }
  return out;
}

std::vector<std::string> retain_resolvable_sources(const std::vector<std::string>& names,
                                                   const Font& font, const Master& master) {
  std::vector<std::string> kept;
  for (const std::string& n : names) {
    std::optional<Location> loc = parse_location_layer_name(n);
    if (!loc) continue;
    const Master* nearest = nearest_master(font, *loc);
    if (nearest && nearest->id == master.id) kept.push_back(n);
  }
  return kept;
}

namespace {

UfoPoint ufo_point(const Node& n, UfoPointType type) {
  UfoPoint p;
  p.x = n.x;
  p.y = n.y;
  p.type = type;
  p.smooth = n.smooth && type != UfoPointType::OffCurve;
  return p;
}

// The type of the on-curve node that ends a segment. The format refuses
// off-curve points before "line" and "move", and more than two before
// "curve", whatever the node's kind says.
UfoPointType end_type(const Node& n, const ContourSegment* seg) {
  if (seg && !seg->off_curves.empty()) return UfoPointType::Curve;
  return n.kind == NodeKind::Curve ? UfoPointType::Curve : UfoPointType::Line;
}

// The controls the segment is drawn with: none, or a cubic's two. A lone
// control draws a quadratic, written as the same curve raised to cubic: the
// compiler takes "curve" points with exactly two controls.
void append_controls(const Contour& c, const ContourSegment& seg, UfoContour& out) {
  const std::vector<std::size_t>& offs = seg.off_curves;
  if (offs.empty()) return;
  if (offs.size() == 1) {
    const Node& from = c.nodes[seg.start];
    const Node& q = c.nodes[offs.front()];
    const Node& to = c.nodes[seg.end];
    Node c1 = q, c2 = q;
    c1.x = from.x + 2.0 / 3.0 * (q.x - from.x);
    c1.y = from.y + 2.0 / 3.0 * (q.y - from.y);
    c2.x = to.x + 2.0 / 3.0 * (q.x - to.x);
    c2.y = to.y + 2.0 / 3.0 * (q.y - to.y);
    out.points.push_back(ufo_point(c1, UfoPointType::OffCurve));
    out.points.push_back(ufo_point(c2, UfoPointType::OffCurve));
    return;
  }
  out.points.push_back(ufo_point(c.nodes[offs.front()], UfoPointType::OffCurve));
  out.points.push_back(ufo_point(c.nodes[offs.back()], UfoPointType::OffCurve));
}

// The contour as the format writes what the model draws (contour_segments);
// none for a contour that draws nothing and the format cannot hold as it is:
// an open one that starts off-curve, a closed one of off-curve nodes only
// (the format would read it as a quadratic contour).
std::optional<UfoContour> contour_to_ufo(const Contour& c) {
  auto first_on = std::find_if(c.nodes.begin(), c.nodes.end(), [](const Node& n) { return n.kind != NodeKind::Off; });
  if (first_on == c.nodes.end() || (!c.closed && first_on != c.nodes.begin())) return std::nullopt;
  const std::vector<ContourSegment> segs = contour_segments(c);
  UfoContour uc;
  uc.points.reserve(c.nodes.size());
  if (!c.closed) {
    uc.points.push_back(ufo_point(*first_on, UfoPointType::Move));
    // Off-curve nodes after the last on-curve one draw nothing.
    for (const ContourSegment& seg : segs) {
      append_controls(c, seg, uc);
      uc.points.push_back(ufo_point(c.nodes[seg.end], end_type(c.nodes[seg.end], &seg)));
    }
    return uc;
  }
  // The first on-curve node leads, as in the model; the last segment's
  // controls close the list and end on it.
  const ContourSegment* last = segs.empty() ? nullptr : &segs.back();
  uc.points.push_back(ufo_point(*first_on, end_type(*first_on, last)));
  for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
    append_controls(c, segs[i], uc);
    uc.points.push_back(ufo_point(c.nodes[segs[i].end], end_type(c.nodes[segs[i].end], &segs[i])));
  }
  if (last) append_controls(c, *last, uc);
  return uc;
}

}  // namespace

std::vector<UfoContour> contours_to_ufo(const std::vector<Contour>& contours, bool closed_only) {
  std::vector<UfoContour> out;
  for (const Contour& c : contours) {
    if (c.nodes.empty()) continue;
    if (closed_only) {
      std::size_t on_curve = 0;
      for (const Node& n : c.nodes) on_curve += n.kind != NodeKind::Off;
      if (on_curve < 2) continue;
      if (!c.closed) {
        // The canvas fills an open contour as if closed by a straight line;
        // the font holds it so. Controls after its last node draw nothing.
        if (c.nodes.front().kind == NodeKind::Off) continue;
        Contour shut = c;
        while (shut.nodes.back().kind == NodeKind::Off) shut.nodes.pop_back();
        shut.closed = true;
        shut.nodes.front().kind = NodeKind::Line;
        if (std::optional<UfoContour> uc = contour_to_ufo(shut)) out.push_back(std::move(*uc));
        continue;
      }
    }
    if (std::optional<UfoContour> uc = contour_to_ufo(c)) out.push_back(std::move(*uc));
  }
  return out;
}

UfoGlyph glyph_to_ufo(const Glyph& glyph, const Layer& layer, bool for_compilation) {
  UfoGlyph g;
  g.name = glyph.name;
  g.width = layer.width;
  for (std::uint32_t cp : glyph.unicodes) {
    if (!is_scalar_value(cp)) continue;
    if (std::find(g.unicodes.begin(), g.unicodes.end(), cp) == g.unicodes.end()) {
      g.unicodes.push_back(cp);
    }
  }
  g.note = glyph.note;
  g.contours = contours_to_ufo(layer.contours, for_compilation);
  for (const Component& c : layer.components) {
    if (!ufo_accepts_name(c.base)) continue;
    g.components.push_back(UfoComponent{c.base, c.xform});
  }
  for (const Anchor& a : layer.anchors) {
    UfoAnchor ua;
    if (ufo_accepts_name(a.name)) ua.name = a.name;
    ua.x = a.x;
    ua.y = a.y;
    g.anchors.push_back(std::move(ua));
  }
  if (layer.lsb_key) {
    g.lib.set("com.zelkaroon.tarvenel.lsbKey", text_value(*layer.lsb_key));
    g.lib.set("com.schriftgestaltung.Glyphs.glyph.leftMetricsKey", text_value(*layer.lsb_key));
  }
  if (layer.rsb_key) {
    g.lib.set("com.zelkaroon.tarvenel.rsbKey", text_value(*layer.rsb_key));
    g.lib.set("com.schriftgestaltung.Glyphs.glyph.rightMetricsKey", text_value(*layer.rsb_key));
  }
  if (layer.width_key) {
    g.lib.set("com.zelkaroon.tarvenel.widthKey", text_value(*layer.width_key));
    g.lib.set("com.schriftgestaltung.Glyphs.glyph.widthMetricsKey", text_value(*layer.width_key));
  }
  merge_carried_lib(g.lib, layer.lib);
  return g;
}

// Every inked layer of the glyph is cut at the same corners and its sections
// are kept apart, so masters drawn with the same nodes keep matching
// contours.
Layer ink_for_export(const Glyph& glyph, const Layer& layer) {
  return ink_layer_for_font(glyph, layer, std::max<std::size_t>(glyph.layers.size(), 2));
}

UfoFont master_to_ufo(const Font& font, const Master& master, bool for_compilation) {
  UfoFont ufo;
  ufo.info = fontinfo(font, master);
  UfoLayer main_layer;
  main_layer.name = "public.default";
  main_layer.directory = "glyphs";
  UfoLayer background;
  background.name = background_layer_name;
  PlistArray order;
  PlistArray skip;
  // The source's own classes, so that a spacing accent with a "_top"
  // anchor keeps its advance instead of becoming a mark.
  PlistDict categories;
  const std::vector<bool> written = written_copies(font, master.id);
  for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
    const Glyph& g = font.glyphs[gi];
    if (!written[gi]) continue;
    auto it = g.layers.find(master.id);
    const Layer& layer = it->second;
    main_layer.glyphs.push_back(glyph_to_ufo(g, inked(font, g, layer), for_compilation));
    // A static font's quadratic sources go to the compiler as drawn; the
    // masters of a variable one are converted together, their curves kept
    // matching.
    if (for_compilation && (font.masters.size() < 2 || font.axes.empty())) {
      std::vector<UfoContour>& contours = main_layer.glyphs.back().contours;
      if (std::optional<std::vector<UfoContour>> q = unchanged_source_contours(layer, contours.size())) {
        contours = std::move(*q);
      }
    }
    if (!for_compilation && !layer.background.empty()) {
      UfoGlyph bg;
      bg.name = g.name;
      bg.width = layer.width;
      bg.contours = contours_to_ufo(layer.background, false);
      background.glyphs.push_back(std::move(bg));
    }
    order.push_back(text_value(g.name));
    if (!g.export_) skip.push_back(text_value(g.name));
    if (g.opentype_category && g.export_) {
      categories.entries.push_back(
          ufo::PlistEntry{g.name, text_value(std::string(opentype_category_word(*g.opentype_category)))});
    }
  }
  ufo.layers.push_back(std::move(main_layer));
  if (!background.glyphs.empty()) ufo.layers.push_back(std::move(background));
  ufo.lib.set("public.glyphOrder", PlistValue{std::move(order)});
  if (!skip.empty()) ufo.lib.set("public.skipExportGlyphs", PlistValue{std::move(skip)});
  if (!categories.empty()) {
    // Sorted by name as a dictionary is; a name given twice keeps its first.
    std::stable_sort(categories.entries.begin(), categories.entries.end(),
                     [](const ufo::PlistEntry& a, const ufo::PlistEntry& b) { return a.key < b.key; });
    auto same = [](const ufo::PlistEntry& a, const ufo::PlistEntry& b) { return a.key == b.key; };
    categories.entries.erase(std::unique(categories.entries.begin(), categories.entries.end(), same),
                             categories.entries.end());
    ufo.lib.set("public.openTypeCategories", PlistValue{std::move(categories)});
  }
  // The source's filters, variation sequences, production names...: each
  // master its own source's.
  merge_carried_lib(ufo.lib, master.lib);

  for (const auto& [name, members] : font.groups) {
    if (!ufo_accepts_name(name)) continue;
    std::vector<std::string> kept;
    for (const std::string& m : members) {
      if (glyph_index_by_name(font, m) && ufo_accepts_name(m)) kept.push_back(m);
    }
    if (!kept.empty()) ufo.groups[name] = std::move(kept);
  }
  for (const auto& [first, seconds] : master.kerning) {
    if (!kerning_side_ok(font, first) || !ufo_accepts_name(first)) continue;
    for (const auto& [second, value] : seconds) {
      if (!kerning_side_ok(font, second) || !ufo_accepts_name(second)) continue;
      ufo.kerning[first][second] = value;
    }
  }
  // Each master its own number values, as the designer's build writes them.
  ufo.features = expand_number_values(font.features, master.numbers);
  return ufo;
}

std::uint32_t weight_class_for_master(const Master& master) {
  auto it = master.location.find("wght");
  if (it != master.location.end()) {
    double r = std::round(it->second);
    if (std::isnan(r) || r < 1.0) return 1;
    if (r > 1000.0) return 1000;
    return static_cast<std::uint32_t>(r);
  }
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 16> words = {{
      {"thin", 100},      {"hairline", 100},   {"extralight", 200}, {"extra light", 200},
      {"ultralight", 200}, {"semibold", 600},  {"semi bold", 600},  {"demibold", 600},
      {"extrabold", 800}, {"extra bold", 800}, {"ultrabold", 800},  {"light", 300},
      {"medium", 500},    {"bold", 700},       {"black", 900},      {"heavy", 900}}};
  std::string lower = unicode_lower(master.name);
  for (const auto& [word, weight] : words) {
    if (lower.find(word) != std::string::npos) return weight;
  }
  return 400;
}

std::string postscript_name(std::string_view family, std::string_view style) {
  std::string f = ascii_transliterate(family);
  std::string s = ascii_transliterate(style);
  if (f.empty()) f = "Fonte";
  std::string name = s.empty() ? f : f + "-" + s;
  if (name.size() > 63) name.resize(63);
  return name;
}

namespace {

// The font as it is written: for the compiler under glyph names it takes,
// and with its generated features made afresh (from those names) when it
// asks for them. A copy only when something changes.
template <typename Write>
auto write_font(const Font& font, bool for_compilation, Write write) {
  std::map<std::string, std::string> names;
  if (for_compilation) names = compiled_glyph_names(font);
  if (names.empty() && !font.auto_features) return write(font);
  Font copy = font;
  rename_glyphs(copy, names);
  if (copy.auto_features) update_generated_features(copy, names);
  return write(copy);
}

}  // namespace

ExportedFamily export_family(const Font& font, bool for_compilation) {
  return write_font(font, for_compilation,
                    [&](const Font& f) { return export_family_of(f, for_compilation); });
}

Result<fs::path> export_designspace(const Font& font, const fs::path& folder,
                                    bool for_compilation) {
  return write_font(font, for_compilation,
                    [&](const Font& f) { return export_font(f, folder, for_compilation); });
}

}  // namespace tv
