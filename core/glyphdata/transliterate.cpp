/*
 * Spells UTF-8 text with ASCII letters and digits only. Each decoded character is either kept as
 * it is, when already ASCII alphanumeric, or lower-cased through ICU and looked up in one table of
 * lower-case letters, whose spelling is capitalised again if lower-casing changed the character.
 * Whatever the table does not hold is dropped, so the result can be empty.
 */
#include "core/glyphdata/transliterate.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace tv {
namespace {

// The ASCII spelling of the accented lower-case Latin letters that have one.
std::string_view replacement(UChar32 l) {
  // Keys are lower-case only, so callers must lower-case first. Spellings must start with a to z,
  // because the capital is computed from the first letter.
  switch (l) {
    case 0x00DF: return "ss";
    case 0x00E0: case 0x00E1: case 0x00E2: case 0x00E3: case 0x00E4: case 0x00E5:
    case 0x0101: case 0x0103: case 0x0105: return "a";
    case 0x00E6: return "ae";
    case 0x00E7: case 0x0107: case 0x010D: return "c";
    case 0x00F0: case 0x010F: case 0x0111: return "d";
    case 0x00E8: case 0x00E9: case 0x00EA: case 0x00EB:
    case 0x0113: case 0x0117: case 0x0119: case 0x011B: return "e";
    case 0x00EC: case 0x00ED: case 0x00EE: case 0x00EF:
    case 0x012B: case 0x012F: case 0x0131: return "i";
    case 0x0142: return "l";
    case 0x00F1: case 0x0144: case 0x0148: return "n";
    case 0x00F2: case 0x00F3: case 0x00F4: case 0x00F5: case 0x00F6: case 0x00F8:
    case 0x014D: case 0x0151: return "o";
    case 0x0153: return "oe";
    case 0x0159: return "r";
    case 0x015B: case 0x015F: case 0x0161: return "s";
    case 0x0165: return "t";
    case 0x00FE: return "th";
    case 0x00F9: case 0x00FA: case 0x00FB: case 0x00FC:
    case 0x016B: case 0x016F: case 0x0171: case 0x0173: return "u";
    case 0x00FD: case 0x00FF: return "y";
    case 0x017A: case 0x017C: case 0x017E: return "z";
    default: return {};
  }
}

// The first character of the full lower-case mapping (İ maps to i and a
// combining dot, so its first character is i).
UChar32 first_of_lower(UChar32 ch) {
  UChar in[2];
  int32_t n = 0;
  UBool error = false;
  U16_APPEND(in, n, 2, ch, error);
  if (error) return ch;
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len = u_strToLower(out, 8, in, n, "", &status);
  // On failure the character counts as its own lower case.
  if (U_FAILURE(status) || len <= 0) return ch;
  UChar32 l;
  int32_t i = 0;
  U16_NEXT(out, i, len, l);
  return l;
}

bool is_ascii_alnum(UChar32 c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string ascii_transliterate(std::string_view text) {
  std::string out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < n;) {
    UChar32 ch;
    U8_NEXT(s, i, n, ch);
    if (ch < 0) continue;  // a malformed byte sequence: nothing to spell
    if (is_ascii_alnum(ch)) {
      out += static_cast<char>(ch);
      continue;
    }
    const UChar32 l = first_of_lower(ch);
    const std::string_view r = replacement(l);
    // Spaces, punctuation, other scripts and separate combining marks end here: e followed by
    // U+0301 leaves just e.
    if (r.empty()) continue;
    if (ch == l) {
      out += r;
    } else {
      // Only the first letter is raised: U+00DE lower-cases to U+00FE, spelled "th", and gives
      // "Th".
      out += static_cast<char>(r[0] - 'a' + 'A');
      out += r.substr(1);
    }
  }
  return out;
}

}  // namespace tv
