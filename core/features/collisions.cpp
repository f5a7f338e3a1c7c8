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
  // Of a name given twice the export writes an exported copy when there is
  // one.
  return std::any_of(font.glyphs.begin(), font.glyphs.end(),
                     [&](const Glyph& g) { return g.export_ && g.name == name; });
}

std::size_t part_count(std::string_view name) {
  return static_cast<std::size_t>(std::count(name.begin(), name.end(), '_')) + 1;
}

std::string ligature_rule(const Fix& fix) {
  return "        sub " + fix.first + " " + fix.second + " by " + fix.first + "_" + fix.second + ";";
}

// The letters a ligature stands for, where its parts are ligatures of other
// fixes themselves: f_f + i is f f i when f + f is a fix too.
void spell_out(const std::map<std::string, const Fix*>& made, const std::string& name, int depth,
               std::vector<std::string>& out) {
  auto it = made.find(name);
  if (it == made.end() || depth > 8) {
    out.push_back(name);
    return;
  }
  spell_out(made, it->second->first, depth + 1, out);
  spell_out(made, it->second->second, depth + 1, out);
}

// Each fix's rule, and beside it the rule from its letters when a part is
// another fix's ligature: in one lookup "f f" would otherwise take the
// letters of "f f i" before "f_f i" could ever match them. Rules given
// twice are written once.
std::vector<std::string> ligature_rules(const std::vector<const Fix*>& fixes,
                                        const std::map<std::string, const Fix*>& made) {
  std::vector<std::string> rules;
  auto add = [&](std::string rule) {
    if (std::find(rules.begin(), rules.end(), rule) == rules.end()) rules.push_back(std::move(rule));
  };
  for (const Fix* fix : fixes) {
    add(ligature_rule(*fix));
    std::vector<std::string> letters;
    spell_out(made, fix->first, 1, letters);
    spell_out(made, fix->second, 1, letters);
    if (letters.size() > 2) add("        sub " + join_texts(letters, " ") + " by " + fix->first + "_" + fix->second + ";");
  }
  return rules;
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
    std::map<std::string, const Fix*> made;  // ligature name to its fix
    std::vector<const Fix*> all;
    for (const Fix& fix : ligatures) {
      made.emplace(fix.first + "_" + fix.second, &fix);
      all.push_back(&fix);
    }
    lines.push_back("    lookup liga_collisions {");
    for (std::string& rule : ligature_rules(all, made)) lines.push_back(std::move(rule));
    lines.push_back("    } liga_collisions;");
    if (special) {
      lines.push_back("    # i et ı sont deux lettres dans ces langues : pas de ligature avec i");
      std::vector<const Fix*> dotless;
      for (const Fix& fix : ligatures) {
        if (!has_dotted_i_part(fix.first) && !has_dotted_i_part(fix.second)) dotless.push_back(&fix);
      }
      if (!dotless.empty()) {
        lines.push_back("    lookup liga_collisions_dotless {");
        for (std::string& rule : ligature_rules(dotless, made)) lines.push_back(std::move(rule));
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
