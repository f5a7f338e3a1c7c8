/*
 * Turns suffixed glyph names into rules that depend on neighbouring glyphs. Repeated letters
 * become a chain in which each alternate is the context for the next, while positional forms get a
 * plain block per form and, outside the joining scripts, contextual lookups as well. Both builders
 * take their names from the shared AutoWork and append blocks to it. The positional lookups refer
 * to glyph classes placed in the prelude, so the prelude has to be written ahead of the blocks.
 */
#include "core/features/contextual.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "core/features/feature_names.h"
#include "core/features/feature_text.h"
#include "core/glyphdata/glyph_category.h"
#include "core/model/design_space.h"

namespace tv::features {

namespace {

struct Range {
  std::uint32_t first;
  std::uint32_t last;
};

// Arabic, N'Ko, Mongolian: the shaper picks their forms itself.
constexpr Range joining_ranges[] = {
    {0x0600, 0x077F}, {0x07C0, 0x07FF}, {0x08A0, 0x08FF}, {0x1800, 0x18AF}, {0xFB50, 0xFEFF}};

struct Positional {
  std::string_view tag;
  std::string_view upper;
};

// The order here is the order of the lookups in calt, and pairs_by_form is indexed in parallel.
// Having isol first matters: a lone letter would also match the fina and init rules, but by then
// it has already become its isol form.
constexpr Positional positional_forms[] = {
    {"isol", "ISOL"}, {"medi", "MEDI"}, {"fina", "FINA"}, {"init", "INIT"}};

// An optional "+" then decimal digits, within 32 bits.
std::optional<std::uint32_t> read_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit product cannot wrap; 4294967295 is accepted and 4294967296 is not.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool in_joining_script(std::uint32_t cp) {
  return std::any_of(std::begin(joining_ranges), std::end(joining_ranges),
                     [cp](const Range& r) { return cp >= r.first && cp <= r.last; });
}

// The ignore rules must precede the substitution, because the first matching rule in a lookup ends
// the search at that glyph. The fina rules test only what follows and the init rules only what
// precedes; medi needs a letter on both sides and so needs no ignore rule.
std::vector<std::string> positional_rules(std::string_view tag, const std::string& src,
                                          const std::string& dst) {
  if (tag == "isol") {
    return {"        ignore sub @LETTER " + src + "';", "        ignore sub " + src + "' @LETTER;",
            "        sub " + src + "' by " + dst + ";"};
  }
  if (tag == "medi") return {"        sub @LETTER " + src + "' @LETTER by " + dst + ";"};
  if (tag == "fina") return {"        ignore sub " + src + "' @LETTER;", "        sub " + src + "' by " + dst + ";"};
  return {"        ignore sub @LETTER " + src + "';", "        sub " + src + "' by " + dst + ";"};
}

}  // namespace

// Text after the number makes the whole suffix unreadable: a.alt2 gives 2, but a.alt2x gives 0,
// the same as a name without ".alt".
std::uint32_t alt_number(std::string_view name) {
  std::size_t at = name.rfind(".alt");
  if (at == std::string_view::npos) return 0;
  return read_u32(name.substr(at + 4)).value_or(0);
}

bool is_letter_glyph(const Glyph& glyph) {
  if (glyph_category(glyph) == GlyphCategory::Lowercase) return true;
  // A suffixed glyph is judged by the name before its first dot, so a.init counts as a letter when
  // a is lowercase. This keeps a neighbour in the letter class after it has been substituted. A
  // leading dot, as in .notdef, leaves no base name to judge.
  std::size_t dot = glyph.name.find('.');
  if (dot == std::string::npos || dot == 0) return false;
  return glyph_category(new_glyph(glyph.name.substr(0, dot))) == GlyphCategory::Lowercase;
}

std::vector<std::string> letter_glyph_names(const std::vector<Glyph>& glyphs) {
  std::vector<std::string> out;
  for (const Glyph& g : glyphs) {
    if (!g.export_) continue;
    GlyphCategory c = glyph_category(g);
    if (c == GlyphCategory::Uppercase || c == GlyphCategory::Lowercase || is_letter_glyph(g)) {
      out.push_back(g.name);
    }
  }
  return out;
}

std::vector<NamePair> non_joining_pairs(const std::vector<NamePair>& pairs, const Font& font) {
  std::vector<NamePair> out;
  for (const NamePair& p : pairs) {
    std::optional<std::size_t> at = glyph_index_by_name(font, p.first);
    bool joining = at && std::any_of(font.glyphs[*at].unicodes.begin(), font.glyphs[*at].unicodes.end(),
                                     in_joining_script);
    if (!joining) out.push_back(p);
  }
  return out;
}

void add_repeated_letters(AutoWork& work) {
  std::map<std::string, std::vector<std::string>> alternates;
  for (const DottedName& d : work.dotted) {
    // A bare "alt" carries no number and is skipped here; alt0 is refused below, so the chain
    // starts from the base glyph itself.
    if (d.suffix.size() <= 3 || !d.suffix.starts_with("alt")) continue;
    std::optional<std::uint32_t> n = read_u32(std::string_view(d.suffix).substr(3));
    if (!n || *n == 0 || !work.exists(d.base)) continue;
    alternates[d.base].push_back(d.name);
  }
  if (alternates.empty()) return;
  std::vector<std::string> lines = {"    lookup calt_repeat {"};
  for (auto& [base, names] : alternates) {
    // Sorted by number, not as text, so that a.alt2 comes before a.alt10.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return alt_number(a) < alt_number(b);
    });
    // With a.alt1 and a.alt2 the rules are "sub a a' by a.alt1" and "sub a.alt1 a' by a.alt2".
    // Glyphs are replaced from left to right, so each rule sees its predecessor already changed.
    // Nothing follows the last alternate: a fourth a stays plain and the fifth becomes a.alt1
    // again.
    std::string previous = base;
    for (const std::string& alt : names) {
      lines.push_back("        sub " + previous + " " + base + "' by " + alt + ";");
      previous = alt;
    }
  }
  lines.push_back("    } calt_repeat;");
  work.add_block("calt", std::move(lines));
}

void add_positional_forms(AutoWork& work) {
  std::vector<std::vector<NamePair>> pairs_by_form;
  bool any = false;
  for (const Positional& form : positional_forms) {
    std::vector<NamePair> pairs = suffix_pairs(work, form.tag);
    sort_pairs(pairs);
    any = any || !pairs.empty();
    // Forms without pairs are stored as empty lists too, so that index i still selects the
    // matching entry of positional_forms.
    pairs_by_form.push_back(std::move(pairs));
  }
  if (!any) return;
  std::vector<std::string> letters;
  for (std::string& name : letter_glyph_names(work.font.glyphs)) {
    if (work.exists(name)) letters.push_back(std::move(name));
  }
  // Every rule in context names the letters: without any, only the
  // positional features themselves are written (an empty class is a fault).
  if (!letters.empty()) work.prelude.push_back("@LETTER = [" + join_texts(letters, " ") + "];");
  std::vector<std::string> lookups;
  for (std::size_t i = 0; i < pairs_by_form.size(); ++i) {
    const std::vector<NamePair>& pairs = pairs_by_form[i];
    if (pairs.empty()) continue;
    const Positional& form = positional_forms[i];
    work.add_block(std::string(form.tag), substitution_lines(pairs));
    // Bases of joining scripts keep the positional block just added but get no calt rule, which
    // would compete with the shaper's own choice.
    std::vector<NamePair> outside = non_joining_pairs(pairs, work.font);
    if (outside.empty() || letters.empty()) continue;
    // Both lists are filled in step because a class substitution pairs members by position: the
    // third base becomes the third name.
    std::vector<std::string> bases, names;
    for (const auto& [base, name] : outside) {
      bases.push_back(base);
      names.push_back(name);
    }
    std::string src = "@" + std::string(form.upper) + "_SRC";
    std::string dst = "@" + std::string(form.upper) + "_DST";
    work.prelude.push_back(src + " = [" + join_texts(bases, " ") + "];");
    work.prelude.push_back(dst + " = [" + join_texts(names, " ") + "];");
    lookups.push_back("    lookup calt_" + std::string(form.tag) + " {");
    for (std::string& rule : positional_rules(form.tag, src, dst)) lookups.push_back(std::move(rule));
    lookups.push_back("    } calt_" + std::string(form.tag) + ";");
  }
  work.add_block("calt", std::move(lookups));
}

}  // namespace tv::features
