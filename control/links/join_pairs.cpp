/*
 * Lists the letter pairs a font can show and builds the UTF-8 text in which one pair is displayed
 * or shaped. Context letters, and the letters of the listed pairs, are used only if has_char
 * accepts them. The two text builders write the pair's own letters without asking, so they count
 * on a pair the font covers. Both read byte offsets from the size of the growing string, so each
 * offset has to be taken between the right two appends.
 */
#include "control/links/join_pairs.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <optional>

#include "core/base/utf8.h"

namespace tv {

namespace {

// Order is preference here: the first letter that qualifies becomes the context.
constexpr std::array<char32_t, 4> LATIN_CONTEXT{U'n', U'm', U'u', U'i'};
// All four are also in DUAL_JOINING, so a context letter placed before the pair joins onto it.
constexpr std::array<char32_t, 4> ARABIC_CONTEXT{U'\u0628', U'\u0646', U'\u062A', U'\u0633'};

// The Arabic letters that join to a following letter.
constexpr std::u32string_view DUAL_JOINING =
    U"\u0628\u062A\u062B\u062C\u062D\u062E\u0633\u0634\u0635\u0636\u0637\u0638\u0639\u063A"
    U"\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u064A\u0626";

// Covers the one block U+0600 to U+06FF; Arabic characters encoded elsewhere take the non-Arabic
// path.
bool is_arabic(char32_t c) { return c >= 0x0600 && c <= 0x06FF; }

constexpr std::u32string_view ACCENTED =
    U"àáâãäåāăąçćĉċčďđèéêëēĕėęěĝğġģĥħìíîïĩīĭįıĵķĺļľŀłñńņňòóôõöøōŏőœŕŗřśŝşšţťŧùúûüũūŭůűųŵýÿŷźżžæß";

// The 28 letters of the Arabic alphabet, in alphabetical order of their
// code points.
constexpr std::u32string_view ARABIC_LETTERS =
    U"\u0627\u0628\u062A\u062B\u062C\u062D\u062E\u062F\u0630\u0631\u0632\u0633\u0634\u0635"
    U"\u0636\u0637\u0638\u0639\u063A\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u064A";

// Reached counts: ten letters give Arabic pairs, nine give none.
constexpr std::size_t kLeastArabicLetters = 10;

std::u32string letters_in_font(std::u32string_view set, const HasChar& has_char) {
  std::u32string out;
  for (char32_t c : set)
    if (has_char(c)) out += c;
  return out;
}

}  // namespace

// A font with all of a to z and A to Z gives 26 × 26 = 676 pairs in each of the first two groups.
std::vector<JoinPair> build_join_pairs(const HasChar& has_char) {
  std::vector<JoinPair> out;
  std::u32string lower;
  for (char32_t c = U'a'; c <= U'z'; ++c)
    if (has_char(c)) lower += c;
  if (!lower.empty()) {
    for (char32_t x : lower)
      for (char32_t y : lower) out.push_back({GROUP_JOINS_LOWERCASE, x, y});
    for (char32_t cap = U'A'; cap <= U'Z'; ++cap) {
      if (!has_char(cap)) continue;
      for (char32_t y : lower) out.push_back({GROUP_JOINS_CAPITAL, cap, y});
    }
  }
  std::optional<char32_t> context;
  for (char32_t d : LATIN_CONTEXT) {
    if (has_char(d)) {
      context = d;
      break;
    }
  }
  // With none of n, m, u and i in the font, the accented group stays empty.
  if (context) {
    for (char32_t c : ACCENTED) {
      if (!has_char(c)) continue;
      out.push_back({GROUP_JOINS_ACCENTED, *context, c});
      out.push_back({GROUP_JOINS_ACCENTED, c, *context});
    }
  }
  const std::u32string arabic = letters_in_font(ARABIC_LETTERS, has_char);
  if (arabic.size() >= kLeastArabicLetters) {
    // U+0626 is not among the 28 letters, so it occurs as a first letter but not as a second one.
    for (char32_t a : DUAL_JOINING) {
      if (!has_char(a)) continue;
      for (char32_t t : arabic) out.push_back({GROUP_JOINS_ARABIC, a, t});
    }
  }
  return out;
}

// For "av" with n and o in the font the text is "av  navn  oavo" and the ranges are 0–2, 5–7 and
// 11–13. A context letter the font lacks is left out, and the ranges still fit.
PairContextText pair_context_line(const JoinPair& pair, const HasChar& has_char) {
  struct Block {
    char32_t left = 0;  // 0: none
    char32_t right = 0;
  };
  std::array<Block, 3> blocks{};
  if (is_arabic(pair.first) || is_arabic(pair.second))
    blocks = {{{0, 0}, {U'\u0628', U'\u0628'}, {U'\u0633', U'\u0633'}}};
  else if (u_hasBinaryProperty(static_cast<UChar32>(pair.first), UCHAR_LOWERCASE))
    blocks = {{{0, 0}, {U'n', U'n'}, {U'o', U'o'}}};
  else
    blocks = {{{0, 0}, {0, U'n'}, {0, U'o'}}};
  PairContextText out;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) out.text += "  ";
    if (blocks[i].left && has_char(blocks[i].left)) append_utf8(out.text, blocks[i].left);
    // Taken after the left letter is written, so the range holds the pair alone.
    const std::size_t start = out.text.size();
    append_utf8(out.text, pair.first);
    append_utf8(out.text, pair.second);
    out.ranges.emplace_back(start, out.text.size());
    if (blocks[i].right && has_char(blocks[i].right)) append_utf8(out.text, blocks[i].right);
  }
  return out;
}

// For "nu" the letter n is skipped as part of the pair and m is taken if present, giving "mnum"
// with offsets 1, 2 and 3. When no letter qualifies, the pair stands alone.
PairSample choose_context_letter(const JoinPair& pair, const HasChar& has_char) {
  const bool arabic = is_arabic(pair.first) || is_arabic(pair.second);
  std::optional<char32_t> context;
  for (char32_t c : arabic ? ARABIC_CONTEXT : LATIN_CONTEXT) {
    if (c != pair.first && c != pair.second && has_char(c)) {
      context = c;
      break;
    }
  }
  const bool leading =
      context && (arabic || u_hasBinaryProperty(static_cast<UChar32>(pair.first), UCHAR_LOWERCASE));
  // A second letter such as U+0627 does not join onwards, so nothing follows it.
  const bool trailing =
      context && (arabic ? DUAL_JOINING.find(pair.second) != std::u32string_view::npos
                         : u_hasBinaryProperty(static_cast<UChar32>(pair.second), UCHAR_ALPHABETIC));
  PairSample s;
  if (leading) append_utf8(s.text, *context);
  s.first_start = s.text.size();
  append_utf8(s.text, pair.first);
  s.second_start = s.text.size();
  append_utf8(s.text, pair.second);
  s.end = s.text.size();
  if (trailing) append_utf8(s.text, *context);
  return s;
}

}  // namespace tv
