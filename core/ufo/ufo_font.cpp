/*
 * Reads a UFO folder from disk into a UfoFont, checking the kind of each value it relies on, and
 * stops at the first failure. read_ufo takes the files in a fixed order: metainfo.plist first,
 * because its format version decides how layers are found, then the font-wide plists and the
 * feature text, then the layers. Each layer's contents.plist maps glyph names to files, which
 * read_layer opens relative to one folder descriptor, on several threads when the layer is large.
 * The sorted order of a PlistDict carries through to the glyphs, and UfoLayer::find depends on it.
 */
#include "core/ufo/ufo_font.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/base/message.h"
#include "core/base/parallel.h"
#include "core/ufo/xml_text.h"

namespace tv {

using ufo::PlistArray;
using ufo::PlistDict;
using ufo::PlistEntry;
using ufo::PlistValue;
using ufo::read_plist_file;

namespace fs = std::filesystem;

// Binary search, so `glyphs` must stay sorted by name and the names must not change after reading.
// The pointer returned points into the vector and lasts only until that vector is resized or moved
// from.
const UfoGlyph* UfoLayer::find(std::string_view glyph_name) const {
  auto it = std::lower_bound(glyphs.begin(), glyphs.end(), glyph_name,
                             [](const UfoGlyph& g, std::string_view n) { return g.name < n; });
  // lower_bound gives the first name not less than the one asked for: with "a" and "c" in the
  // layer, "b" lands on "c", so equality is tested too.
  if (it == glyphs.end() || it->name != glyph_name) return nullptr;
  return &*it;
}

// A linear scan, since layers keep their file order and are not sorted by name; null when no layer
// has the name.
const UfoLayer* UfoFont::layer(std::string_view layer_name) const {
  for (const UfoLayer& l : layers) {
    if (l.name == layer_name) return &l;
  }
  return nullptr;
}

namespace {

Failure fault(const fs::path& file, std::string_view message) {
  return Failure{file.string() + " : " + std::string(message)};
}

// A plist that must hold a dict; an absent optional file gives an empty one.
Result<PlistDict> read_dict(const fs::path& file, bool required) {
  std::error_code ec;
  if (!required && !fs::exists(file, ec)) return PlistDict{};
  Result<PlistValue> v = read_plist_file(file);
  if (!v) return v.failure();
  // Tested before the std::get below, which would throw on any other kind of value.
  if (!v->dict()) return fault(file, message(MessageKey::ufo_top_not_dict));
  // The dict is moved out of the result rather than copied.
  return std::get<PlistDict>(std::move(v).value().v);  // contents.plist: thousands of entries
}

// Names from the files become paths: only plain names of entries directly
// inside their folder are accepted.
bool plain_file_name(std::string_view name) {
  // A slash would lead into another folder, and a NUL would cut the path short once it is passed
  // on as a C string. "A_.glif" passes; "../A_.glif" does not.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// An absent key passes, a present one of the wrong kind fails the whole read. Later readers can
// therefore take a null from the typed accessors to mean that the key is absent.
Status check_fontinfo(const fs::path& file, const PlistDict& info) {
  static const char* const texts[] = {
      "familyName", "styleName", "copyright", "openTypeNameDesigner", "openTypeNameDesignerURL",
      "openTypeNameManufacturer", "openTypeNameManufacturerURL", "openTypeNameLicense",
      "openTypeNameLicenseURL", "openTypeNameDescription", "openTypeOS2VendorID"};
  static const char* const numbers[] = {"unitsPerEm", "ascender", "descender",
                                        "xHeight", "capHeight", "italicAngle"};
  static const char* const integers[] = {"versionMajor", "versionMinor", "openTypeHheaLineGap"};
  for (const char* key : texts) {
    const PlistValue* v = info.find(key);
    if (v && !v->string()) return fault(file, message(MessageKey::ufo_value_not_text, {key}));
  }
  for (const char* key : numbers) {
    const PlistValue* v = info.find(key);
    // number() takes integers and reals alike, so 1000 and 1000.0 both pass. Infinities and NaN
    // are refused because these values go into arithmetic and into conversions to integer types.
    if (v && (!v->number() || !std::isfinite(*v->number()))) {
      return fault(file, message(MessageKey::ufo_value_not_finite, {key}));
    }
  }
  // Stricter than the loop above: a value held as a real is refused here even when it is whole,
  // such as 1.0.
  for (const char* key : integers) {
    const PlistValue* v = info.find(key);
    if (v && !v->integer()) return fault(file, message(MessageKey::ufo_value_not_integer, {key}));
  }
  return ok_status();
}

// An absent file gives no groups. Members are only checked to be strings, not to name glyphs of
// the font.
Result<std::map<std::string, std::vector<std::string>>> read_groups(const fs::path& file) {
  Result<PlistDict> d = read_dict(file, false);
  if (!d) return d.failure();
  std::map<std::string, std::vector<std::string>> groups;
  for (const PlistEntry& e : d->entries) {
    const PlistArray* members = e.value.array();
    if (!members) return fault(file, message(MessageKey::ufo_group_not_list, {e.key}));
    std::vector<std::string>& out = groups[e.key];
    out.reserve(members->size());
    for (const PlistValue& m : *members) {
      if (!m.string()) {
        return fault(file, message(MessageKey::ufo_group_not_names, {e.key}));
      }
      out.push_back(*m.string());
    }
  }
  return groups;
}

// Maps first key to second key to value. An absent file gives no pairs, and a first key with an
// empty dict still gets an empty row.
Result<Kerning> read_kerning(const fs::path& file) {
  Result<PlistDict> d = read_dict(file, false);
  if (!d) return d.failure();
  Kerning kerning;
  for (const PlistEntry& first : d->entries) {
    const PlistDict* seconds = first.value.dict();
    if (!seconds) return fault(file, message(MessageKey::ufo_kerning_not_dict, {first.key}));
    std::map<std::string, double>& row = kerning[first.key];
    for (const PlistEntry& second : seconds->entries) {
      std::optional<double> v = second.value.number();
      if (!v || !std::isfinite(*v)) {
        return fault(file, message(MessageKey::ufo_kerning_not_finite, {first.key, second.key}));
      }
      // Keys of a PlistDict are unique, so emplace never meets one already there.
      row.emplace(second.key, *v);
    }
  }
  return kerning;
}

// A large layer is read by a few threads at once; a glyph costs about ten
// microseconds, a thread's start a few tens.
constexpr std::size_t kParallelLayerGlyphs = 128;

// `sink` may be null; when it is not, its `take` must be callable, which read_ufo checks
// beforehand.
Result<UfoLayer> read_layer(const fs::path& folder, std::string name, std::string directory,
                            const UfoGlyphSink* sink) {
  UfoLayer layer;
  layer.name = std::move(name);
  layer.directory = std::move(directory);
  fs::path dir = folder / layer.directory;
  fs::path contents_file = dir / "contents.plist";
  Result<PlistDict> contents = read_dict(contents_file, true);
  if (!contents) return contents.failure();
  const std::vector<PlistEntry>& entries = contents->entries;
  // The glyph files are opened relative to their folder, opened once.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // O_DIRECTORY makes a plain file of that name fail here as well.
  if (dir_fd < 0) return fault(dir, system_message(errno));
  // Closes the descriptor on every way out, including the early returns for faults.
  struct CloseFolder {
    int fd;
    ~CloseFolder() { ::close(fd); }
  } close_folder{dir_fd};
  // Each glyph is read on its own, straight to its place: the dict is sorted
  // by glyph name, so the glyphs come out sorted too. The first fault in
  // glyph order is the one reported, whatever the order the threads finish in.
  layer.glyphs.resize(entries.size());
  // One slot per glyph, sized before any thread starts: read_one writes only slot i here and in
  // layer.glyphs, so no lock is needed and no reference moves.
  std::vector<std::optional<Failure>> faults(entries.size());
  auto read_one = [&](std::size_t i) {
    const std::string* file = entries[i].value.string();
    if (!file || !plain_file_name(*file)) {
      faults[i] = fault(contents_file, message(MessageKey::ufo_glyph_file_outside, {entries[i].key}));
      return;
    }
    Result<UfoGlyph> read = read_glif_file_at(dir_fd, dir, *file);
    if (!read) {
      faults[i] = read.failure();
      return;
    }
    UfoGlyph& g = layer.glyphs[i];
    g = std::move(read).value();
    // Replaces whatever name the glyph file gave. It must come before the sink call, which is
    // promised the layer's name, and it keeps the glyphs in the order find searches by.
    g.name = entries[i].key;  // the layer knows its glyphs by this name
    if (sink) sink->take(i, g);
  };
  // Called before any take, so that the caller can size its storage by the count.
  if (sink && sink->begin) sink->begin(entries.size());
  const std::size_t workers = worker_count(entries.size(), kParallelLayerGlyphs);
  // One after the other, reading stops at the first fault and later glyphs never reach the sink.
  // With threads, glyphs after the faulty one may already have been taken when the failure is
  // returned.
  if (workers < 2) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      read_one(i);
      if (faults[i]) return *std::move(faults[i]);
    }
  } else {
    for_each_index(entries.size(), workers, read_one);
    for (std::optional<Failure>& f : faults) {
      if (f) return *std::move(f);
    }
  }
  return layer;
}

struct LayerEntry {
  std::string name;
  std::string directory;
};

// Gives at least one entry on success, the default layer in front. Before version 3 the file is
// ignored even when it exists.
Result<std::vector<LayerEntry>> read_layer_contents(const fs::path& folder, int version) {
  fs::path file = folder / "layercontents.plist";
  std::error_code ec;
  if (version < 3 || !fs::exists(file, ec)) return std::vector<LayerEntry>{{"public.default", "glyphs"}};
  Result<PlistValue> v = read_plist_file(file);
  if (!v) return v.failure();
  const PlistArray* items = v->array();
  if (!items) return fault(file, message(MessageKey::ufo_top_not_list));
  std::vector<LayerEntry> entries;
  std::optional<std::size_t> default_at;
  for (const PlistValue& item : *items) {
    const PlistArray* pair = item.array();
    if (!pair || pair->size() != 2 || !(*pair)[0].string() || !(*pair)[1].string()) {
      return fault(file, message(MessageKey::ufo_layer_not_pair));
    }
    const std::string& dir = *(*pair)[1].string();
    if (!plain_file_name(dir)) {
      return fault(file, message(MessageKey::ufo_layer_outside, {*(*pair)[0].string()}));
    }
    // The default layer is known by its folder, not by its name; if "glyphs" is listed twice, the
    // first entry counts.
    if (dir == "glyphs" && !default_at) default_at = entries.size();
    entries.push_back(LayerEntry{*(*pair)[0].string(), dir});
  }
  if (!default_at) return fault(file, message(MessageKey::ufo_no_default_layer));
  // Brings the default layer to the front and keeps the others in order: with default_at = 2, [a,
  // b, glyphs, c] becomes [glyphs, a, b, c]. With 0 nothing moves.
  std::rotate(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(*default_at),
              entries.begin() + static_cast<std::ptrdiff_t>(*default_at) + 1);
  return entries;
}

}  // namespace

// The empty sink has no `take`, so the glyphs stay whole in the result.
Result<UfoFont> read_ufo(const fs::path& folder) { return read_ufo(folder, UfoGlyphSink{}); }

Result<UfoFont> read_ufo(const fs::path& folder, const UfoGlyphSink& sink) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return fault(folder, message(MessageKey::folder_missing));
  if (!fs::is_directory(folder, ec)) return fault(folder, message(MessageKey::not_a_folder));
  UfoFont ufo;

  fs::path meta_file = folder / "metainfo.plist";
  Result<PlistDict> meta = read_dict(meta_file, true);
  if (!meta) return meta.failure();
  const PlistValue* version = meta->find("formatVersion");
  if (!version || !version->integer()) {
    return fault(meta_file, message(MessageKey::ufo_version_not_integer));
  }
  // The range is tested on the 64-bit value, before it is narrowed to int.
  if (*version->integer() < 1 || *version->integer() > 3) {
    return fault(meta_file, message(MessageKey::ufo_version_unsupported,
                                        {std::to_string(*version->integer())}));
  }
  ufo.format_version = static_cast<int>(*version->integer());

  fs::path info_file = folder / "fontinfo.plist";
  Result<PlistDict> info = read_dict(info_file, false);
  if (!info) return info.failure();
  if (Status s = check_fontinfo(info_file, *info); !s) return s.failure();
  ufo.info = std::move(info).value();

  Result<PlistDict> lib = read_dict(folder / "lib.plist", false);
  if (!lib) return lib.failure();
  ufo.lib = std::move(lib).value();

  auto groups = read_groups(folder / "groups.plist");
  if (!groups) return groups.failure();
  ufo.groups = std::move(groups).value();

  Result<Kerning> kerning = read_kerning(folder / "kerning.plist");
  if (!kerning) return kerning.failure();
  ufo.kerning = std::move(kerning).value();

  fs::path fea = folder / "features.fea";
  if (fs::exists(fea, ec)) {
    Result<std::string> text = ufo_detail::read_file_bytes(fea);
    if (!text) return fault(fea, text.message());
    ufo.features = std::move(text).value();
  }

  auto entries = read_layer_contents(folder, ufo.format_version);
  if (!entries) return entries.failure();
  for (LayerEntry& e : *entries) {
    // True only in the first pass, as each pass that succeeds adds a layer; the default layer is
    // first in `entries`. The sink sees that layer alone, and a sink without `take` is not passed
    // on at all.
    const bool default_layer = ufo.layers.empty();
    Result<UfoLayer> layer = read_layer(folder, std::move(e.name), std::move(e.directory),
                                        default_layer && sink.take ? &sink : nullptr);
    if (!layer) return layer.failure();
    ufo.layers.push_back(std::move(layer).value());
  }
  return ufo;
}

}  // namespace tv
