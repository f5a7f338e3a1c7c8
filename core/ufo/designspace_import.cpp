#include "core/ufo/designspace_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "core/base/message.h"
#include "core/model/design_space.h"
#include "core/model/source_bounds.h"
#include "core/ufo/ufo_import.h"
#include "core/ufo/ufo_writer.h"
#include "core/ufo/xml_text.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

// The design value x in user coordinates, in the single precision of the
// document.
float user_from_design(const DsAxis& axis, float x) {
  if (axis.map.size() < 2) return x;
  std::vector<std::pair<float, float>> pairs;  // (output, input)
  pairs.reserve(axis.map.size());
  for (const auto& [input, output] : axis.map) pairs.emplace_back(output, input);
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (pairs.front().first >= x) return pairs.front().second;
  for (std::size_t k = 1; k < pairs.size(); ++k) {
    if (pairs[k].first >= x) {
      auto [o0, i0] = pairs[k - 1];
      auto [o1, i1] = pairs[k];
      float t = o1 > o0 ? (x - o0) / (o1 - o0) : 0.0f;
      return i0 + (i1 - i0) * t;
    }
  }
  return pairs.back().second;
}

std::string master_id(std::size_t n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "m%02zu", n);
  return buffer;
}

// Every axis at its default; a design value read back through the axis map
// may miss it by a rounding.
bool is_default_location(const std::vector<Axis>& axes, const Location& location) {
  for (const Axis& axis : axes) {
    auto it = location.find(axis.tag);
    if (it == location.end()) continue;
    if (!(std::fabs(it->second - axis.default_value) <= 1e-3)) return false;
  }
  return true;
}

}  // namespace

Location location_from_dimensions(std::span<const DsAxis> axes,
                                  std::span<const DsDimension> dimensions) {
  Location location;
  for (const DsAxis& axis : axes) {
    auto dim = std::find_if(dimensions.begin(), dimensions.end(),
                            [&](const DsDimension& d) { return d.name == axis.name; });
    if (dim == dimensions.end()) continue;
    float value;
    if (dim->uservalue) {
      value = *dim->uservalue;
    } else if (dim->xvalue) {
      value = user_from_design(axis, *dim->xvalue);
    } else {
      continue;
    }
    location.insert_or_assign(axis.tag, static_cast<double>(value));
  }
  return location;
}

Result<Font> load_designspace(const fs::path& path) {
  Result<std::string> text = ufo_detail::read_file_bytes(path);
  if (!text) return Failure{message(MessageKey::designspace_unreadable, {text.message()})};
  Result<Designspace> parsed = parse_designspace(*text);
  if (!parsed) return Failure{message(MessageKey::designspace_invalid, {parsed.message()})};
  const Designspace& ds = *parsed;
  if (ds.sources.size() > max_designspace_sources) {
    return Failure{message(MessageKey::designspace_too_many_sources,
                           {std::to_string(ds.sources.size()), std::to_string(max_designspace_sources)})};
  }

  fs::path base = path.parent_path();
  if (base.empty()) base = ".";
  // Every UFO a source names, by the "filename" text as written.
  std::map<std::string, UfoFont> cache;
  auto load_source = [&](const DsSource& src) -> Result<const UfoFont*> {
    fs::path file(src.filename);
    Result<UfoFont> ufo = read_ufo(file.is_absolute() ? file : base / file);
    if (!ufo) return Failure{src.filename + " : " + ufo.message()};
    auto [it, _] = cache.insert_or_assign(src.filename, std::move(ufo).value());
    return &it->second;
  };

  Font font = default_font();
  font.masters.clear();
  for (const DsAxis& a : ds.axes) {
    Axis axis;
    axis.tag = a.tag;
    axis.name = a.name;
    axis.default_value = a.default_value;
    axis.min = a.minimum.value_or(a.default_value);
    axis.max = a.maximum.value_or(a.default_value);
    for (const auto& [input, output] : a.map) axis.map.emplace_back(input, output);
    font.axes.push_back(std::move(axis));
  }

  bool default_found = false;
  for (std::size_t i = 0; i < ds.sources.size(); ++i) {
    const DsSource& src = ds.sources[i];
    if (src.layer) continue;
    Result<const UfoFont*> ufo = load_source(src);
    if (!ufo) return ufo.failure();
    Master m = master_from_ufo(**ufo, master_id(i + 1));
    if (src.stylename) m.name = *src.stylename;
    m.location = location_from_dimensions(ds.axes, src.location);
    if (font.masters.empty()) info_from_fontinfo(font, **ufo);
    // The compiler takes the features from the default source, and its
    // includes from beside that source's UFO; the first source stands in
    // when none lies at the default.
    const bool at_default = is_default_location(font.axes, m.location);
    if (font.masters.empty() || (at_default && !default_found)) {
      font.features = (**ufo).features;
      fs::path file(src.filename);
      font.feature_include_folder = include_folder_of(file.is_absolute() ? file : base / file);
      font.feature_pieces.clear();
      if (!font.features.empty()) font.feature_pieces = feature_pieces_of(file.is_absolute() ? file : base / file);
      default_found = at_default;
    }
    std::string id = m.id;
    font.masters.push_back(std::move(m));
    import_ufo_glyphs(font, **ufo, id);
  }
  if (font.masters.empty()) return Failure{message(MessageKey::designspace_no_source)};

  // import_ufo_glyphs left the index current and layer sources add no
  // glyph, so an absent name costs one probe, not a scan of the font.
  for (const DsSource& src : ds.sources) {
    if (!src.layer) continue;
    const UfoFont* ufo;
    if (auto it = cache.find(src.filename); it != cache.end()) {
      ufo = &it->second;
    } else {
      Result<const UfoFont*> loaded = load_source(src);
      if (!loaded) return loaded.failure();
      ufo = *loaded;
    }
    const UfoLayer* layer = ufo->layer(*src.layer);
    if (!layer) continue;
    std::string key = location_layer_name(location_from_dimensions(ds.axes, src.location));
    for (const UfoGlyph& g : layer->glyphs) {  // in byte order of the names
      auto at = font.glyph_index.find(g.name);
      if (at == font.glyph_index.end()) continue;
      font.glyphs[at->second].layers.insert_or_assign(key, layer_from_ufo_glyph(g));
    }
  }

  // Every condition set and condition as the document states them, in its
  // design coordinates. A rule without a set holds nowhere; a condition on
  // an axis the document lacks would fail the designer's build, and drops
  // its rule here.
  for (const DsRule& r : ds.rules) {
    if (r.conditionsets.empty()) continue;
    Rule rule;
    rule.name = r.name.value_or("");
    rule.subs = r.subs;
    bool known = true;
    for (const std::vector<DsCondition>& set : r.conditionsets) {
      std::vector<RuleCondition> conditions;
      for (const DsCondition& c : set) {
        auto axis = std::find_if(ds.axes.begin(), ds.axes.end(),
                                 [&](const DsAxis& a) { return a.name == c.name; });
        if (axis == ds.axes.end()) {
          known = false;
          break;
        }
        RuleCondition condition;
        condition.axis = axis->tag;
        if (c.minimum) condition.min = *c.minimum;
        if (c.maximum) condition.max = *c.maximum;
        conditions.push_back(std::move(condition));
      }
      if (!known) break;
      rule.conditionsets.push_back(std::move(conditions));
    }
    if (known) font.rules.push_back(std::move(rule));
  }
  font.rules_processing_last = ds.rules_processing_last;

  // The document's lib goes to the compiler as fontmake hands it; the
  // glyphs it keeps out of the font are the model's export flags.
  ufo::PlistDict lib = ds.lib;
  if (const ufo::PlistValue* skipped = lib.find("public.skipExportGlyphs")) {
    if (const ufo::PlistArray* names = skipped->array()) {
      for (const ufo::PlistValue& v : *names) {
        const std::string* name = v.string();
        if (!name) continue;
        if (auto at = font.glyph_index.find(*name); at != font.glyph_index.end()) {
          font.glyphs[at->second].export_ = false;
        }
      }
    }
    std::erase_if(lib.entries, [](const ufo::PlistEntry& e) { return e.key == "public.skipExportGlyphs"; });
  }
  if (!lib.empty()) font.designspace_lib = plist_document(ufo::PlistValue{std::move(lib)});

  for (const DsInstance& i : ds.instances) {
    Instance inst;
    inst.name = i.stylename ? *i.stylename : i.name.value_or("");
    inst.location = location_from_dimensions(ds.axes, i.location);
    font.instances.push_back(std::move(inst));
  }

  fill_missing_layers(font);
  if (std::optional<std::string> fault = source_bounds_fault(font)) return Failure{*fault};
  return font;
}

}  // namespace tv
