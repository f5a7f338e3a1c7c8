#pragma once
// Small text helpers shared by the command line and the review actions.

#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Whether the code point is Unicode White_Space (tabs and line breaks, the
// space, NEL, the no-break spaces, U+2000..U+200A, the line and paragraph
// separators, U+205F and the ideographic space).
bool is_unicode_white_space(char32_t c);

// `text` without the Unicode White_Space at either end. Bytes that do not
// decode as UTF-8 are kept as they are, never trimmed.
std::string_view trim_white_space(std::string_view text);

// `text` without the Unicode White_Space at its end.
std::string_view trim_white_space_end(std::string_view text);

// `text` without any Unicode White_Space character.
std::string remove_white_space(std::string_view text);

// The code points of UTF-8 text; an invalid byte gives U+FFFD.
std::u32string utf8_code_points(std::string_view text);

// Full Unicode lower case.
std::string to_lower_unicode(std::string_view text);

// One line as it is drawn by a renderer that lays characters left to right:
// right-to-left runs (Hebrew, Arabic) in visual order, Arabic letters in
// their joining forms. Text without such characters comes back unchanged.
// Not safe to apply twice: its result is taken for logical text again.
std::string visual_order(std::string_view text);
// Whether `text` holds a right-to-left character, so that `visual_order`
// would change it.
bool has_right_to_left(std::string_view text);
// `text` set apart so that, inside a longer line, it is ordered on its own
// (a name after a number, a note before a count); unchanged when it holds no
// right-to-left character.
std::string isolate_direction(std::string_view text);

// The lines of a note (broken at "\r\n", "\n" or "\r"), in their order.
std::vector<std::string_view> note_lines(std::string_view note);
// A note on one line, for a list row or a box one line high: its lines
// joined by " ↵ ", each ordered on its own. A note of one line unchanged.
std::string note_on_one_line(std::string_view note);

// "{first}→{second}" as a one-line title whose arrow, once the line is in
// visual order, points from the first to the second: "←" where the second
// is drawn left of the first (two Arabic or Hebrew letters).
std::string pair_title(std::string_view first, std::string_view second);
// A pair's stored name ("{first}→{second}", one character each side) as
// `pair_title` shows it; any other text unchanged. For every place that
// shows a pair by its name: lists, notices, copied text.
std::string shown_pair_name(std::string_view name);

}  // namespace tv
