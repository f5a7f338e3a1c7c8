/*
 * Opens font files as a session: either a single source, read into a shared model with its
 * masters, or one or more compiled fonts merged into one list of masters and glyphs. The file
 * extension chooses the way. Both ways end by building the glyph rows and setting a context state,
 * which tells whether a context font is being compiled, waits to be asked for, or is not to be
 * had. A source may start that build while it is opened or later through start_context_build_now.
 * Failures come back as results with a message, and no partly filled session is returned.
 */
#include "control/source/session.h"

#include <fcntl.h>
#include <unistd.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "control/source/compiled_metrics.h"
#include "control/source/context_build.h"
#include "control/source/font_tables.h"
#include "control/source/path_text.h"
#include "core/base/file_read.h"
#include "core/base/message.h"
#include "core/base/utf8.h"
#include "core/compiled/sfnt_directory.h"
#include "core/compiled/tag.h"
#include "core/glyphdata/glyph_names.h"
#include "core/glyphs/glyphs_import.h"
#include "core/model/source_bounds.h"
#include "core/native/reader.h"
#include "core/ufo/designspace_import.h"
#include "core/ufo/ufo_import.h"
#include "core/woff/woff.h"

namespace tv {

namespace {

using Bytes = std::vector<std::uint8_t>;

bool is_source_extension(std::string_view ext) {
  return ext == "ufo" || ext == "glyphs" || ext == "glyphspackage" || ext == "tarvenel" ||
         ext == "mondrevel" || ext == "designspace";
}

std::string path_text(const std::filesystem::path& p) { return lossy_utf8(p.native()); }

// The first "wght" entry, else the fallback.
float weight_of(const std::vector<AxisSetting>& location, float fallback) {
  for (const AxisSetting& s : location)
    if (s.tag == "wght") return s.value;
  return fallback;
}

// Text of nothing but Unicode white space counts as blank, so a family name of spaces gives way to
// the file's stem.
bool has_visible_text(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size())
    if (!u_isUWhiteSpace(static_cast<UChar32>(next_utf8(text, pos)))) return true;
  return false;
}

// ---------------------------------------------------------------- sources

Result<Font> read_source(const std::filesystem::path& path, std::string_view ext) {
  if (ext == "ufo") return load_ufo(path);
  if (ext == "glyphs" || ext == "glyphspackage") return load_glyphs_file(path);
  if (ext == "designspace") return load_designspace(path);
  // The reader follows a pipe until its writer comes; the window must not
  // wait for one.
  if (names_special_file(path)) return Failure{message(MessageKey::not_a_regular_file)};
  return load_font_file(path);  // tarvenel, mondrevel
}

// Model locations are stored in user coordinates, which is what the
// compiled context font is shaped at: they are taken as they are.
std::vector<SessionMaster> source_masters(const Font& font) {
  std::vector<SessionMaster> masters;
  masters.reserve(font.masters.size());
  for (const Master& m : font.masters) {
    SessionMaster s;
    s.name = m.name;
    s.id = m.id;
    // Each axis of the font gets an entry, in the font's axis order, with the axis default where
    // the master names no value. The location is therefore as long as the axis list.
    for (const Axis& axis : font.axes) {
      auto it = m.location.find(axis.tag);
      const double value = it == m.location.end() ? axis.default_value : it->second;
      s.location.push_back({axis.tag, static_cast<float>(value)});
    }
    s.font_index = 0;
    s.ascender = m.ascender;
    s.descender = m.descender;
    s.x_height = m.x_height;
    s.cap_height = m.cap_height;
    s.weight = weight_of(s.location, 400.0f);
    masters.push_back(std::move(s));
  }
  return masters;
}

GlyphList source_glyph_list(const Font& font) {
  GlyphList list;
  for (const Glyph& g : font.glyphs)
    if (g.export_) list.push_back({g.name, g.unicodes});
  // When no glyph is marked for export, all are listed, so the list is empty only for a font
  // without glyphs.
  if (list.empty())
    for (const Glyph& g : font.glyphs) list.push_back({g.name, g.unicodes});
  return list;
}

Result<FontSession> session_of_source(Result<Font> read, const std::filesystem::path& path,
                                      ContextBuild build) {
  if (!read.ok()) return read.failure();
  FontSession s;
  // The session and the context build are given the same model; it is const, so neither changes it
  // under the other.
  s.model = std::make_shared<const Font>(std::move(read).value());
  const Font& font = *s.model;
  s.masters = source_masters(font);
  s.paths = {path};
  s.family = has_visible_text(font.info.family) ? font.info.family : file_stem(path);
  s.units_per_em = static_cast<double>(font.info.upm);
  s.modified = {source_modification_time(path)};
  rebuild_glyph_rows(s, source_glyph_list(font));
  switch (build) {
    case ContextBuild::AtOpening:
      // The state has to exist before the build starts, as the build is handed this same object to
      // work with.
      s.context = make_context_state(ContextCompiling{});
      // One build at a time per source: a reload supersedes the older ones.
      start_context_build(s.model, s.context, path_text(path));
      break;
    // Nothing runs yet; start_context_build_now looks for exactly this state.
    case ContextBuild::WhenAsked: s.context = make_context_state(ContextDeferred{}); break;
    case ContextBuild::Never: s.context = make_context_state(ContextFailed{}); break;
  }
  return s;
}

// ---------------------------------------------------------------- compiled fonts

// Only a regular file, of a bounded size: /dev/zero named as a font would
// otherwise be read until memory runs out.
Result<Bytes> read_file(const std::filesystem::path& path) {
  Result<std::string> read = read_regular_file(path, max_native_file_bytes);
  if (!read) return read.failure();
  return Bytes(read->begin(), read->end());
}

// The tag must have at least four characters, as four are read whatever its length.
std::optional<std::span<const std::uint8_t>> table(const SfntDirectory& dir, const char* tag) {
  return find_table(dir, make_tag(tag[0], tag[1], tag[2], tag[3]));
}

std::span<const std::uint8_t> table_or_empty(const SfntDirectory& dir, const char* tag) {
  return table(dir, tag).value_or(std::span<const std::uint8_t>{});
}

std::string name_or(std::span<const std::uint8_t> names, std::uint16_t id, std::uint16_t fallback) {
  std::string s = name_string_in_table(names, id);
  return s.empty() ? name_string_in_table(names, fallback) : s;
}

// The compiled-font reader names unnamed glyphs "gid{id}"; such a name is
// no name of the font's own, and the session makes its own for them.
bool is_placeholder_name(std::string_view name, std::uint32_t gid) {
  return name.empty() || name == "gid" + std::to_string(gid);
}

// What one file adds to the session. open_compiled_fonts moves the parts out one by one and merges
// them with those of the other files.
struct OpenedFont {
  SessionFont font;
  std::vector<SessionMaster> masters;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cmap;  // (code point, glyph id)
  std::string family;
  double units_per_em = 0.0;
};

Result<OpenedFont> open_compiled(const std::filesystem::path& path, std::string_view ext,
                                 Result<Bytes> bytes, std::size_t index, bool several,
                                 const std::vector<SessionMaster>& earlier) {
  // A read failure arrives inside bytes and is reported here, so reading, unpacking and loading
  // errors all carry the path in front.
  const std::string shown = path_text(path);
  if (!bytes.ok()) return Failure{shown + " : " + bytes.message()};
  // Both packed formats are unpacked first, and the rest of the function sees plain font data
  // whatever the file was.
  if (ext == "woff" || ext == "woff2") {
    Result<Bytes> sfnt = ext == "woff" ? decode_woff(*bytes) : decode_woff2(*bytes);
    if (!sfnt.ok()) return Failure{shown + " : " + sfnt.message()};
    bytes = std::move(sfnt).value();
  }
  Result<CompiledFont> compiled = load_compiled_font(std::move(bytes).value());
  if (!compiled.ok()) return Failure{shown + " : " + compiled.message()};

  OpenedFont out;
  out.font.font = std::move(compiled).value();
  // The font is already in its final place in out, because the directory and the table spans below
  // are taken from its bytes. It must not be moved or changed while they are in use.
  const CompiledFont& cf = out.font.font;
  Result<SfntDirectory> dir = read_sfnt_directory(cf.bytes);
  if (!dir.ok()) return dir.failure();
  const std::span<const std::uint8_t> names = table_or_empty(*dir, "name");
  // Name 16 is used when the table has it, else name 1; the style further down falls back from 17
  // to 2 in the same way.
  out.family = name_or(names, 16, 1);
  out.units_per_em = static_cast<double>(cf.units_per_em);

  out.cmap = unicode_cmap(table_or_empty(*dir, "cmap"), static_cast<std::uint32_t>(cf.glyph_names.size()));
  std::unordered_map<std::uint32_t, std::uint32_t> first_code_point;
  // A glyph with several code points keeps the first one in cmap order, as emplace does not
  // overwrite.
  for (const auto& [cp, gid] : out.cmap) first_code_point.emplace(gid, cp);

  std::unordered_map<std::string, std::size_t> repeats;
  out.font.glyph_names.reserve(cf.glyph_names.size());
  // Exactly one name is added per glyph, so the position in glyph_names is the glyph id. The
  // merging in open_compiled_fonts relies on this.
  for (std::uint32_t gid = 0; gid < cf.glyph_names.size(); ++gid) {
    std::string name = cf.glyph_names[gid];
    if (is_placeholder_name(name, gid)) {
      auto cp = first_code_point.find(gid);
      name = generated_glyph_name(
          gid, cp == first_code_point.end() ? std::nullopt : std::optional<std::uint32_t>(cp->second));
    }
    // Three glyphs named "a" become "a", "a.001" and "a.002". The count is kept under the name
    // before the suffix is added.
    const std::size_t n = repeats[name]++;
    if (n > 0) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, ".%03zu", n);
      name += suffix;
    }
    // The map copies the name as its key first; the next line moves it away.
    out.font.gid_by_name[name] = gid;
    out.font.glyph_names.push_back(std::move(name));
  }

  const std::string style = name_or(names, 17, 2);
  const float default_weight = os2_weight_class(table_or_empty(*dir, "OS/2")).value_or(400.0f);
  std::optional<Fvar> fvar;
  if (auto t = table(*dir, "fvar")) fvar = read_fvar(*t);

  // In a variable font each named instance serves as a master. Otherwise there is one master with
  // an empty location.
  if (fvar && !fvar->axis_tags.empty() && !fvar->instances.empty()) {
    for (const FvarInstance& inst : fvar->instances) {
      SessionMaster m;
      m.name = name_string_in_table(names, inst.subfamily_name_id);
      // The shorter of the two lists sets the limit, so an instance with too few coordinates
      // leaves its last axes unset and none is read past the end.
      const std::size_t n = std::min(inst.coordinates.size(), fvar->axis_tags.size());
      for (std::size_t k = 0; k < n; ++k) m.location.push_back({fvar->axis_tags[k], inst.coordinates[k]});
      out.masters.push_back(std::move(m));
    }
  } else {
    SessionMaster m;
    m.name = style.empty() ? "Regular" : style;
    out.masters.push_back(std::move(m));
  }

  for (std::size_t k = 0; k < out.masters.size(); ++k) {
    SessionMaster& m = out.masters[k];
    // Metrics are taken at the master's own location, so the instances of one variable font can
    // differ in them.
    const GlobalMetrics g = compiled_global_metrics(cf, m.location);
    m.ascender = g.ascender;
    m.descender = g.descender;
    m.x_height = g.x_height.value_or(0.5 * out.units_per_em);
    m.cap_height = g.cap_height.value_or(0.7 * out.units_per_em);
    m.weight = weight_of(m.location, default_weight);
    m.font_index = index;
    // With several files, a name already taken by an earlier font or an earlier master of this one
    // gets the file's stem: a second "Bold", from B.ttf, becomes "Bold (B)". The first holder
    // keeps its plain name.
    if (several) {
      auto same = [&](const SessionMaster& o) { return o.name == m.name; };
      if (std::any_of(earlier.begin(), earlier.end(), same) ||
          std::any_of(out.masters.begin(), out.masters.begin() + static_cast<std::ptrdiff_t>(k), same))
        m.name += " (" + file_stem(path) + ")";
    }
  }
  return out;
}

// Stable by weight, then font; a NaN weight compares equal to any other,
// which an insertion sort tolerates (a handful of columns).
void sort_masters(std::vector<SessionMaster>& masters) {
  auto before = [](const SessionMaster& a, const SessionMaster& b) {
    if (a.weight < b.weight) return true;
    if (a.weight > b.weight) return false;
    return a.font_index < b.font_index;
  };
  // Each master moves left only while it comes strictly before its neighbour, so equal ones keep
  // their order. The inner loop ends at position 0 at the latest, even when NaN makes the
  // comparison inconsistent.
  for (std::size_t i = 1; i < masters.size(); ++i) {
    for (std::size_t j = i; j > 0 && before(masters[j], masters[j - 1]); --j)
      std::swap(masters[j], masters[j - 1]);
  }
}

// `bytes_of(i)` gives the bytes of the i-th path.
template <class BytesOf>
Result<FontSession> open_compiled_fonts(const std::vector<std::filesystem::path>& paths, BytesOf bytes_of) {
  // All extensions are checked before the first file is opened, so one unknown format refuses the
  // whole set without reading anything. The list must not be empty, since its first path is used
  // below; open_font_session sees to that.
  for (const std::filesystem::path& p : paths)
    if (!is_compiled_extension(file_extension(p))) return Failure{path_text(p) + " : " + message(MessageKey::unknown_format)};

  FontSession s;
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> cmaps;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // s.masters holds the masters of the earlier files at this point, which is what the name check
    // needs; this file's own are added only after the call.
    Result<OpenedFont> opened =
        open_compiled(paths[i], file_extension(paths[i]), bytes_of(i), i, paths.size() > 1, s.masters);
    if (!opened.ok()) return opened.failure();
    OpenedFont& o = *opened;
    // The first file alone gives the session its family and units per em.
    if (i == 0) {
      s.family = o.family;
      s.units_per_em = o.units_per_em;
    }
    for (SessionMaster& m : o.masters) s.masters.push_back(std::move(m));
    // The entries of cmaps and s.fonts are added together, so one index serves both.
    cmaps.push_back(std::move(o.cmap));
    s.fonts.push_back(std::move(o.font));
  }
  // Only the masters are sorted. The fonts stay in path order, so each font_index still leads to
  // the right one. A single font keeps the order of its instances.
  if (paths.size() > 1 && s.masters.size() >= 2) sort_masters(s.masters);

  // The union of the fonts' glyph names, in order of first appearance, each
  // with the code points of the first font that encodes it.
  GlyphList list;
  std::unordered_map<std::string, std::size_t> position;
  for (std::size_t f = 0; f < s.fonts.size(); ++f) {
    const SessionFont& font = s.fonts[f];
    // The cmap is turned round into code points per glyph; pairs whose glyph id lies beyond the
    // named glyphs are dropped.
    std::vector<std::vector<std::uint32_t>> by_gid(font.glyph_names.size());
    for (const auto& [cp, gid] : cmaps[f])
      if (gid < by_gid.size()) by_gid[gid].push_back(cp);
    for (std::size_t gid = 0; gid < font.glyph_names.size(); ++gid) {
      std::vector<std::uint32_t>& cps = by_gid[gid];
      // The lowest code point comes first, and the row takes its character from there: a glyph for
      // U+0391 and U+0041 is listed under U+0041.
      std::sort(cps.begin(), cps.end());
      // The list's size before the insertion is the index the new entry will have. For a known
      // name emplace changes nothing, and code points are taken over only when the entry has none:
      // if the first font leaves "a" unencoded and the second maps it to U+0061, the entry gets
      // U+0061.
      auto [it, fresh] = position.emplace(font.glyph_names[gid], list.size());
      if (fresh) list.push_back({font.glyph_names[gid], std::move(cps)});
      else if (list[it->second].code_points.empty()) list[it->second].code_points = std::move(cps);
    }
  }

  s.paths = paths;
  if (s.family.empty()) s.family = file_stem(paths.front());
  // Times are added in path order, so modified[i] belongs to paths[i].
  for (const std::filesystem::path& p : paths) s.modified.push_back(latest_modification_time(p));
  // Compiled fonts have no model to build a context font from, so the state is final from the
  // start.
  s.context = make_context_state(ContextFailed{});
  rebuild_glyph_rows(s, list);
  return s;
}

}  // namespace

// A code point decides the name even for glyph 0. Without one, glyph 0 is ".notdef" and glyph 42
// is "glyph00042".
std::string generated_glyph_name(std::uint32_t glyph_id, std::optional<std::uint32_t> code_point) {
  if (code_point) return standard_glyph_name(*code_point);
  if (glyph_id == 0) return ".notdef";
  char text[24];
  std::snprintf(text, sizeof text, "glyph%05u", glyph_id);
  return text;
}

Result<FontSession> open_font_session(const std::vector<std::filesystem::path>& paths,
                                      bool start_build) {
  return open_font_session(paths, start_build ? ContextBuild::AtOpening : ContextBuild::Never);
}

Result<FontSession> open_font_session(const std::vector<std::filesystem::path>& paths,
                                      ContextBuild build) {
  if (paths.empty()) return Failure{message(MessageKey::no_file)};
  // A source must be the only path: a second one is refused, whether it is another source or a
  // compiled font. The loop runs to its end only when no path has a source extension.
  for (const std::filesystem::path& p : paths) {
    const std::string ext = file_extension(p);
    if (!is_source_extension(ext)) continue;
    if (paths.size() > 1)
      return Failure{message(MessageKey::one_source_at_a_time)};
    return session_of_source(read_source(p, ext), p, build);
  }
  // Each file is read just before it is opened, so after a failure the later ones are not read.
  return open_compiled_fonts(paths, [&](std::size_t i) { return read_file(paths[i]); });
}

Result<FontSession> open_font_session_from_bytes(const std::filesystem::path& path,
                                                 std::vector<std::uint8_t> bytes, bool start_build) {
  const ContextBuild build = start_build ? ContextBuild::AtOpening : ContextBuild::Never;
  // The path still supplies the format, the names and the modification time; only the content
  // comes from bytes. Of the source formats, the three tested here can be read from memory, and
  // the others end as an unknown format.
  const std::string ext = file_extension(path);
  if (ext == "tarvenel" || ext == "mondrevel") {
    // The view borrows from bytes, which lives until this function returns and so outlasts the
    // parsing.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return session_of_source(parse_font_text(text), path, build);
  }
  if (ext == "glyphs")
    return session_of_source(load_glyphs_text(std::string(bytes.begin(), bytes.end()), path), path,
                             build);
  if (!is_compiled_extension(ext)) return Failure{path_text(path) + " : " + message(MessageKey::unknown_format)};
  // The bytes are moved out on the first call, so the function may be called only once; a single
  // path guarantees that.
  return open_compiled_fonts({path}, [&](std::size_t) { return Result<Bytes>(std::move(bytes)); });
}

bool start_context_build_now(FontSession& session) {
  // Only a source session has a model to build from; for compiled fonts this returns false.
  if (!session.model || !session.context) return false;
  {
    // Only the interface thread writes a deferred state: no build exists yet.
    auto guard = session.context->lock();
    // The check and the change happen under one lock, so a second call finds the state no longer
    // deferred, returns false and starts no second build.
    if (guard.poisoned() || !std::holds_alternative<ContextDeferred>(*guard)) return false;
    *guard = ContextCompiling{};
  }
  // The guard's block has ended, so the lock is free again when the build receives the state,
  // which already says that it is compiling.
  start_context_build(session.model, session.context,
                      session.paths.empty() ? std::string() : path_text(session.paths.front()));
  return true;
}

}  // namespace tv
