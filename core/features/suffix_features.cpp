#include "core/features/suffix_features.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <span>

#include "core/base/utf8.h"
#include "core/glyphdata/glyph_names.h"

namespace tv::features {

namespace {

// The letter a glyph name stands for: the character of the glyph of that
// name (or that its name spells, "eacute", "uni00E9"), else the name's
// first character.
struct Letter {
  std::optional<std::uint32_t> code_point;  // of the glyph, or that its name spells
  std::uint32_t first = 0;                  // the name's first character
  std::size_t first_length = 0;             // its bytes
  bool capital = false;
};

Letter letter_of(const AutoWork& work, const std::string& source_base) {
  Letter out;
  if (std::optional<std::size_t> at = glyph_index_by_name(work.font, work.compiled_name(source_base))) {
    const Glyph& g = work.font.glyphs[*at];
    if (!g.unicodes.empty()) out.code_point = g.unicodes.front();
  }
  if (!out.code_point) out.code_point = code_point_for_glyph_name(source_base);
  if (!source_base.empty()) {
    std::size_t pos = 0;
    out.first = next_utf8(source_base, pos);
    out.first_length = pos;
  }
  const std::uint32_t c = out.code_point.value_or(out.first);
  out.capital = c <= 0x10FFFF && u_isUUppercase(static_cast<UChar32>(c));
  return out;
}

// The full uppercase mapping of a character (ß gives SS), in UTF-8; empty
// when it has none other than itself.
std::string full_uppercase(std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  UChar in[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(in, n, static_cast<UChar32>(cp));
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len = u_strToUpper(out, 8, in, n, "", &status);
  if (U_FAILURE(status) || len <= 0 || len > 8) return {};
  std::string text;
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U16_NEXT(out, i, len, c);
    append_utf8(text, static_cast<std::uint32_t>(c));
  }
  return text;
}

constexpr std::string_view first_suffix_table[] = {"sups", "subs", "sinf", "numr", "dnom"};
constexpr std::string_view second_suffix_table[] = {"case", "salt", "swsh", "titl", "hist"};

void sort_unique(std::vector<NamePair>& pairs) {
  sort_pairs(pairs);
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

// Pairs sharing their first glyph, in pair order.
std::vector<std::vector<NamePair>> by_first_glyph(const std::vector<NamePair>& pairs) {
  std::vector<std::vector<NamePair>> out;
  for (const NamePair& p : pairs) {
    if (out.empty() || out.back().front().first != p.first) out.emplace_back();
    out.back().push_back(p);
  }
  return out;
}

// A feature that offers alternates: the glyphs of one base in one rule, as
// the compiler takes two rules for one glyph in a lookup as a fault.
std::vector<std::string> alternate_lines(const std::vector<NamePair>& pairs) {
  std::vector<std::string> out;
  for (const std::vector<NamePair>& group : by_first_glyph(pairs)) {
    if (group.size() == 1) {
      out.push_back("    sub " + group.front().first + " by " + group.front().second + ";");
      continue;
    }
    std::string targets;
    for (const NamePair& p : group) targets += (targets.empty() ? "" : " ") + p.second;
    out.push_back("    sub " + group.front().first + " from [" + targets + "];");
  }
  return out;
}

// A one-to-one feature: one target per glyph, the glyph's own form first
// (A.sc before a.sc for A), then the first in glyph order; the others are
// named in a comment so the designer sees what was left out.
std::vector<std::string> single_lines(const AutoWork& work, const std::vector<NamePair>& pairs) {
  auto order = [&](const NamePair& p) {
    bool own = p.second.starts_with(p.first + ".");
    std::size_t at = glyph_index_by_name(work.font, p.second).value_or(work.font.glyphs.size());
    return std::pair(!own, at);
  };
  std::vector<std::string> out;
  for (std::vector<NamePair> group : by_first_glyph(pairs)) {
    std::stable_sort(group.begin(), group.end(), [&](const NamePair& a, const NamePair& b) {
      return order(a) < order(b);
    });
    const std::string& from = group.front().first;
    out.push_back("    sub " + from + " by " + group.front().second + ";");
    if (group.size() == 1) continue;
    std::string others;
    for (std::size_t i = 1; i < group.size(); ++i) others += " " + group[i].second;
    out.push_back("    # autres formes de " + from + ", non utilisées :" + others);
  }
  return out;
}

void add_suffix_rows(AutoWork& work, std::span<const std::string_view> rows) {
  for (std::string_view tag : rows) {
    std::vector<NamePair> pairs = suffix_pairs(work, tag);
    if (tag == "salt") {
      for (std::string_view extra : {"alt", "alt1"}) {
        std::vector<NamePair> more = suffix_pairs(work, extra);
        pairs.insert(pairs.end(), more.begin(), more.end());
      }
      sort_unique(pairs);
      work.add_block(std::string(tag), alternate_lines(pairs));
    } else {
      sort_pairs(pairs);
      work.add_block(std::string(tag), single_lines(work, pairs));
    }
  }
}

}  // namespace

void add_small_capitals(AutoWork& work) {
  // The first exported glyph of each code point, for the capital of a
  // letter known by its character.
  std::map<std::uint32_t, std::string> glyph_of;
  for (const Glyph& g : work.font.glyphs) {
    if (!g.export_ || !work.exists(g.name)) continue;
    for (std::uint32_t cp : g.unicodes) glyph_of.emplace(cp, g.name);
  }
  std::vector<NamePair> smcp, c2sc;
  for (const DottedName& d : work.dotted) {
    if (d.suffix != "sc" && d.suffix != "smcp" && d.suffix != "c2sc") continue;
    // Case and capital come from the source's names ("é.sc", not the
    // compiler's "uni00E9.sc"); the rules name the glyphs as compiled.
    const std::string source = work.source_name(d.name);
    const std::size_t dot = source.find('.');
    const std::string source_base = dot == std::string::npos || dot == 0 ? work.source_name(d.base)
                                                                          : source.substr(0, dot);
    const Letter letter = letter_of(work, source_base);
    if (letter.capital || d.suffix == "c2sc") {
      if (work.exists(d.base)) c2sc.emplace_back(d.base, d.name);
      continue;
    }
    if (work.exists(d.base)) smcp.emplace_back(d.base, d.name);
    // The capital: the glyph of the capital character (or letters: ß, SS)
    // of the glyph's own character, else the name with its first
    // character capitalised.
    std::vector<std::string> capitals;
    if (letter.code_point) {
      const std::string upper = full_uppercase(*letter.code_point);
      std::size_t pos = 0;
      const std::uint32_t single = upper.empty() ? 0 : next_utf8(upper, pos);
      if (!upper.empty() && pos == upper.size()) {
        if (auto it = glyph_of.find(single); it != glyph_of.end()) capitals.push_back(it->second);
      } else if (!upper.empty()) {
        capitals.push_back(work.compiled_name(upper));
      }
    }
    if (letter.first_length > 0) {
      capitals.push_back(work.compiled_name(full_uppercase(letter.first) + source_base.substr(letter.first_length)));
    }
    for (const std::string& capital : capitals) {
      if (capital != d.base && work.exists(capital)) {
        c2sc.emplace_back(capital, d.name);
        break;
      }
    }
  }
  sort_unique(smcp);
  sort_unique(c2sc);
  work.add_block("smcp", single_lines(work, smcp));
  work.add_block("c2sc", single_lines(work, c2sc));
}

void add_first_suffix_table(AutoWork& work) { add_suffix_rows(work, first_suffix_table); }

void add_second_suffix_table(AutoWork& work) { add_suffix_rows(work, second_suffix_table); }

void add_stylistic_sets(AutoWork& work) {
  for (int n = 1; n <= 20; ++n) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "ss%02d", n);
    std::vector<NamePair> pairs = suffix_pairs(work, tag);
    sort_pairs(pairs);
    work.add_block(tag, alternate_lines(pairs));
  }
}

}  // namespace tv::features
