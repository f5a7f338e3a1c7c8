/*
 * Turns UTF-8 text into trimmed, lowered, split or visually ordered forms. Trimming, white-space
 * removal and code-point conversion step through the text with one strict decoder, which reports
 * bad bytes as length 0 and leaves each caller to decide what becomes of them. The right-to-left
 * functions test for such a character first and leave other text in its order; only then do they
 * add isolates or call ICU. Isolates belong to logical text and are dropped by the reordering, so
 * they have to be added before it.
 */
#include "control/app/text.h"

#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>
#include <unicode/unistr.h>

#include <vector>

#include "core/base/utf8.h"

namespace tv {

namespace {

// One code point decoded from the front of `s`, with its length in bytes;
// length 0 when the bytes there are not valid UTF-8.
struct Decoded {
  char32_t c = 0;
  std::size_t length = 0;
};

Decoded decode_front(std::string_view s) {
  if (s.empty()) return {};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t n = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) { n = 2; c = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { n = 3; c = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { n = 4; c = b0 & 0x07; min = 0x10000; }
  else return {};
  // A sequence cut short by the end of the text counts as invalid; past this check the loop can
  // index up to n - 1.
  if (s.size() < n) return {};
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {};
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are refused: the bytes C0 80 give c = 0,
  // below the 0x80 that a two-byte form must reach.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, n};
}

// The last code point of `s`, decoded backwards.
Decoded decode_back(std::string_view s) {
  for (std::size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    const auto b = static_cast<unsigned char>(s[s.size() - n]);
    // The first byte from the end that is not a continuation byte must start a sequence reaching
    // exactly to the end. With "a" and a stray 80, "a" is found at n = 2 but has length 1, so the
    // result is invalid and trimming stops there.
    if ((b & 0xC0) != 0x80) {
      Decoded d = decode_front(s.substr(s.size() - n));
      return d.length == n ? d : Decoded{};
    }
  }
  return {};
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Gives a view into the caller's bytes, which must outlive it.
std::string_view trim_white_space_end(std::string_view text) {
  while (!text.empty()) {
    Decoded d = decode_back(text);
    if (d.length == 0 || !is_unicode_white_space(d.c)) break;
    text.remove_suffix(d.length);
  }
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    Decoded d = decode_front(text);
    if (d.length == 0 || !is_unicode_white_space(d.c)) break;
    text.remove_prefix(d.length);
  }
  return trim_white_space_end(text);
}

std::string remove_white_space(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    Decoded d = decode_front(text);
    // A byte that does not decode is copied and stepped over alone, so decoding resumes at the
    // next byte and the loop still advances.
    if (d.length == 0) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    if (!is_unicode_white_space(d.c)) out.append(text.substr(0, d.length));
    text.remove_prefix(d.length);
  }
  return out;
}

std::u32string utf8_code_points(std::string_view text) {
  std::u32string out;
  while (!text.empty()) {
    Decoded d = decode_front(text);
    if (d.length == 0) {
      // One mark for each byte, not for each sequence: E2 82 without its third byte gives two.
      out += U'\uFFFD';
      text.remove_prefix(1);
    } else {
      out += d.c;
      text.remove_prefix(d.length);
    }
  }
  return out;
}

std::string to_lower_unicode(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the user's language; under Turkish rules "I"
  // would become a dotless i.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

namespace {

bool is_right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

}  // namespace

bool has_right_to_left(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (is_right_to_left(next_utf8(text, pos))) return true;
  }
  return false;
}

std::string isolate_direction(std::string_view text) {
  if (!has_right_to_left(text)) return std::string(text);
  // First strong isolate … pop directional isolate; the reordering drops them.
  return "\u2068" + std::string(text) + "\u2069";
}

std::vector<std::string_view> note_lines(std::string_view note) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < note.size(); ++i) {
    if (note[i] != '\n' && note[i] != '\r') continue;
    lines.push_back(note.substr(start, i - start));
    // "\r\n" is one break: in "a\r\nb" the line "a" ends at 1, i skips to 2 and the next line
    // starts at 3.
    if (note[i] == '\r' && i + 1 < note.size() && note[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // What follows the last break is a line even when empty, so an empty note gives one line and
  // "a\n" gives two; callers can count on at least one.
  lines.push_back(note.substr(start));
  return lines;
}

std::string note_on_one_line(std::string_view note) {
  const std::vector<std::string_view> lines = note_lines(note);
  if (lines.size() == 1) return std::string(note);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += " \u21B5 ";
    out += isolate_direction(lines[i]);
  }
  return out;
}

std::string visual_order(std::string_view text) {
  if (!has_right_to_left(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString logical = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  // Joining forms first: they depend on the logical neighbours.
  std::vector<UChar> shaped(static_cast<std::size_t>(logical.length()) * 2 + 8);
  const std::int32_t shaped_length =
      u_shapeArabic(logical.getBuffer(), logical.length(), shaped.data(),
                    static_cast<std::int32_t>(shaped.size()),
                    U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL,
                    &status);
  if (U_FAILURE(status)) return std::string(text);
  UBiDi* bidi = ubidi_open();
  // The paragraph takes its direction from its first strong character, and left to right when it
  // has none.
  ubidi_setPara(bidi, shaped.data(), shaped_length, UBIDI_DEFAULT_LTR, nullptr, &status);
  std::vector<UChar> visual(static_cast<std::size_t>(shaped_length) + 8);
  // Mirroring turns brackets round inside right-to-left runs; removing the controls drops the
  // marks isolate_direction added.
  const std::int32_t visual_length = ubidi_writeReordered(
      bidi, visual.data(), static_cast<std::int32_t>(visual.size()),
      UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
  ubidi_close(bidi);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  icu::UnicodeString(visual.data(), visual_length).toUTF8String(out);
  return out;
}

std::string pair_title(std::string_view first, std::string_view second) {
  const std::string right = std::string(first) + "\u2192" + std::string(second);
  if (!has_right_to_left(right)) return right;
  // Neither arrow is mirrored and both are neutral: the reordering places
  // the letters the same way whichever is between them.
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString a = icu::UnicodeString::fromUTF8(
      icu::StringPiece(first.data(), static_cast<std::int32_t>(first.size())));
  const icu::UnicodeString line = icu::UnicodeString::fromUTF8(
      icu::StringPiece(right.data(), static_cast<std::int32_t>(right.size())));
  // With either side empty there are no two positions to compare. Lengths here are in UTF-16
  // units, and the 1 is the arrow.
  if (a.isEmpty() || line.length() <= a.length() + 1) return right;
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, line.getBuffer(), line.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
  // Compares where the first unit of each side is drawn. For two Hebrew letters the logical places
  // 0, 1, 2 are drawn at 2, 1, 0, so from = 2 and to = 0 and the arrow is turned.
  const std::int32_t from = ubidi_getVisualIndex(bidi, 0, &status);
  const std::int32_t to = ubidi_getVisualIndex(bidi, a.length() + 1, &status);
  ubidi_close(bidi);
  if (U_FAILURE(status) || from < to) return right;
  return std::string(first) + "\u2190" + std::string(second);
}

std::string shown_pair_name(std::string_view name) {
  constexpr std::string_view kArrow = "\u2192";
  std::size_t pos = 0;
  if (name.empty()) return std::string(name);
  next_utf8(name, pos);
  const std::size_t first_end = pos;
  // The name must be exactly one character, the arrow and one character: "A→B" has its arrow at
  // bytes 1 to 3 and ends at 5. A longer name that merely contains an arrow fails here or at the
  // final length check.
  if (name.substr(pos, kArrow.size()) != kArrow) return std::string(name);
  pos += kArrow.size();
  const std::size_t second_start = pos;
  if (pos >= name.size()) return std::string(name);
  next_utf8(name, pos);
  if (pos != name.size()) return std::string(name);
  return pair_title(name.substr(0, first_end), name.substr(second_start));
}

}  // namespace tv
