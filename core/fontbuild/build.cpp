#include "core/fontbuild/build.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/message.h"
#include "core/base/utf8.h"
#include "core/fontbuild/compiled_names.h"
#include "core/fontbuild/compiler.h"
#include "core/fontbuild/interpolation.h"
#include "core/fontbuild/propagated_anchors.h"
#include "core/fontbuild/quadratic_outlines.h"
#include "core/fontbuild/truetype_limits.h"
#include "core/fontbuild/variable_outlines.h"
#include "core/fontbuild/ufo_export.h"
#include "core/features/feature_names.h"
#include "core/features/feature_text.h"
#include "core/ink/ink_bounds.h"
#include "core/model/design_space.h"
#include "core/model/source_bounds.h"

namespace tv {

std::atomic<std::uint32_t> build_counter{0};

namespace {

namespace fs = std::filesystem;

// Enough to pass any number of leftovers, few enough to end when the
// temporary folder refuses every name.
constexpr int max_folder_attempts = 1000;

std::string incompatibility_message(const std::vector<Incompatibility>& list) {
  std::string listed;
  for (std::size_t i = 0; i < list.size() && i < 8; ++i) {
    if (i > 0) listed += ", ";
    listed += list[i].name + " (" + list[i].reason + ")";
  }
  return message(MessageKey::build_not_interpolable,
                 {std::to_string(list.size()), listed + (list.size() > 8 ? "…" : "")});
}

// remove_all removes links themselves, never what they point to.
void remove_quietly(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace

fs::path build_temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp) {
    // A folder named there but missing is made, as a shell session's
    // temporary folder often is; one that cannot be made gives way to /tmp.
    fs::path root(tmp);
    std::error_code ec;
    if (fs::is_directory(root, ec)) return root;
    fs::create_directories(root, ec);
    if (fs::is_directory(root, ec)) return root;
  }
  return fs::path("/tmp");
}

namespace {

constexpr std::string_view kFolderPrefix = "tarvenel-build-";

// The folders of this process's builds under way. A process that ends while
// its detached builds run removes them on its way out; the lock makes that
// removal and the making of a folder one after the other.
struct FoldersInUse {
  std::timed_mutex lock;
  // Each with a descriptor holding a lock on it, which tells a sweep from a
  // process in another PID namespace (a container sharing TMPDIR), where the
  // id means nothing, that the folder is in use.
  std::map<fs::path, int> folders;
  bool closed = false;  // the process is ending
};
FoldersInUse& folders_in_use() {
  static FoldersInUse* in_use = new FoldersInUse;  // never destroyed under a build
  return *in_use;
}

// The process id in "tarvenel-build-{pid}-{n}", none for any other name.
std::optional<pid_t> build_folder_owner(std::string_view name) {
  if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return std::nullopt;
  name.remove_prefix(kFolderPrefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == name.size()) return std::nullopt;
  if (name.find_first_not_of("0123456789-") != std::string_view::npos ||
      name.find('-', dash + 1) != std::string_view::npos)
    return std::nullopt;
  const pid_t pid = static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
  if (pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

void remove_stale_build_folders(const fs::path& root) {
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return;
  std::vector<fs::path> stale;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const std::optional<pid_t> pid = build_folder_owner(it->path().filename().native());
    if (!pid) continue;
    struct stat st {};
    // Only a folder of this user (never a link, nor someone else's), and
    // only when no process of that id runs: a live one may be building.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (locked) continue;  // a live build of a process we cannot see
    stale.push_back(it->path());
  }
  for (const fs::path& folder : stale) remove_quietly(folder);
}

void remove_build_folders_in_use() {
  FoldersInUse& in_use = folders_in_use();
  // A build holds the lock only while it makes or lets go of a folder.
  std::unique_lock<std::timed_mutex> held(in_use.lock, std::chrono::milliseconds(200));
  if (!held) return;
  in_use.closed = true;
  for (const auto& [folder, fd] : in_use.folders) {
    remove_quietly(folder);
    if (fd >= 0) ::close(fd);
  }
  in_use.folders.clear();
}

Result<fs::path> make_build_folder(const fs::path& root) {
  static std::once_flag swept;
  std::call_once(swept, [&] { remove_stale_build_folders(root); });
  FoldersInUse& in_use = folders_in_use();
  std::lock_guard<std::timed_mutex> held(in_use.lock);
  if (in_use.closed) return Failure{message(MessageKey::build_folder_failed_in, {root.string()})};
  const std::string prefix = std::string(kFolderPrefix) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < max_folder_attempts; ++attempt) {
    std::uint32_t n = build_counter.fetch_add(1);
    fs::path folder = root / (prefix + std::to_string(n));
    if (::mkdir(folder.c_str(), 0700) == 0) {
      int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);  // no locks here: the process id alone tells
        fd = -1;
      }
      in_use.folders.emplace(folder, fd);
      return folder;
    }
    if (errno != EEXIST) {
      return Failure{message(MessageKey::build_folder_failed, {folder.string(), system_message(errno)})};
    }
  }
  return Failure{message(MessageKey::build_folder_failed_in, {root.string()})};
}

namespace {

// Removes a folder of make_build_folder's, done with.
void release_build_folder(const fs::path& folder) {
  remove_quietly(folder);
  FoldersInUse& in_use = folders_in_use();
  std::lock_guard<std::timed_mutex> held(in_use.lock);
  if (const auto it = in_use.folders.find(folder); it != in_use.folders.end()) {
    if (it->second >= 0) ::close(it->second);
    in_use.folders.erase(it);
  }
}

}  // namespace

namespace {

// A point that is not a number would reach the font as such: the build
// names the first glyph that holds one instead of writing it.
std::optional<std::string> non_finite_glyph(const Font& font) {
  for (const Glyph& g : font.glyphs) {
    if (!g.export_) continue;
    for (const auto& [key, layer] : g.layers) {
      if (!layer_is_finite(layer)) return g.name;
    }
  }
  return std::nullopt;
}

// "U+0009".
std::string code_point_text(std::uint32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

// The first control character of a name (U+0000 to U+001F, U+007F to
// U+009F), which neither a UFO nor the font's tables hold.
std::optional<std::uint32_t> control_character(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const std::uint32_t cp = next_utf8(name, i);
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return cp;
  }
  return std::nullopt;
}

// A name as a message may show it: each control character as its code point.
std::string shown_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t start = i;
    const std::uint32_t cp = next_utf8(name, i);
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      out += "<" + code_point_text(cp) + ">";
    } else {
      out.append(name.substr(start, i - start));
    }
  }
  return message_value(out);
}

// An exported glyph, or a component of one, that the export would have to
// leave out for its name: refused by name rather than lost with its
// drawing and its code points.
std::optional<std::string> unwritable_name_fault(const Font& font) {
  for (const Glyph& g : font.glyphs) {
    if (!g.export_) continue;
    if (std::optional<std::uint32_t> cp = control_character(g.name)) {
      return message(MessageKey::bound_glyph,
                     {shown_name(g.name), message(MessageKey::build_name_control, {code_point_text(*cp)})});
    }
    for (const auto& [key, layer] : g.layers) {
      for (const Component& c : layer.components) {
        if (std::optional<std::uint32_t> cp = control_character(c.base)) {
          return message(MessageKey::bound_glyph,
                         {shown_name(g.name), message(MessageKey::build_component_name_control,
                                                      {shown_name(c.base), code_point_text(*cp)})});
        }
      }
    }
  }
  return std::nullopt;
}

// What the font's tables can hold: four printable ASCII characters, spaces
// only at the end. Tags the feature syntax cannot write ("wd  ", "1abc")
// are valid: the generated features leave out the one block naming them.
bool is_opentype_tag(std::string_view tag) {
  if (tag.size() != 4 || tag[0] == ' ') return false;
  bool padding = false;
  for (char c : tag) {
    if (c < 0x20 || c > 0x7e) return false;
    if (padding && c != ' ') return false;
    padding = padding || c == ' ';
  }
  return true;
}

// "file:line:column" at the start of `text`: the file (which may hold
// colons of its own) and the line, and where the rest starts (past a ": ").
struct FeaturePlace {
  fs::path file;
  std::size_t line = 0;
  std::size_t rest = 0;
};

std::optional<FeaturePlace> feature_place(std::string_view text) {
  auto digits = [&](std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return end;
  };
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    const std::size_t line_end = digits(colon + 1);
    if (line_end == colon + 1 || line_end >= text.size() || text[line_end] != ':') continue;
    const std::size_t column_end = digits(line_end + 1);
    if (column_end == line_end + 1) continue;
    if (colon == 0 || text.substr(0, colon).find('\n') != std::string_view::npos) return std::nullopt;
    FeaturePlace place;
    place.file = fs::path(std::string(text.substr(0, colon)));
    // Lines past what a size holds read as none.
    const std::string_view number = text.substr(colon + 1, line_end - colon - 1);
    if (number.size() > 9) return std::nullopt;
    place.line = static_cast<std::size_t>(std::stoul(std::string(number)));
    place.rest = text.substr(column_end).starts_with(": ") ? column_end + 2 : column_end;
    return place;
  }
  return std::nullopt;
}

// Whether `file` is the features.fea of a UFO the build wrote: the font's
// own text.
bool is_own_feature_file(const fs::path& file, const Font& font, const fs::path& folder) {
  // The compiler's name for a text it was given without a file.
  if (file == "<features>") return true;
  const fs::path ufo = file.parent_path();
  return file.filename() == "features.fea" && ufo.extension() == ".ufo" &&
         (ufo.parent_path() == folder || ufo.parent_path() == font.feature_include_folder);
}

// Where the designer wrote line `line` of the font's feature text.
std::string own_feature_place(const Font& font, std::size_t line) {
  const FeaturePiece* piece = nullptr;
  for (const FeaturePiece& p : font.feature_pieces) {
    if (p.first_line <= line) piece = &p;
  }
  if (!piece) return message(MessageKey::build_font_features_line, {std::to_string(line)});
  const std::string own_line = std::to_string(line >= piece->code_line ? line - piece->code_line + 1 : 1);
  const std::string file = message_value(piece->file.string());
  switch (piece->kind) {
    case FeaturePiece::Kind::File: return message(MessageKey::build_feature_file_line, {file, own_line});
    case FeaturePiece::Kind::Feature:
      return message(MessageKey::build_feature_in_feature, {file, message_value(piece->name), own_line});
    case FeaturePiece::Kind::Class:
      return message(MessageKey::build_feature_in_class, {file, message_value(piece->name), own_line});
    case FeaturePiece::Kind::Prefix:
      return message(MessageKey::build_feature_in_prefix, {file, message_value(piece->name), own_line});
  }
  return {};
}

// A fault the feature compiler found is named by the file it read, for the
// font's own text a UFO the build wrote and removed since: said instead at
// the place the designer wrote it, in the interface language.
std::optional<std::string> readable_feature_fault(const std::string& text, const Font& font,
                                                  const fs::path& folder) {
  constexpr std::string_view kind = "FeatureLibError: ";
  const std::size_t start = text.find(kind);
  if (start == std::string::npos) return std::nullopt;
  const std::string_view rest = std::string_view(text).substr(start + kind.size());
  std::optional<FeaturePlace> place;
  std::string reason;
  // A glyph the text names but the font lacks: "...: NAME (first found at
  // file:line:column)", on two lines; any other fault starts with its place.
  constexpr std::string_view found = " (first found at ";
  if (const std::size_t at = rest.rfind(found); at != std::string_view::npos) {
    place = feature_place(rest.substr(at + found.size()));
    for (char c : rest.substr(0, at)) {
      if (c != '\n') reason += c;
    }
  } else {
    place = feature_place(rest);
    if (place) reason = rest.substr(place->rest);
  }
  if (!place) return std::nullopt;
  const std::string where = is_own_feature_file(place->file, font, folder)
                                ? own_feature_place(font, place->line)
                                : message(MessageKey::build_feature_file_line,
                                          {message_value(place->file.string()), std::to_string(place->line)});
  return message(MessageKey::build_feature_fault, {where, message_value(reason)});
}

// The compiler names a missing include in English, by the file that names
// it: for the font's own text a UFO it never wrote. Said instead in the
// interface language, with the path it looked for. Any other text is kept.
std::string readable_compiler_message(const std::string& text, const Font& font, const fs::path& folder) {
  // A delta past a word, found by the variations step as glyph and value.
  constexpr std::string_view delta = "TarvenelDeltaPastWord: ";
  if (const std::size_t at = text.find(delta); at != std::string::npos) {
    const std::string_view rest = std::string_view(text).substr(at + delta.size());
    if (const std::size_t cut = rest.rfind('\t'); cut != std::string_view::npos) {
      return message(MessageKey::bound_glyph,
                     {message_value(rest.substr(0, cut)),
                      message(MessageKey::truetype_delta, {message_value(rest.substr(cut + 1))})});
    }
  }
  constexpr std::string_view kind = "IncludedFeaNotFound: ";
  constexpr std::string_view phrase = ": The following feature file should be included but cannot be found: ";
  const std::size_t start = text.find(kind);
  if (start == std::string::npos) return readable_feature_fault(text, font, folder).value_or(text);
  const std::string_view rest = std::string_view(text).substr(start + kind.size());
  const std::size_t cut = rest.find(phrase);
  if (cut == std::string_view::npos) return text;
  // The place is "file:line:column"; the file may hold colons of its own.
  const std::string_view place = rest.substr(0, cut);
  const std::size_t column = place.rfind(':');
  if (column == std::string_view::npos || column == 0) return text;
  const std::size_t line = place.rfind(':', column - 1);
  if (line == std::string_view::npos) return text;
  const fs::path file(place.substr(0, line));
  const std::string_view name = rest.substr(cut + phrase.size());

  const bool own_text = is_own_feature_file(file, font, folder);
  const std::string where =
      own_text ? message(MessageKey::build_font_features)
               : message(MessageKey::build_feature_file_line,
                         {message_value(file.string()), place.substr(line + 1, column - line - 1)});
  // Relative names are looked for in the include folder, nested includes too.
  const fs::path named(name);
  const fs::path looked = named.is_absolute() || font.feature_include_folder.empty()
                              ? named
                              : font.feature_include_folder / named;
  return message(MessageKey::build_include_missing,
                 {where, message_value(std::string(name)), message_value(looked.string())});
}

// The family as the compiler takes it in memory; for a static font the
// glyphs the compiler would convert and compile alone come compiled.
ExportedFamily family_for_compiler(const Font& font) {
  ExportedFamily family = export_family(font, true);
  propagate_anchors_before_compiling(family);
  convert_and_compile_static_outlines(family);
  convert_and_compile_variable_outlines(family);
  if (std::getenv("TARVENEL_PROFILE")) {
    // What the C++ side took of the compiler's work, for whoever times a build.
    std::size_t glyphs = 0, compiled = 0;
    for (const ExportedUfo& u : family.ufos) {
      if (!u.ufo.layers.empty()) glyphs = std::max(glyphs, u.ufo.layers.front().glyphs.size());
      compiled = std::max(compiled, u.compiled_outlines.size() + u.compiled_composites.size());
    }
    const std::string line = "compilation · " + std::to_string(family.quadratic_glyphs.size()) + " glyphes sur " +
                             std::to_string(glyphs) + " convertis en C++, " + std::to_string(compiled) +
                             " compilés en C++\n";
    std::fputs(line.c_str(), stderr);
  }
  return family;
}

// Whether single_master_font would give back the font unchanged, but for the
// compared sources it drops (which the build never reads): one master at no
// location, no axes, instances or rules, and no glyph layer but the master's.
bool is_single_master_form(const Font& font) {
  if (font.masters.size() != 1 || !font.axes.empty() || !font.instances.empty() || !font.rules.empty()) {
    return false;
  }
  if (!font.masters.front().location.empty()) return false;
  const std::string& id = font.masters.front().id;
  for (const Glyph& g : font.glyphs) {
    if (g.layers.size() > 1 || (g.layers.size() == 1 && g.layers.begin()->first != id)) return false;
  }
  return true;
}

}  // namespace

BuildResult build_font_binary(const Font& font, BuildRoute route) {
  // Whatever made the font, numbers past these bounds overflow the curve
  // conversion's recursion and component trees past them never end.
  if (std::optional<std::string> fault = source_bounds_fault(font)) return Failure{*fault};
  bool any_exported = false;
  for (const Glyph& g : font.glyphs) {
    if (g.export_) {
      any_exported = true;
      break;
    }
  }
  if (!any_exported) return Failure{message(MessageKey::build_nothing_to_export)};
  if (std::optional<std::string> name = non_finite_glyph(font)) {
    return Failure{message(MessageKey::build_not_finite, {*name})};
  }
  if (std::optional<std::string> fault = unwritable_name_fault(font)) return Failure{*fault};
  if (std::optional<std::string> fault = truetype_limits_fault(font)) return Failure{*fault};

  Result<fs::path> folder = make_build_folder(build_temp_root());
  if (!folder) return folder.failure();
  BuildResult result = Failure{""};
  if (route == BuildRoute::InMemory) {
    result = compile_family(family_for_compiler(font), *folder);
  } else if (Result<fs::path> source = export_designspace(font, *folder, true); !source) {
    result = source.failure();
  } else {
    result = compile_source(*source);
  }
  if (!result) result = Failure{readable_compiler_message(result.message(), font, *folder)};
  release_build_folder(*folder);
  if (!result) return Failure{with_source_glyph_names(result.message(), font)};
  return result;
}


BuildResult compile_font(const Font& font, BuildRoute route) {
  if (font.masters.empty()) return Failure{message(MessageKey::build_no_master)};
  if (std::optional<std::string> fault = source_bounds_fault(font)) return Failure{*fault};
  for (const Axis& axis : font.axes) {
    if (!is_opentype_tag(axis.tag)) {
      return Failure{message(MessageKey::build_axis_tag, {axis.name, feature_string_text(axis.tag)})};
    }
  }
  if (!font.axes.empty() && font.masters.size() >= 2) {
    std::vector<Incompatibility> list = find_incompatible_glyphs(font);
    if (!list.empty()) return Failure{incompatibility_message(list)};
    // Strokes become outlines only here: spines that match may still ink
    // into outlines that do not, which the compiler would refuse without
    // naming the glyph. The inked copy is checked, then built as it is; a
    // font without ink is built as it stands, without a copy.
    const bool inked = std::any_of(font.glyphs.begin(), font.glyphs.end(), [](const Glyph& g) {
      return std::any_of(g.layers.begin(), g.layers.end(),
                         [](const auto& entry) { return entry.second.ink.has_value(); });
    });
    if (!inked) return build_font_binary(font, route);
    Font outlines = font;
    for (std::size_t i = 0; i < outlines.glyphs.size(); ++i) {
      for (auto& [key, layer] : outlines.glyphs[i].layers) {
        if (layer.ink) layer = ink_for_export(font.glyphs[i], font.glyphs[i].layers.at(key));
      }
    }
    list = find_incompatible_glyphs(outlines);
    if (!list.empty()) return Failure{incompatibility_message(list)};
    return build_font_binary(outlines, route);
  }
  return build_master_font(font, font.masters.front().id, route);
}

BuildResult build_master_font(const Font& font, std::string_view master_id, BuildRoute route) {
  // A source of one master (a UFO, a one-master Glyphs file) is built as it
  // stands: copying the whole model first would only drop what it does not
  // have, and the copy was a quarter of the build's peak memory on a large
  // font.
  if (is_single_master_form(font) && font.masters.front().id == master_id) {
    return build_font_binary(font, route);
  }
  return build_font_binary(single_master_font(font, master_id), route);
}

Font single_master_font(const Font& font, std::string_view master_id) {
  Font copy = font;
  copy.cross.reset();
  const Master* chosen = nullptr;
  for (const Master& m : font.masters) {
    if (m.id == master_id) {
      chosen = &m;
      break;
    }
  }
  if (chosen) apply_rules_at_location(copy, chosen->location);
  std::vector<Master> kept;
  for (const Master& m : copy.masters) {
    if (m.id == master_id) kept.push_back(m);
  }
  if (kept.empty() && !font.masters.empty()) kept.push_back(font.masters.front());
  copy.masters = std::move(kept);
  copy.axes.clear();
  copy.instances.clear();
  if (!copy.masters.empty()) {
    const std::string& id = copy.masters.front().id;
    for (Glyph& g : copy.glyphs) {
      auto it = g.layers.find(id);
      if (it == g.layers.end()) {
        g.layers.clear();
      } else {
        Layer layer = std::move(it->second);
        g.layers.clear();
        g.layers.emplace(id, std::move(layer));
      }
    }
    copy.masters.front().location.clear();
  }
  rebuild_glyph_index(copy);
  return copy;
}

}  // namespace tv
