#include "control/links/join_pairs.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <optional>

#include "core/base/utf8.h"

namespace tv {

namespace {

constexpr std::array<char32_t, 4> LATIN_CONTEXT{U'n', U'm', U'u', U'i'};
constexpr std::array<char32_t, 4> ARABIC_CONTEXT{U'\u0628', U'\u0646', U'\u062A', U'\u0633'};

// The Arabic letters that join to a following letter.
constexpr std::u32string_view DUAL_JOINING =
    U"\u0628\u062A\u062B\u062C\u062D\u062E\u0633\u0634\u0635\u0636\u0637\u0638\u0639\u063A"
    U"\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u064A\u0626";

bool is_arabic(char32_t c) { return c >= 0x0600 && c <= 0x06FF; }

}  // namespace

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
