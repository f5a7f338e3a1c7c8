#pragma once
// The status-line notice and the small bilingual wording helpers of the
// review actions.

#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

struct App;

// The notice, dated now; it goes 3 s later.
void set_notice(App& app, std::string text);
// A notice dated 7 s ahead, so that it stays about 10 s.
void set_long_notice(App& app, std::string text);

// The French or the English text.
inline std::string_view tr(bool english, std::string_view fr, std::string_view en) {
  return english ? en : fr;
}
// Between a label and its value: " : " in French, ": " in English.
inline std::string_view sep(bool english) { return english ? ": " : " : "; }

// Digits in groups of three: "," in English, a no-break space in French.
std::string format_thousands(std::uint64_t n, bool english);

// "glyphe"/"glyphes", "paire"/"paires" (and the English words): plural
// from 2 on.
std::string_view row_word(bool joins, std::uint64_t count, bool english);

}  // namespace tv
