#include "core/fontbuild/compiled_names.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/base/utf8.h"
#include "core/fontbuild/ufo_export.h"
#include "core/ufo/carried_lib.h"
#include "core/ufo/plist.h"

namespace tv {

namespace {

// The longest glyph name of the feature syntax, and of PostScript.
constexpr std::size_t longest_name = 63;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What the feature compiler reads as a glyph name: a letter or one of
// these first, then letters, digits and those below.
bool is_name_start(char c) { return is_letter(c) || std::string_view("_+*:.^~!").find(c) != std::string_view::npos; }

bool is_name_character(char c) {
  return is_letter(c) || (c >= '0' && c <= '9') || std::string_view("_.+*:^~!/-").find(c) != std::string_view::npos;
}

// Whether the compiler writes the name as it is, in the post table and in
// the feature code it makes (kerning, marks); the source's own feature
// code may name such glyphs too, so these are never renamed. Keywords it
// writes escaped.
bool compiler_takes(std::string_view name) {
  if (name.empty() || name.size() > longest_name || !is_name_start(name[0])) return false;
  for (char c : name) {
    if (!is_name_character(c)) return false;
  }
  return true;
}

bool renamed(std::string_view name) { return ufo_accepts_name(name) && !compiler_takes(name); }

bool is_scalar(std::uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

std::string hex(std::uint32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(cp));
  return text;
}

// The characters of a glyph name kept; each run of others (other scripts,
// spaces, brackets) as "uni" and four hexadecimal digits per character,
// those past U+FFFF as "u" and their own digits.
std::string ascii_name(std::string_view text) {
  std::string out;
  bool in_run = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (is_name_character(text[pos])) {
      out += text[pos++];
      in_run = false;
      continue;
    }
    const std::uint32_t cp = next_utf8(text, pos);
    if (cp > 0xFFFF) {
      out += "u" + hex(cp);
      in_run = false;
    } else {
      if (!in_run) out += "uni";
      out += hex(cp);
      in_run = true;
    }
  }
  return out;
}

class Namer {
 public:
  explicit Namer(const Font& font) : font_(font) {
    for (const Glyph& g : font.glyphs) {
      if (!renamed(g.name)) taken_.insert(g.name);
    }
  }

  // The compiled name of a glyph of the font.
  std::string name_of(const std::string& name) {
    if (!renamed(name)) return name;
    if (auto it = names_.find(name); it != names_.end()) return it->second;
    std::optional<std::size_t> at = glyph_index_by_name(font_, name);
    std::string wanted = at ? candidate(font_.glyphs[*at]) : ascii_name(name);
    // A digit or a hyphen cannot start a name.
    if (!wanted.empty() && !is_name_start(wanted[0])) wanted = "_" + wanted;
    std::string unique = unique_name(wanted);
    if (!compiler_takes(unique)) {
      char text[24];
      std::snprintf(text, sizeof text, "glyph%05zu", at ? *at : 0);
      unique = unique_name(text);
    }
    taken_.insert(unique);
    names_.emplace(name, unique);
    return unique;
  }

  std::map<std::string, std::string> take() { return std::move(names_); }

 private:
  std::string unique_name(const std::string& wanted) const {
    std::string unique = wanted;
    for (int n = 1; taken_.count(unique) > 0; ++n) unique = wanted + "." + std::to_string(n);
    return unique;
  }

  bool has(std::string_view name) const { return glyph_index_by_name(font_, name).has_value(); }

  std::string candidate(const Glyph& g) {
    for (std::uint32_t cp : g.unicodes) {
      if (is_scalar(cp)) return (cp > 0xFFFF ? "u" : "uni") + hex(cp);
    }
    const std::string& name = g.name;
    // A variant: its base's name and the suffix. The base is a shorter
    // name, so this ends.
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) {
      const std::string base = name.substr(0, dot);
      if (has(base)) return name_of(base) + "." + ascii_name(std::string_view(name).substr(dot + 1));
    }
    // A ligature of glyphs of the font: its parts' names.
    if (dot == std::string::npos && name.find('_') != std::string::npos) {
      std::vector<std::string> parts;
      std::size_t start = 0;
      while (true) {
        const std::size_t end = name.find('_', start);
        parts.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      bool all = true;
      for (const std::string& p : parts) all = all && !p.empty() && has(p);
      if (all) {
        std::string out;
        for (const std::string& p : parts) out += (out.empty() ? "" : "_") + name_of(p);
        return out;
      }
    }
    return ascii_name(name);
  }

  const Font& font_;
  std::set<std::string> taken_;
  std::map<std::string, std::string> names_;
};

// Compiled name → source name.
class SourceNames {
 public:
  explicit SourceNames(const std::map<std::string, std::string>& names) {
    for (const auto& [name, compiled] : names) back_.emplace(compiled, &name);
  }
  const std::string* find(std::string_view compiled) const {
    auto it = back_.find(std::string(compiled));
    return it == back_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string, const std::string*> back_;
};

void rename(std::string& name, const std::map<std::string, std::string>& names) {
  if (auto it = names.find(name); it != names.end()) name = it->second;
}

}  // namespace

std::map<std::string, std::string> compiled_glyph_names(const Font& font) {
  // Most fonts: nothing to rename, and no set of every name made.
  if (std::none_of(font.glyphs.begin(), font.glyphs.end(), [](const Glyph& g) { return renamed(g.name); })) {
    return {};
  }
  Namer namer(font);
  for (const Glyph& g : font.glyphs) namer.name_of(g.name);
  return namer.take();
}

void rename_glyphs(Font& font, const std::map<std::string, std::string>& names) {
  if (names.empty()) return;
  for (Glyph& g : font.glyphs) {
    rename(g.name, names);
    for (auto& [key, layer] : g.layers) {
      for (Component& c : layer.components) rename(c.base, names);
    }
  }
  for (auto& [group, members] : font.groups) {
    for (std::string& m : members) rename(m, names);
  }
  for (Master& m : font.masters) {
    Kerning kerning;
    for (auto& [first, seconds] : m.kerning) {
      std::string left = first;
      rename(left, names);
      std::map<std::string, double>& row = kerning[left];
      for (auto& [second, value] : seconds) {
        std::string right = second;
        rename(right, names);
        row[right] = value;
      }
    }
    m.kerning = std::move(kerning);
    // The compiler reads the carried lib by the names it compiles.
    rename_in_carried_lib(m.lib, names);
  }
  rename_in_carried_lib(font.designspace_lib, names);
  for (Rule& r : font.rules) {
    for (auto& [from, to] : r.subs) {
      rename(from, names);
      rename(to, names);
    }
  }
  for (Fix& f : font.fixes) {
    rename(f.first, names);
    rename(f.second, names);
  }
  rebuild_glyph_index(font);
}

namespace {

// Production name → source name, when every master's source names its
// production glyphs ("public.postscriptNames"): the compiler then writes
// those, as the designer's build does.
std::unordered_map<std::string, std::string> production_names_back(const Font& source) {
  std::unordered_map<std::string, std::string> back;
  const ufo::PlistDict* names = nullptr;
  Result<ufo::PlistValue> first = Failure{""};
  for (std::size_t i = 0; i < source.masters.size(); ++i) {
    if (source.masters[i].lib.find("public.postscriptNames") == std::string::npos) return {};
    if (i == 0) first = ufo::parse_plist(source.masters[i].lib);
  }
  if (!first.ok() || !first->dict()) return {};
  const ufo::PlistValue* v = first->dict()->find("public.postscriptNames");
  if (!v || !(names = v->dict())) return {};
  for (const ufo::PlistEntry& e : names->entries) {
    if (e.value.string() && !e.value.string()->empty()) back.emplace(*e.value.string(), e.key);
  }
  return back;
}

}  // namespace

void restore_source_glyph_names(std::vector<std::string>& compiled, const Font& source) {
  const std::unordered_map<std::string, std::string> production = production_names_back(source);
  for (std::string& name : compiled) {
    if (auto it = production.find(name); it != production.end()) name = it->second;
  }
  const std::map<std::string, std::string> names = compiled_glyph_names(source);
  if (names.empty()) return;
  const SourceNames back(names);
  for (std::string& name : compiled) {
    if (const std::string* found = back.find(name)) name = *found;
  }
}

std::string with_source_glyph_names(std::string_view message, const Font& source) {
  const std::map<std::string, std::string> names = compiled_glyph_names(source);
  if (names.empty()) return std::string(message);
  const SourceNames back(names);
  std::string out;
  std::size_t i = 0;
  while (i < message.size()) {
    if (!is_name_character(message[i])) {
      out += message[i++];
      continue;
    }
    std::size_t end = i;
    while (end < message.size() && is_name_character(message[end])) ++end;
    // A name may end a sentence or come before a colon.
    std::size_t name_end = end;
    const std::string* found = back.find(message.substr(i, name_end - i));
    while (!found && name_end > i + 1 && (message[name_end - 1] == '.' || message[name_end - 1] == ':')) {
      --name_end;
      found = back.find(message.substr(i, name_end - i));
    }
    if (found) {
      out += *found;
      out += message.substr(name_end, end - name_end);
    } else {
      out += message.substr(i, end - i);
    }
    i = end;
  }
  return out;
}

}  // namespace tv
