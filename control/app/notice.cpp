/*
 * Sets the notice's text and date from the frame time, and words numbers and row names in French
 * or English.
 */
#include "control/app/notice.h"

#include "control/app/app.h"

namespace tv {

void set_notice(App& app, std::string text) {
  app.notice = std::move(text);
  app.notice_time = app.frame_time;
}

void set_long_notice(App& app, std::string text) {
  app.notice = std::move(text);
  app.notice_time = app.frame_time + 7.0;
}

std::string format_thousands(std::uint64_t n, bool english) {
  const std::string digits = std::to_string(n);
  const std::string_view group_sep = english ? "," : "\u00A0";
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Tests how many digits remain, so groups form from the right: 1234567 gets a separator before
    // the 2 and the 5, never before the first digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += group_sep;
    out += digits[i];
  }
  return out;
}

std::string_view row_word(bool joins, std::uint64_t count, bool english) {
  // Zero takes the singular in both languages.
  const bool one = count < 2;
  if (joins) return one ? tr(english, "paire", "pair") : tr(english, "paires", "pairs");
  return one ? tr(english, "glyphe", "glyph") : tr(english, "glyphes", "glyphs");
}

}  // namespace tv
