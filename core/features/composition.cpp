/*
 * Builds two blocks of substitution rules from the glyph set: language-specific forms found by
 * their name suffix, and composed glyphs found by decomposing their code points. Both builders
 * read the shared AutoWork and write their results back into it, and neither adds a block when it
 * finds no rule. The localized forms also register the language systems their rules need. The
 * composition block goes in at the front of the list, so it stays first only while nothing is
 * later inserted before it.
 */
#include "core/features/composition.h"

#include <unicode/uscript.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "core/features/feature_text.h"
#include "core/glyphdata/glyph_names.h"

namespace tv::features {

namespace {

struct Candidate {
  std::vector<std::string> components;  // base first
  std::uint32_t code_point = 0;
  std::string name;
};

// Exactly three capitals must follow locl: loclTRK passes, loclTR and locltrk do not. The caller
// can therefore cut the language tag off at position 4 without checking it again.
bool is_locl_suffix(std::string_view suffix) {
  if (suffix.size() != 7 || !suffix.starts_with("locl")) return false;
  return std::all_of(suffix.begin() + 4, suffix.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The script tag of a glyph's character (of its glyph, else the one its
// source name spells); latn for a glyph of no script.
std::string script_of(const AutoWork& work, const std::string& name) {
  std::optional<std::uint32_t> cp;
  if (std::optional<std::size_t> at = glyph_index_by_name(work.font, name)) {
    const Glyph& g = work.font.glyphs[*at];
    if (!g.unicodes.empty()) cp = g.unicodes.front();
  }
  if (!cp) cp = code_point_for_glyph_name(work.source_name(name));
  if (!cp || *cp > 0x10FFFF) return "latn";
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(*cp), &status);
  if (U_FAILURE(status)) return "latn";
  // Digits, punctuation and other shared characters count as latn. Both kana scripts have one
  // OpenType tag, and the Lao tag is not the four-letter ICU name, so these cannot use the
  // lowercasing below, which turns Cyrl into cyrl.
  switch (script) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
    case USCRIPT_UNKNOWN:
    case USCRIPT_LATIN: return "latn";
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA: return "kana";
    case USCRIPT_LAO: return "lao";
    default: break;
  }
  const char* short_name = uscript_getShortName(script);
  if (!short_name || std::strlen(short_name) != 4) return "latn";
  std::string tag(short_name);
  for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tag;
}

std::size_t word_count(std::string_view line) {
  std::size_t words = 0;
  bool in_word = false;
  for (char c : line) {
    bool blank = c == ' ';
    if (!blank && !in_word) ++words;
    in_word = !blank;
  }
  return words;
}

}  // namespace

void add_localized_forms(AutoWork& work) {
  // Each form under the script its base is written in: a Bulgarian form of
  // a Cyrillic letter acts on Cyrillic text only.
  std::map<std::string, std::map<std::string, std::vector<NamePair>>> by_script;
  for (const DottedName& d : work.dotted) {
    if (!is_locl_suffix(d.suffix) || !work.exists(d.base)) continue;
    std::string tag = d.suffix.substr(4);
    const std::string script = script_of(work, d.base);
    by_script[script][tag].emplace_back(d.base, d.name);
    work.language_systems.insert(script + " " + tag);
    // A Cyrillic base with loclBGR registers "cyrl BGR" and "cyrl dflt"; a Latin base registers
    // its language alone here.
    if (script != "latn") work.language_systems.insert(script + " dflt");
  }
  if (by_script.empty()) return;
  std::vector<std::string> lines;
  for (const auto& [script, by_language] : by_script) {
    lines.push_back("    script " + script + ";");
    for (const auto& [tag, pairs] : by_language) {
      lines.push_back("    language " + tag + ";");
      for (const auto& [base, name] : pairs) lines.push_back("        sub " + base + " by " + name + ";");
    }
  }
  work.add_block("locl", std::move(lines));
}

void add_composition(AutoWork& work) {
  std::vector<Candidate> candidates;
  for (const Glyph& g : work.font.glyphs) {
    if (!g.export_ || g.unicodes.empty()) continue;
    // The composed glyph itself is written into the rule too.
    if (!work.exists(g.name)) continue;
    std::optional<std::vector<std::string>> names = decomposed_glyph_names(g.unicodes.front());
    if (!names || names->size() < 2 || names->front() == g.name) continue;
    // One missing component drops the whole rule, since a rule may name only glyphs that exist.
    if (!std::all_of(names->begin(), names->end(), [&](const std::string& n) { return work.exists(n); })) {
      continue;
    }
    candidates.push_back(Candidate{std::move(*names), g.unicodes.front(), g.name});
  }
  // When two glyphs decompose to the same components, the lower code point comes first here and is
  // the one the seen set keeps.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.code_point < b.code_point; });
  std::set<std::vector<std::string>> seen;
  std::vector<std::string> lines;
  for (const Candidate& c : candidates) {
    if (!seen.insert(c.components).second) continue;
    lines.push_back("    sub " + join_texts(c.components, " ") + " by " + c.name + ";");
  }
  // Longer sequences come first: "sub a b c by d;" counts six words and precedes "sub a b by e;"
  // with five. Lines of equal count sort as text, which makes the order repeatable.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    std::size_t wa = word_count(a), wb = word_count(b);
    if (wa != wb) return wa > wb;
    return a < b;
  });
  if (lines.empty()) return;
  work.blocks.insert(work.blocks.begin(), FeatureBlock{"ccmp", std::move(lines)});
}

}  // namespace tv::features
