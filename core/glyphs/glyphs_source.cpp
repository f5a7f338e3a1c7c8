/*
 * Turns the text of a Glyphs file, or the members of a Glyphs package, into one GlyphsSource, with
 * formats 2 and 3 brought to the same fields. The text is parsed into a property list, and a
 * SourceReader then walks its nodes and fills the result section by section. Both entry points go
 * through read_font_text, so a package reads its "fontinfo.plist" just as a single file is read,
 * then adds its glyph files one at a time. The version found at the start steers the later
 * readers, and the glyph order is settled last, once the glyphs are known. The outer steps return
 * failures as text, while the small number and node readers return an empty optional and leave the
 * choice of a default to their caller.
 */
#include "core/glyphs/glyphs_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "core/base/file_read.h"
#include "core/base/message.h"
#include "core/glyphs/plist.h"
#include "core/model/source_bounds.h"

namespace tv {

using glyphs::PlistNode;
using glyphs::PlistDocument;
using glyphs::parse_plist;

namespace {

namespace fs = std::filesystem;

// Only a regular file, and never past the bound of a source file: a FIFO
// or a device named in a package must not hold or flood the reader.
// The bytes of a file, or why not: the system's reason, not_a_regular_file
// or file_too_large.
Result<std::string> read_file(const fs::path& path) {
  return read_regular_file(path, max_native_file_bytes);
}

// A member of a package that cannot be read, named with the reason.
Failure member_unreadable(const fs::path& path, std::string_view why) {
  return Failure{message(MessageKey::glyphs_read_failed, {path.string(), why})};
}

// Strips spaces, tabs, line feeds and carriage returns from both ends. The result is a view into
// the caller's text, so it must not outlive it; blank text gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Takes the text only when the whole of it is one number: "12.5" gives 12.5, "12pt" gives none
// because parsing stops before the end.
std::optional<double> to_number(std::string_view s) {
  s = trim(s);
  // std::from_chars does not accept a leading plus sign, so one is removed first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  char c = s[0];
  // std::from_chars also reads words such as "nan"; testing the first character refuses a text
  // that begins with a letter.
  if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) return std::nullopt;
  double v = 0.0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// "{a, b, c}" as written by Glyphs 2 for points, transforms and brace layers.
std::optional<std::vector<double>> braced_numbers(std::string_view s) {
  // One bad item refuses the whole list, since dropping it would shift the numbers after it: "{1,
  // x, 3}" gives none, and so does "{1,}" with its empty last item. "{}" is valid and gives an
  // empty list.
  s = trim(s);
  if (s.size() < 2 || s.front() != '{' || s.back() != '}') return std::nullopt;
  s = s.substr(1, s.size() - 2);
  std::vector<double> out;
  if (trim(s).empty()) return out;
  for (;;) {
    // Without a further comma the position is npos, and substr(0, npos) is the rest of the text,
    // so the last number takes the same path as the others.
    std::size_t comma = s.find(',');
    std::optional<double> v = to_number(s.substr(0, comma));
    if (!v) return std::nullopt;
    out.push_back(*v);
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return out;
}

// Numbers of an array, up to the first item that is not one.
std::vector<double> number_list(PlistNode node) {
  // Stopping at a bad item, not skipping it, keeps each number at its index in the file: (1, 2, x,
  // 4) gives 1, 2 and not 1, 2, 4.
  std::vector<double> out;
  for (std::size_t i = 0; i < node.size(); ++i) {
    std::optional<double> v = node.item(i).number();
    if (!v) break;
    out.push_back(*v);
  }
  return out;
}

// A number other than 0 is true. A node that yields no number gives `fallback`, so the caller
// decides what an absent key means.
bool flag(PlistNode node, bool fallback) {
  std::optional<double> v = node.number();
  return v ? *v != 0.0 : fallback;
}

// A point given as "(x,y)" (Glyphs 3) or "{x, y}" (Glyphs 2).
std::optional<std::array<double, 2>> point_of(PlistNode node) {
  // Both spellings end in one list of numbers. Fewer than two numbers give no point, and those
  // after the second are ignored.
  std::vector<double> v;
  if (node.is_array()) {
    v = number_list(node);
  } else if (node.is_string()) {
    std::optional<std::vector<double>> b = braced_numbers(node.text());
    if (b) v = std::move(*b);
  }
  if (v.size() < 2) return std::nullopt;
  return std::array<double, 2>{v[0], v[1]};
}

// Fills the GlyphsSource it was given, and its calls have an order. read_font comes first, because
// it sets the format flag that add_glyph depends on and the "glyphOrder" names; add_glyph may then
// be called for further glyphs; set_glyph_order comes last, because it appends the glyphs
// collected so far.
class SourceReader {
 public:
  explicit SourceReader(GlyphsSource& out) : out_(out) {}

  // Fails on a root that is not a dictionary and on a missing or invalid "unitsPerEm". The section
  // readers return no status: what they cannot use is skipped or replaced by a default.
  Status read_font(PlistNode root) {
    if (!root.is_dict()) return Failure{message(MessageKey::glyphs_top_not_dict)};
    std::optional<double> format = root.get(".formatVersion").number();
    // An absent or unreadable version counts as 2, and a version above 3 is read as 3, so the rest
    // of the reader has two cases to handle.
    out_.format_version = format && *format >= 3 ? 3 : 2;
    v3_ = out_.format_version == 3;

    PlistNode upm = root.get("unitsPerEm");
    if (!upm) return Failure{message(MessageKey::glyphs_no_upem)};
    std::optional<double> u = upm.number();
    // Accepts whole numbers from 1 to 65535, so the cast below loses nothing; 1000.5 and 0 are
    // refused.
    if (!u || *u < 1 || *u > 65535 || *u != std::floor(*u)) return Failure{message(MessageKey::glyphs_invalid_upem)};
    out_.units_per_em = static_cast<std::uint16_t>(*u);

    if (std::optional<double> v = root.get("versionMajor").number()) {
      // Converting a double outside the range of the integer type is undefined in C++, so the
      // value is truncated and clamped before the cast.
      double c = std::clamp(std::trunc(*v), -2147483648.0, 2147483647.0);
      out_.version_major = static_cast<std::int32_t>(c);
    }
    if (std::optional<double> v = root.get("versionMinor").number()) {
      // The step through a signed 64-bit integer makes a negative value wrap modulo 2^32, where a
      // direct cast from a negative double would be undefined: -1 becomes 4294967295.
      double c = std::clamp(std::trunc(*v), -4294967296.0, 4294967295.0);
      out_.version_minor = static_cast<std::uint32_t>(static_cast<std::int64_t>(c));
    }

    // The custom parameters come first because the properties, the axes and the choice of the
    // default master look things up in them. The axes must precede the masters and instances,
    // whose Glyphs 2 values are counted by the number of axes.
    read_custom_parameters(root.get("customParameters"));
    PlistNode numbers = root.get("numbers");
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      // Each item adds an entry, even one without a name, so that an index here remains the index
      // in the file.
      out_.number_names.emplace_back(numbers.item(i).get("name").text());
    }
    read_properties(root);
    read_axes(root);
    read_masters(root);
    read_instances(root.get("instances"));
    read_kerning(root.get(v3_ ? "kerningLTR" : "kerning"));
    read_features(root);
    PlistNode glyphs = root.get("glyphs");
    // In a package, further glyphs arrive through the same method after read_font has returned, so
    // duplicates are settled alike wherever a glyph was stored.
    for (std::size_t i = 0; i < glyphs.size(); ++i) add_glyph(glyphs.item(i));
    return ok_status();
  }

  // The glyph order: the names of the "glyphOrder" parameter when the font
  // sets it, then those of `file_order` it does not list, then the glyphs
  // neither names, in file order.
  void set_glyph_order(std::vector<std::string> file_order) {
    // With the parameter (A, B), a file order (B, C) and glyphs A, C, D, the result is A, B, C, D.
    // `listed` drops a name from the later sources once it has been seen; a listed name stays even
    // when no glyph bears it.
    std::vector<std::string>& order = out_.glyph_order;
    order = order_parameter_;
    std::unordered_set<std::string> listed(order.begin(), order.end());
    for (std::string& name : file_order) {
      if (listed.insert(name).second) order.push_back(std::move(name));
    }
    for (const GlyphsGlyph& g : out_.glyphs) {
      if (listed.insert(g.name).second) order.push_back(g.name);
    }
  }

  // Keeps the first glyph of each name, or the first exported one: a copy
  // left out of the build must not take the exported glyph's place.
  void add_glyph(PlistNode node) {
    // A node without a usable glyph name is dropped without a failure.
    std::optional<GlyphsGlyph> g = read_glyph(node);
    if (!g) return;
    auto [it, fresh] = names_.emplace(g->name, out_.glyphs.size());
    if (fresh) {
      out_.glyphs.push_back(std::move(*g));
    } else if (g->export_ && !out_.glyphs[it->second].export_) {
      // The exported copy takes over the slot of the first one, so the index kept in `names_`
      // stays right. For copies with export 0, 1, 1 the second is kept: the third finds an
      // exported glyph already in place.
      out_.glyphs[it->second] = std::move(*g);
    }
  }

 private:
  // Disabled parameters are passed over entirely. String values are stored by name; "Axes" and
  // "glyphOrder" are also kept apart, because their values can be arrays, which the string table
  // does not hold.
  void read_custom_parameters(PlistNode params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      PlistNode p = params.item(i);
      if (flag(p.get("disabled"), false)) continue;
      std::string_view name = p.get("name").text();
      PlistNode value = p.get("value");
      // This keeps a node and not a copy of the list, and read_axes uses it later. A later enabled
      // "Axes" parameter replaces an earlier one.
      if (name == "Axes") axes_parameter_ = value;
      if (name == "glyphOrder" && value.is_array()) {
        // Clearing first makes a later "glyphOrder" list replace an earlier one, where appending
        // would mix the two.
        order_parameter_.clear();
        for (std::size_t j = 0; j < value.size(); ++j) {
          if (value.item(j).is_string()) order_parameter_.emplace_back(value.item(j).text());
        }
      }
      if (value.is_string()) out_.custom_parameters.emplace(name, value.text());
    }
  }

  // Values are appended, so the order of the calls is the order of preference: the first entry of
  // a key is its main value.
  void add_property(const std::string& key, std::string language, std::string_view value) {
    out_.properties[key].emplace_back(std::move(language), std::string(value));
  }

  // Collects the names from three places in turn: keys of the font, custom parameters, then the
  // "properties" list. Later values join the earlier ones and do not replace them: a "familyName"
  // and a "familyNames" property give two entries, with the "familyName" text first. The
  // parameters must have been read before.
  void read_properties(PlistNode root) {
    // Older keys of the font (and Glyphs 2 custom parameters) lead their
    // Glyphs 3 property: they hold the font's main value.
    static const std::pair<const char*, const char*> top_level[] = {
        {"familyName", "familyNames"},      {"designer", "designers"},
        {"designerURL", "designerURL"},     {"manufacturer", "manufacturers"},
        {"manufacturerURL", "manufacturerURL"}, {"copyright", "copyrights"},
    };
    for (const auto& [old_key, key] : top_level) {
      PlistNode v = root.get(old_key);
      if (v.is_string()) add_property(key, "dflt", v.text());
    }
    static const std::pair<const char*, const char*> parameters[] = {
        {"license", "licenses"},       {"licenseURL", "licenseURL"},
        {"description", "descriptions"}, {"trademark", "trademarks"},
    };
    for (const auto& [old_key, key] : parameters) {
      auto it = out_.custom_parameters.find(old_key);
      if (it != out_.custom_parameters.end()) add_property(key, "dflt", it->second);
    }
    PlistNode props = root.get("properties");
    for (std::size_t i = 0; i < props.size(); ++i) {
      PlistNode p = props.item(i);
      std::string key(p.get("key").text());
      if (key.empty()) continue;
      PlistNode values = p.get("values");
      // A property holds either a list of values, each with its language, or one plain value,
      // which is filed under "dflt" like the older keys.
      if (values.is_array()) {
        for (std::size_t j = 0; j < values.size(); ++j) {
          PlistNode v = values.item(j);
          if (v.get("value").is_string()) {
            add_property(key, std::string(v.get("language").text()), v.get("value").text());
          }
        }
      } else if (p.get("value").is_string()) {
        add_property(key, "dflt", p.get("value").text());
      }
    }
    // Glyphs 3 moved the vendor id from the parameters to the properties.
    auto vendor = out_.properties.find("vendorID");
    // This has to follow the loop above, which is what fills the "vendorID" property. Code that
    // looks the vendor up among the custom parameters then finds it for either format.
    if (vendor != out_.properties.end() && !vendor->second.empty()) {
      out_.custom_parameters.emplace("vendorID", vendor->second.front().second);
    }
  }

  // Chooses among three sources: the "axes" list in Glyphs 3, the "Axes" parameter in Glyphs 2, or
  // a fixed set. The parameter spells its keys "Name" and "Tag" with capitals, the Glyphs 3 list
  // in lower case.
  void read_axes(PlistNode root) {
    if (v3_) {
      PlistNode axes = root.get("axes");
      for (std::size_t i = 0; i < axes.size(); ++i) {
        PlistNode a = axes.item(i);
        out_.axes.push_back(GlyphsAxis{std::string(a.get("name").text()), std::string(a.get("tag").text())});
      }
      return;
    }
    // An "Axes" parameter that is an empty array still ends here, with no axes; the classic three
    // apply when there is no such array.
    if (axes_parameter_.is_array()) {
      for (std::size_t i = 0; i < axes_parameter_.size(); ++i) {
        PlistNode a = axes_parameter_.item(i);
        out_.axes.push_back(GlyphsAxis{std::string(a.get("Name").text()), std::string(a.get("Tag").text())});
      }
      return;
    }
    // Without the parameter a Glyphs 2 font has its three classic axes.
    out_.axes = {{"Weight", "wght"}, {"Width", "wdth"}, {"Custom", "XXXX"}};
  }

  // Glyphs 2 stores axis values in fixed slots, whatever the axes' names.
  std::vector<double> v2_axis_values(PlistNode node, const char* const keys[6], const double defaults[6]) const {
    // Gives one value per axis, up to the six slots that exist, and fills a slot without a number
    // from `defaults`. With two axes and only a "widthValue" of 75, a master gets {100, 75}.
    std::vector<double> out;
    std::size_t n = std::min<std::size_t>(out_.axes.size(), 6);
    for (std::size_t i = 0; i < n; ++i) out.push_back(node.get(keys[i]).number_or(defaults[i]));
    return out;
  }

  // Reads the masters and then picks the default one. It needs the axes for the Glyphs 2 values
  // and the custom parameters for the origin, so both must have been read.
  void read_masters(PlistNode root) {
    PlistNode masters = root.get("fontMaster");
    // Glyphs 3: the font lists the metrics, each master their positions.
    std::vector<std::pair<std::string, bool>> metric_names;  // name, filtered
    if (v3_) {
      PlistNode metrics = root.get("metrics");
      for (std::size_t i = 0; i < metrics.size(); ++i) {
        PlistNode m = metrics.item(i);
        std::string name(m.get("type").text());
        // A metric is known by its type, or by its name when it has no type. One with neither
        // still takes its place in the list, because the masters' values are matched to it by
        // position.
        if (name.empty()) name = std::string(m.get("name").text());
        metric_names.emplace_back(std::move(name), static_cast<bool>(m.get("filter")));
      }
    }
    static const char* const value_keys[6] = {"weightValue",  "widthValue",   "customValue",
                                              "customValue1", "customValue2", "customValue3"};
    static const double value_defaults[6] = {100, 100, 0, 0, 0, 0};
    for (std::size_t i = 0; i < masters.size(); ++i) {
      PlistNode m = masters.item(i);
      GlyphsMaster master;
      master.id = std::string(m.get("id").text());
      if (v3_) {
        master.name = std::string(m.get("name").text());
        master.axis_values = number_list(m.get("axesValues"));
        master.numbers = number_list(m.get("numberValues"));
        PlistNode values = m.get("metricValues");
        // A metric limited by a filter counts only when no plain one exists.
        for (bool filtered : {false, true}) {
          // The outer loop goes over the list twice, plain metrics first, and emplace leaves an
          // existing entry alone. If a filtered "ascender" of 750 precedes a plain one of 800, the
          // first pass stores 800 and the second cannot change it. The double bound copes with
          // lists of unequal length.
          for (std::size_t k = 0; k < metric_names.size() && k < values.size(); ++k) {
            if (metric_names[k].second != filtered || metric_names[k].first.empty()) continue;
            PlistNode v = values.item(k);
            // A value that is no dictionary leaves the metric unset, whereas a dictionary without
            // "pos" sets it to 0.
            if (!v.is_dict()) continue;
            master.metrics.emplace(metric_names[k].first, v.get("pos").number_or(0.0));
          }
        }
      } else {
        master.name = v2_master_name(m);
        master.axis_values = v2_axis_values(m, value_keys, value_defaults);
        master.metrics["ascender"] = m.get("ascender").number_or(800);
        master.metrics["cap height"] = m.get("capHeight").number_or(700);
        master.metrics["x-height"] = m.get("xHeight").number_or(500);
        master.metrics["descender"] = m.get("descender").number_or(-200);
      }
      // emplace gives way to an "italic angle" already taken from the metrics list, so this key
      // fills in when that list had none.
      if (std::optional<double> a = m.get("italicAngle").number()) master.metrics.emplace("italic angle", *a);
      out_.masters.push_back(std::move(master));
    }
    // The default master: the "Variable Font Origin" parameter names it by
    // id (or, in older files, by name, as "Variation Font Origin" does); otherwise, as the designer's build
    // takes it, the master named by the words all masters' names share
    // ("Regular" when they share none), or so named once "Regular" is
    // left out of its name; otherwise the first.
    auto origin = out_.custom_parameters.find("Variable Font Origin");
    // Glyphs 2 called it "Variation Font Origin".
    if (origin == out_.custom_parameters.end()) origin = out_.custom_parameters.find("Variation Font Origin");
    if (origin != out_.custom_parameters.end()) {
      // Ids are tried over the whole list before any name, so a master whose name happens to equal
      // another's id does not win. An origin that matches no master falls through to the choice by
      // name below.
      for (bool by_name : {false, true}) {
        auto it = std::find_if(out_.masters.begin(), out_.masters.end(), [&](const GlyphsMaster& m) {
          return (by_name ? m.name : m.id) == origin->second;
        });
        if (it != out_.masters.end()) {
          out_.default_master = static_cast<std::size_t>(it - out_.masters.begin());
          return;
        }
      }
    }
    if (std::optional<std::size_t> base = base_style_master(out_.masters)) out_.default_master = *base;
  }

  // Splits at runs of white space, without empty words. The words are views into `text`, which has
  // to stay alive and unchanged while they are used.
  static std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      std::size_t j = i;
      while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      if (j > i) words.push_back(text.substr(i, j - i));
      i = j;
    }
    return words;
  }

  // Puts one space between words, so text split by words_of and joined again has its spacing
  // evened out.
  static std::string joined(const std::vector<std::string_view>& words) {
    std::string out;
    for (std::string_view w : words) {
      if (!out.empty()) out += ' ';
      out += w;
    }
    return out;
  }

  // For "Light Italic", "Regular Italic" and "Bold Italic" the shared word is "Italic". No master
  // has just that name, but "Regular Italic" without "Regular" does, so index 1 is returned.
  // "Light" and "Bold" share nothing, "Regular" is sought, and the result is none.
  static std::optional<std::size_t> base_style_master(const std::vector<GlyphsMaster>& masters) {
    if (masters.empty()) return std::nullopt;
    // Starts from the first master's words and narrows them with each master. The surviving words
    // stand in the order of the last master looked at, which matters because the joined text is
    // compared as a whole.
    std::vector<std::string_view> shared = words_of(masters.front().name);
    for (const GlyphsMaster& m : masters) {
      std::vector<std::string_view> kept;
      for (std::string_view w : words_of(m.name)) {
        if (std::find(shared.begin(), shared.end(), w) != shared.end()) kept.push_back(w);
      }
      shared = std::move(kept);
    }
    std::string base = joined(shared);
    if (base.empty()) base = "Regular";
    // An exact name is sought over all masters before the looser comparison, so a master named
    // "Italic" wins over an earlier "Regular Italic".
    for (std::size_t i = 0; i < masters.size(); ++i) {
      if (masters[i].name == base) return i;
    }
    for (std::size_t i = 0; i < masters.size(); ++i) {
      std::vector<std::string_view> words = words_of(masters[i].name);
      std::erase(words, std::string_view("Regular"));
      if (joined(words) == base) return i;
    }
    return std::nullopt;
  }

  // Glyphs 2 names a master after its width, weight and custom names,
  // unless its "Master Name" parameter says otherwise.
  static std::string v2_master_name(PlistNode m) {
    // Tries the enabled "Master Name" parameter, then a "name" string of the master itself, then
    // the three parts. Width "Condensed" with weight "Bold" gives "Condensed Bold"; a part that is
    // empty or "Regular" adds nothing, and when no part is left the name is "Regular".
    PlistNode params = m.get("customParameters");
    for (std::size_t i = 0; i < params.size(); ++i) {
      PlistNode p = params.item(i);
      if (p.get("name").text() == "Master Name" && p.get("value").is_string() && !flag(p.get("disabled"), false)) {
        return std::string(p.get("value").text());
      }
    }
    if (m.get("name").is_string()) return std::string(m.get("name").text());
    std::string name;
    for (const char* key : {"width", "weight", "custom"}) {
      std::string_view part = trim(m.get(key).text());
      if (part.empty() || part == "Regular") continue;
      if (!name.empty()) name += ' ';
      name += part;
    }
    return name.empty() ? "Regular" : name;
  }

  void read_instances(PlistNode instances) {
    static const char* const value_keys[6] = {"interpolationWeight",  "interpolationWidth",
                                              "interpolationCustom",  "interpolationCustom1",
                                              "interpolationCustom2", "interpolationCustom3"};
    static const double value_defaults[6] = {100, 100, 0, 0, 0, 0};
    for (std::size_t i = 0; i < instances.size(); ++i) {
      PlistNode n = instances.item(i);
      GlyphsInstance inst;
      inst.name = std::string(n.get("name").text());
      // Either key set to 0 switches the instance off; a key that is absent counts as on. The
      // instance is kept in the list in both cases, with its state recorded.
      inst.active = flag(n.get("exports"), true) && flag(n.get("active"), true);
      if (n.get("type").text() == "variable") inst.type = GlyphsInstanceType::Variable;
      inst.axis_values = v3_ ? number_list(n.get("axesValues")) : v2_axis_values(n, value_keys, value_defaults);
      out_.instances.push_back(std::move(inst));
    }
  }

  // Flattens three nested dictionaries into a list of pairs for each outer key: { m1 = { A = { V =
  // -40; }; }; } gives "m1" the pair A, V, -40. An outer key gets its entry even when it has no
  // pairs, and a value that is no number is skipped.
  void read_kerning(PlistNode kerning) {
    for (std::size_t i = 0; i < kerning.size(); ++i) {
      PlistNode firsts = kerning.value(i);
      std::vector<GlyphsKernPair>& pairs = out_.kerning[std::string(kerning.key(i))];
      for (std::size_t j = 0; j < firsts.size(); ++j) {
        PlistNode seconds = firsts.value(j);
        for (std::size_t k = 0; k < seconds.size(); ++k) {
          std::optional<double> v = seconds.value(k).number();
          if (!v) continue;
          pairs.push_back(GlyphsKernPair{std::string(firsts.key(j)), std::string(seconds.key(k)), *v});
        }
      }
    }
  }

  // Classes, then prefixes, then features, each in file order, wrapped so
  // that the joined text is a feature file: a prefix may use a class, as
  // the designer's tools order them.
  void read_features(PlistNode root) {
    PlistNode classes = root.get("classes");
    for (std::size_t i = 0; i < classes.size(); ++i) {
      PlistNode c = classes.item(i);
      std::string_view name = trim(c.get("name").text());
      if (name.empty()) continue;
      // A class "Upper" with the code "A B" becomes "@Upper = [A B];". Disabled pieces are stored
      // too, with their flag, so the choice to leave them out falls to the user of the list.
      std::string text = "@" + std::string(name) + " = [" + std::string(c.get("code").text()) + "];";
      out_.features.push_back(GlyphsFeatureSnippet{std::move(text), flag(c.get("disabled"), false),
                                                   FeaturePiece::Kind::Class, std::string(name)});
    }
    PlistNode prefixes = root.get("featurePrefixes");
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
      PlistNode p = prefixes.item(i);
      std::string_view code = p.get("code").text();
      // Trimming serves the test for blank code; the code itself is stored as written.
      if (trim(code).empty()) continue;
      out_.features.push_back(GlyphsFeatureSnippet{std::string(code), flag(p.get("disabled"), false),
                                                   FeaturePiece::Kind::Prefix,
                                                   std::string(trim(p.get("name").text()))});
    }
    PlistNode features = root.get("features");
    for (std::size_t i = 0; i < features.size(); ++i) {
      PlistNode f = features.item(i);
      // The two formats keep the tag under different keys. The key usual for the format is tried
      // first and the other one is the fallback; a feature with neither is dropped, as no block
      // could be written for it.
      std::string_view tag = trim(f.get(v3_ ? "tag" : "name").text());
      if (tag.empty()) tag = trim(f.get(v3_ ? "name" : "tag").text());
      if (tag.empty()) continue;
      std::string code(f.get("code").text());
      // The closing brace needs a line of its own: if the code ended in a "#" comment without a
      // line feed, the comment would swallow the brace and leave the block open.
      if (!code.empty() && code.back() != '\n') code += '\n';
      std::string t(tag);
      std::string text = "feature " + t + " {\n" + code + "} " + t + ";";
      out_.features.push_back(GlyphsFeatureSnippet{std::move(text), flag(f.get("disabled"), false),
                                                   FeaturePiece::Kind::Feature, t});
    }
  }

  // The name is the one thing a glyph must have; other absent parts leave defaults or empty
  // values. A layer that is not a dictionary is skipped and the glyph is kept.
  std::optional<GlyphsGlyph> read_glyph(PlistNode node) const {
    GlyphsGlyph g;
    g.name = std::string(node.get("glyphname").text());
    if (g.name.empty()) return std::nullopt;
    g.export_ = flag(node.get("export"), true);
    read_code_points(node.get("unicode"), g.code_points);
    // Absent and empty text both become none, so later code has one case of "no group" to test
    // for.
    auto group = [&](const char* key) -> std::optional<std::string> {
      std::string_view v = node.get(key).text();
      if (v.empty()) return std::nullopt;
      return std::string(v);
    };
    g.left_kerning_group = group(v3_ ? "kernLeft" : "leftKerningGroup");
    g.right_kerning_group = group(v3_ ? "kernRight" : "rightKerningGroup");
    g.category = group("category");
    g.sub_category = group("subCategory");
    PlistNode layers = node.get("layers");
    g.layers.reserve(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
      PlistNode l = layers.item(i);
      if (l.is_dict()) g.layers.push_back(read_layer(l));
    }
    return g;
  }

  // Glyphs 2: hexadecimal texts, several joined by ","; Glyphs 3: numbers.
  void read_code_points(PlistNode node, std::set<std::uint32_t>& out) const {
    // The text must be a number to its last character and at most 0x10FFFF, or it is ignored
    // without failing the glyph. In base 16 "0041" gives 65, while "0x41" is refused because
    // parsing stops at the "x". A repeated code point is held once by the set.
    auto add = [&](std::string_view text, int base) {
      text = trim(text);
      std::uint32_t cp = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), cp, base);
      if (text.empty() || ec != std::errc() || end != text.data() + text.size() || cp > 0x10FFFF) return;
      out.insert(cp);
    };
    int base = v3_ ? 10 : 16;
    // A text without a comma is handled as a list of one, so single values need no path of their
    // own.
    auto add_list = [&](std::string_view text) {
      for (;;) {
        std::size_t comma = text.find(',');
        add(text.substr(0, comma), base);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
      }
    };
    if (node.is_array()) {
      for (std::size_t i = 0; i < node.size(); ++i) add_list(node.item(i).text());
    } else {
      add_list(node.text());
    }
  }

  // Width, name and anchors are read alike for both formats. Shapes, intermediate coordinates and
  // bracket limits differ: Glyphs 3 has keys for them, while Glyphs 2 splits shapes into two lists
  // and writes the rest into the layer's name.
  GlyphsLayer read_layer(PlistNode l) const {
    GlyphsLayer layer;
    layer.layer_id = std::string(l.get("layerId").text());
    if (PlistNode m = l.get("associatedMasterId"); m.is_string()) layer.associated_master_id = std::string(m.text());
    layer.width = l.get("width").number_or(0.0);
    layer.name = std::string(l.get("name").text());
    if (v3_) {
      // The presence of the rules marks a bracket layer, even without limits. The first item
      // supplies the minimum and maximum, each of which may be absent and leaves that side open.
      if (PlistNode rules = l.get("attr").get("axisRules")) {
        layer.bracket = true;
        if (rules.size() > 0) {
          layer.bracket_min = rules.item(0).get("min").number();
          layer.bracket_max = rules.item(0).get("max").number();
        }
        // Limits on axes after the first are not stored; `other_axes` records that at least one
        // such item is not empty.
        for (std::size_t i = 1; i < rules.size(); ++i) {
          layer.other_axes = layer.other_axes || rules.item(i).size() > 0;
        }
      }
      PlistNode shapes = l.get("shapes");
      layer.shapes.reserve(shapes.size());
      for (std::size_t i = 0; i < shapes.size(); ++i) {
        PlistNode s = shapes.item(i);
        // Glyphs 3 mixes paths and components in one list, and a "ref" key tells a component.
        // Keeping them in one list preserves their order; an unusable path is left out and the
        // rest of the layer is still read.
        if (s.get("ref")) {
          layer.shapes.emplace_back(v3_component(s));
        } else if (std::optional<GlyphsPath> p = read_path(s)) {
          layer.shapes.emplace_back(std::move(*p));
        }
      }
      layer.coordinates = number_list(l.get("attr").get("coordinates"));
    } else {
      PlistNode paths = l.get("paths");
      PlistNode components = l.get("components");
      layer.shapes.reserve(paths.size() + components.size());
      for (std::size_t i = 0; i < paths.size(); ++i) {
        if (std::optional<GlyphsPath> p = read_path(paths.item(i))) layer.shapes.emplace_back(std::move(*p));
      }
      for (std::size_t i = 0; i < components.size(); ++i) {
        PlistNode c = components.item(i);
        GlyphsComponent comp;
        comp.name = std::string(c.get("name").text());
        comp.anchor = std::string(c.get("anchor").text());
        // Anything but six numbers leaves the component's transform at its initial value.
        if (std::optional<std::vector<double>> t = braced_numbers(c.get("transform").text()); t && t->size() == 6) {
          std::copy(t->begin(), t->end(), comp.transform.begin());
        }
        layer.shapes.emplace_back(std::move(comp));
      }
      layer.coordinates = v2_brace_coordinates(l.get("name").text());
      // This parses `layer.name`, so it has to run after the name has been set above.
      v2_bracket(layer);
    }
    PlistNode anchors = l.get("anchors");
    for (std::size_t i = 0; i < anchors.size(); ++i) {
      PlistNode a = anchors.item(i);
      GlyphsAnchor anchor;
      anchor.name = std::string(a.get("name").text());
      // An anchor whose position cannot be read is still added, with its initial coordinates.
      if (std::optional<std::array<double, 2>> p = point_of(a.get(v3_ ? "pos" : "position"))) {
        anchor.x = (*p)[0];
        anchor.y = (*p)[1];
      }
      layer.anchors.push_back(std::move(anchor));
    }
    return layer;
  }

  // "Bold [90]" holds from 90 up, "Bold ]90]" up to 90: the last bracket
  // of the name that is followed by digits and "]".
  static void v2_bracket(GlyphsLayer& layer) {
    const std::string_view name = layer.name;
    // The condition tests before it decrements, so the unsigned index runs from the last character
    // down to 0 and then stops; an empty name skips the loop. In "Bold ]90]" the final bracket is
    // tried first and fails for want of digits, then the one before "90" matches and sets the
    // maximum to 90.
    for (std::size_t start = name.size(); start-- > 0;) {
      if (name[start] != '[' && name[start] != ']') continue;
      std::size_t at = start + 1;
      auto blanks = [&] {
        while (at < name.size() && std::isspace(static_cast<unsigned char>(name[at]))) ++at;
      };
      blanks();
      const std::size_t digits = at;
      while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
      // At least one digit is required, and after them only blanks may precede the "]". A fraction
      // such as "[90.5]" is therefore no limit, since the point ends the run of digits.
      if (at == digits) continue;
      const std::string_view value = name.substr(digits, at - digits);
      blanks();
      if (at >= name.size() || name[at] != ']') continue;
      double v = 0.0;
      // Builds the number digit by digit, 9 and then 9 * 10 + 0 = 90. Working in double means a
      // long run of digits cannot overflow an integer.
      for (char c : value) v = v * 10 + (c - '0');
      layer.bracket = true;
      (name[start] == '[' ? layer.bracket_min : layer.bracket_max) = v;
      return;
    }
  }

  // "Bold {90.5, 600}": the numbers between the braces of the name.
  static std::vector<double> v2_brace_coordinates(std::string_view name) {
    // Uses the first opening brace and the next closing one. A name without such a pair and one
    // whose content is not a list of numbers both give an empty result, meaning no coordinates.
    std::size_t open = name.find('{');
    if (open == std::string_view::npos) return {};
    std::size_t close = name.find('}', open);
    if (close == std::string_view::npos) return {};
    // The slice includes both braces, because braced_numbers refuses text without them.
    std::optional<std::vector<double>> v = braced_numbers(name.substr(open, close - open + 1));
    return v ? std::move(*v) : std::vector<double>{};
  }

  // Scale, then slant, then rotation, then the offset.
  static GlyphsComponent v3_component(PlistNode s) {
    // Absent parts take neutral values: scale 1, no slant, no rotation, no offset. A scale, slant
    // or position with fewer than two numbers is treated as absent.
    GlyphsComponent comp;
    comp.name = std::string(s.get("ref").text());
    comp.anchor = std::string(s.get("anchor").text());
    double angle = s.get("angle").number_or(0.0);
    std::vector<double> scale = number_list(s.get("scale"));
    std::vector<double> slant = number_list(s.get("slant"));
    std::vector<double> pos = number_list(s.get("pos"));
    double sx = scale.size() >= 2 ? scale[0] : 1.0;
    double sy = scale.size() >= 2 ? scale[1] : 1.0;
    // The slant is an angle in degrees, and its tangent is the shear factor: 45 degrees moves a
    // point sideways by about its height.
    double kx = slant.size() >= 2 ? std::tan(slant[0] * std::numbers::pi / 180.0) : 0.0;
    double ky = slant.size() >= 2 ? std::tan(slant[1] * std::numbers::pi / 180.0) : 0.0;
    double cos_a = 1.0;
    double sin_a = 0.0;
    double quarter = angle / 90.0;
    // std::cos of a quarter turn in radians gives a tiny remainder instead of 0, hence the tables
    // for whole quarters. The bound on the size sends extreme angles to the general formula.
    if (quarter == std::floor(quarter) && std::abs(quarter) < 1e9) {
      // Quarter turns exactly, so that a turned component stays on the grid.
      static const double cosines[4] = {1, 0, -1, 0};
      static const double sines[4] = {0, 1, 0, -1};
      // fmod keeps the sign, so a negative turn is brought into 0 to 3 by adding 4. An angle of
      // -90 gives quarter -1, then q = 3, with cosine 0 and sine -1; 450 gives 5, then q = 1.
      int q = static_cast<int>(std::fmod(quarter, 4.0));
      if (q < 0) q += 4;
      cos_a = cosines[q];
      sin_a = sines[q];
    } else {
      cos_a = std::cos(angle * std::numbers::pi / 180.0);
      sin_a = std::sin(angle * std::numbers::pi / 180.0);
    }
    // Linear part R · K · S with K = [[1, kx], [ky, 1]], S = diag(sx, sy).
    double m00 = sx;
    double m01 = kx * sy;
    double m10 = ky * sx;
    double m11 = sy;
    // The matrix is stored by columns: entries 0 and 1 are where the x unit vector goes, 2 and 3
    // the y unit vector, 4 and 5 the offset. A 90 degree turn with scale (2, 3) gives 0, 2, -3, 0.
    comp.transform[0] = cos_a * m00 - sin_a * m10;
    comp.transform[1] = sin_a * m00 + cos_a * m10;
    comp.transform[2] = cos_a * m01 - sin_a * m11;
    comp.transform[3] = sin_a * m01 + cos_a * m11;
    comp.transform[4] = pos.size() >= 2 ? pos[0] : 0.0;
    comp.transform[5] = pos.size() >= 2 ? pos[1] : 0.0;
    return comp;
  }

  // None for a path this reader cannot use (an unknown node type, a
  // coordinate that is not a number).
  std::optional<GlyphsPath> read_path(PlistNode p) const {
    // A single bad node discards the whole path, since leaving the node out would silently change
    // the outline. A path counts as closed unless its "closed" key is 0.
    if (!p.is_dict()) return std::nullopt;
    GlyphsPath path;
    path.closed = flag(p.get("closed"), true);
    PlistNode nodes = p.get("nodes");
    path.nodes.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      std::optional<GlyphsNode> n = v3_ ? v3_node(nodes.item(i)) : v2_node(nodes.item(i).text());
      if (!n) return std::nullopt;
      path.nodes.push_back(*n);
    }
    return path;
  }

  // (x,y,type) or (x,y,type,{user data}).
  static std::optional<GlyphsNode> v3_node(PlistNode n) {
    // Items after the third, such as user data, are not looked at.
    if (!n.is_array() || n.size() < 3) return std::nullopt;
    std::optional<double> x = n.item(0).number();
    std::optional<double> y = n.item(1).number();
    if (!x || !y) return std::nullopt;
    std::string_view t = n.item(2).text();
    GlyphsNode node{*x, *y, GlyphsNodeType::Line};
    if (t == "l") node.type = GlyphsNodeType::Line;
    else if (t == "ls") node.type = GlyphsNodeType::LineSmooth;
    else if (t == "o") node.type = GlyphsNodeType::OffCurve;
    else if (t == "c") node.type = GlyphsNodeType::Curve;
    else if (t == "cs") node.type = GlyphsNodeType::CurveSmooth;
    else if (t == "q") node.type = GlyphsNodeType::QCurve;
    else if (t == "qs") node.type = GlyphsNodeType::QCurveSmooth;
    else return std::nullopt;
    return node;
  }

  // "x y TYPE", then optionally "SMOOTH" and a user-data dictionary.
  static std::optional<GlyphsNode> v2_node(std::string_view text) {
    // Collects at most four words separated by spaces and stops at one that begins with "{", so
    // user data is not taken for a word. "10 20 CURVE SMOOTH {...}" gives four words, "10 20 LINE
    // {...}" gives three.
    std::string_view words[4];
    std::size_t count = 0;
    std::size_t i = 0;
    while (count < 4) {
      while (i < text.size() && text[i] == ' ') ++i;
      if (i >= text.size() || text[i] == '{') break;
      std::size_t start = i;
      while (i < text.size() && text[i] != ' ') ++i;
      words[count++] = text.substr(start, i - start);
    }
    if (count < 3) return std::nullopt;
    std::optional<double> x = to_number(words[0]);
    std::optional<double> y = to_number(words[1]);
    if (!x || !y) return std::nullopt;
    bool smooth = count == 4 && words[3] == "SMOOTH";
    // A fourth word other than "SMOOTH" makes the node unknown, and read_path then drops the path.
    if (count == 4 && !smooth) return std::nullopt;
    GlyphsNode node{*x, *y, GlyphsNodeType::Line};
    std::string_view t = words[2];
    if (t == "LINE") node.type = smooth ? GlyphsNodeType::LineSmooth : GlyphsNodeType::Line;
    else if (t == "OFFCURVE") node.type = GlyphsNodeType::OffCurve;
    else if (t == "CURVE") node.type = smooth ? GlyphsNodeType::CurveSmooth : GlyphsNodeType::Curve;
    else if (t == "QCURVE") node.type = smooth ? GlyphsNodeType::QCurveSmooth : GlyphsNodeType::QCurve;
    else return std::nullopt;
    return node;
  }

  // A reference to the caller's object, which must outlive the reader.
  GlyphsSource& out_;
  // Set once by read_font from the format version; until then the methods read as for Glyphs 2.
  bool v3_ = false;
  // Refers to the parsed document, which therefore has to stay alive while this node is in use.
  PlistNode axes_parameter_;
  // Holds copied names, kept until set_glyph_order puts them in front of the others.
  std::vector<std::string> order_parameter_;
  std::unordered_map<std::string, std::size_t> names_;  // position in out_.glyphs
};

// `keep` holds the document: the reader keeps nodes of it until the end.
Status read_font_text(std::string text, SourceReader& reader, PlistDocument& keep) {
  Result<PlistDocument> doc = parse_plist(std::move(text));
  if (!doc.ok()) return Failure{doc.message()};
  // The document is moved to the caller before its root is taken, so the nodes the reader keeps
  // belong to `keep` and not to a local that ends with this function.
  keep = std::move(doc).value();
  return reader.read_font(keep.root());
}

// The font data must be read before the glyph files, whose keys are interpreted by its format
// version, and "order.plist" is applied once all glyphs are in. A failure in any member fails the
// whole package, with the member named in the text.
Result<GlyphsSource> read_package(const fs::path& folder) {
  std::error_code ec;
  fs::path info_path = folder / "fontinfo.plist";
  // This file is what marks a folder as a package; without it the folder is refused before
  // anything is read.
  if (!fs::is_regular_file(info_path, ec)) {
    return Failure{message(MessageKey::glyphs_not_package, {folder.string()})};
  }
  Result<std::string> info_text = read_file(info_path);
  if (!info_text) return member_unreadable(info_path, info_text.message());
  GlyphsSource out;
  SourceReader reader(out);
  PlistDocument info;
  if (Status s = read_font_text(std::move(*info_text), reader, info); !s.ok()) {
    return Failure{"fontinfo.plist : " + s.message()};
  }

  std::vector<fs::path> files;
  fs::path glyph_folder = folder / "glyphs";
  // A package without this folder is not an error: it has the glyphs found in "fontinfo.plist", if
  // there are any.
  if (fs::is_directory(glyph_folder, ec)) {
    for (fs::directory_iterator it(glyph_folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".glyph" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    // A listing that broke off is a failure, as going on would give a font that silently lacks
    // glyphs.
    if (ec) return member_unreadable(glyph_folder, system_message(ec.value()));
  }
  // Directory order says nothing; file names give a stable order for the
  // glyphs that order.plist does not list.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::string place = "glyphs/" + file.filename().string();
    Result<std::string> text = read_file(file);
    if (!text) return member_unreadable(file, text.message());
    Result<PlistDocument> doc = parse_plist(std::move(*text));
    if (!doc.ok()) return Failure{place + " : " + doc.message()};
    if (!doc->root().is_dict()) return Failure{place + " : " + message(MessageKey::glyphs_top_not_dict)};
    // The glyph's document ends with this turn of the loop. That is sound because read_glyph
    // copies names and numbers into the glyph and keeps no node.
    reader.add_glyph(doc->root());
  }

  fs::path order_path = folder / "order.plist";
  std::vector<std::string> file_order;
  // The order file is optional, but one that exists has to be readable and parse. Items that are
  // not strings are skipped.
  if (fs::exists(order_path, ec)) {
    Result<std::string> text = read_file(order_path);
    if (!text) return member_unreadable(order_path, text.message());
    Result<PlistDocument> doc = parse_plist(std::move(*text));
    if (!doc.ok()) return Failure{"order.plist : " + doc.message()};
    PlistNode order = doc->root();
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order.item(i).is_string()) file_order.emplace_back(order.item(i).text());
    }
  }
  reader.set_glyph_order(std::move(file_order));
  return out;
}

}  // namespace

// A single file has no separate order list, so an empty one is passed: names from the "glyphOrder"
// parameter come first, then the remaining glyphs as they stand in the file.
Result<GlyphsSource> parse_glyphs_text(std::string text) {
  GlyphsSource out;
  SourceReader reader(out);
  PlistDocument doc;
  if (Status s = read_font_text(std::move(text), reader, doc); !s.ok()) return Failure{s.message()};
  reader.set_glyph_order({});
  return out;
}

Result<GlyphsSource> read_glyphs_source(const std::filesystem::path& path) {
  std::error_code ec;
  // The error code is not examined: a path whose kind cannot be determined counts as no directory,
  // and the read below then reports the reason.
  if (fs::is_directory(path, ec)) return read_package(path);
  // A file that cannot be read says why, as the other formats do (a pipe,
  // a device, "x.glyphs/" naming a file); the caller names the path.
  Result<std::string> text = read_file(path);
  if (!text) return text.failure();
  return parse_glyphs_text(std::move(text).value());
}

}  // namespace tv
