#include "core/features/collisions.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "core/features/feature_names.h"
#include "core/features/feature_text.h"

namespace tv {

namespace {

// i and ı are two letters in these languages, so a ligature with i is wrong.
constexpr std::string_view special_languages[] = {"TRK", "AZE", "CRT", "KAZ", "TAT"};

// A glyph the compiled font will hold, under a name the feature code can
// write: a glyph left out of the build would make the compiler refuse the
// whole file.
bool usable_glyph(const Font& font, std::string_view name) {
  if (!is_feature_glyph_name(name)) return false;
  if (!glyph_index_by_name(font, name)) return false;
  // The export skips a name that any glyph not exported has, whichever
  // copy comes first.
  return std::none_of(font.glyphs.begin(), font.glyphs.end(),
                      [&](const Glyph& g) { return !g.export_ && g.name == name; });
}

std::size_t part_count(std::string_view name) {
  return static_cast<std::size_t>(std::count(name.begin(), name.end(), '_')) + 1;
}

std::string ligature_rule(const Fix& fix) {
  return "        sub " + fix.first + " " + fix.second + " by " + fix.first + "_" + fix.second + ";";
}

}  // namespace

std::string remove_marked_block(std::string_view text, std::string_view begin,
                                std::string_view end) {
  std::size_t b = text.find(begin);
  std::size_t e = text.find(end);
  if (b == std::string_view::npos || e == std::string_view::npos || e < b) {
    return std::string(text);
  }
  std::size_t after = e + end.size();
  if (after < text.size() && text[after] == '\n') ++after;
  std::string out(text.substr(0, b));
  out += text.substr(after);
  return out;
}

std::string strip_collisions_block(const Font& font) {
  if (font.features.find(earlier_collisions_begin_marker) != std::string::npos) {
    return remove_marked_block(font.features, earlier_collisions_begin_marker,
                               earlier_collisions_end_marker);
  }
  return remove_marked_block(font.features, collisions_begin_marker, collisions_end_marker);
}

bool has_dotted_i_part(std::string_view name) {
  std::size_t start = 0;
  while (true) {
    std::size_t cut = name.find('_', start);
    std::string_view part = name.substr(start, cut == std::string_view::npos ? cut : cut - start);
    if (part == "i" || part.starts_with("i.")) return true;
    if (cut == std::string_view::npos) return false;
    start = cut + 1;
  }
}

std::string generate_collisions_block(const Font& font) {
  return generate_collisions_block(font, strip_collisions_block(font));
}

std::string generate_collisions_block(const Font& font, std::string_view existing) {
  std::vector<Fix> ligatures;
  std::map<std::string, std::vector<std::string>> alternates;
  for (const Fix& fix : font.fixes) {
    if (!usable_glyph(font, fix.first) || !usable_glyph(font, fix.second)) continue;
    if (fix.kind == FixKind::Ligature) {
      if (usable_glyph(font, fix.first + "_" + fix.second)) ligatures.push_back(fix);
    } else if (usable_glyph(font, fix.first + ".short")) {
      alternates[fix.first].push_back(fix.second);
    }
  }
  if (ligatures.empty() && alternates.empty()) return {};

  bool special = std::any_of(ligatures.begin(), ligatures.end(), [](const Fix& f) {
    return has_dotted_i_part(f.first) || has_dotted_i_part(f.second);
  });

  std::vector<std::string> lines;
  std::vector<std::string> systems = {"DFLT dflt", "latn dflt"};
  if (special) {
    for (std::string_view tag : special_languages) systems.push_back("latn " + std::string(tag));
  }
  for (const std::string& system : systems) {
    if (!declares_language_system(existing, system)) lines.push_back("languagesystem " + system + ";");
  }

  if (!ligatures.empty()) {
    std::stable_sort(ligatures.begin(), ligatures.end(), [](const Fix& a, const Fix& b) {
      std::size_t pa = part_count(a.first) + part_count(a.second);
      std::size_t pb = part_count(b.first) + part_count(b.second);
      if (pa != pb) return pa > pb;
      if (a.first != b.first) return a.first < b.first;
      return a.second < b.second;
    });
    lines.push_back("");
    lines.push_back("feature liga {");
    lines.push_back("    lookup liga_collisions {");
    for (const Fix& fix : ligatures) lines.push_back(ligature_rule(fix));
    lines.push_back("    } liga_collisions;");
    if (special) {
      lines.push_back("    # i et ı sont deux lettres dans ces langues : pas de ligature avec i");
      std::vector<const Fix*> dotless;
      for (const Fix& fix : ligatures) {
        if (!has_dotted_i_part(fix.first) && !has_dotted_i_part(fix.second)) dotless.push_back(&fix);
      }
      if (!dotless.empty()) {
        lines.push_back("    lookup liga_collisions_dotless {");
        for (const Fix* fix : dotless) lines.push_back(ligature_rule(*fix));
        lines.push_back("    } liga_collisions_dotless;");
      }
      lines.push_back("    script latn;");
      for (std::string_view tag : special_languages) {
        lines.push_back("    language " + std::string(tag) + " exclude_dflt;");
        if (!dotless.empty()) lines.push_back("    lookup liga_collisions_dotless;");
      }
    }
    lines.push_back("} liga;");
  }

  if (!alternates.empty()) {
    lines.push_back("");
    lines.push_back("feature calt {");
    for (const auto& [first, seconds] : alternates) {
      lines.push_back("    sub " + first + "' [" + join_texts(seconds, " ") + "] by " + first +
                      ".short;");
    }
    lines.push_back("} calt;");
  }
  return join_lines(lines);
}

}  // namespace tv
