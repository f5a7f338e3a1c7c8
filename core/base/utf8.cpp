/*
 * Checks, repairs, decodes and encodes UTF-8. utf8_sequence judges the bytes at the front of a
 * text; the validator, the repairer and the decoder all advance by the length it gives, which is
 * at least 1 even on a fault, so their loops end. append_utf8 goes the other way and checks
 * nothing.
 */
#include "core/base/utf8.h"

namespace tv {

Utf8Sequence utf8_sequence(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t c = b(0);
  if (c < 0x80) return {1, true};
  // The second byte's range is narrower after some leads: that is what rules
  // out overlong forms, surrogates and values above U+10FFFF.
  std::size_t n = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, lo = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) n = 3, hi = 0x9F;
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) n = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) n = 4, hi = 0x8F;
  else return {1, false};
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return {i, false};
    const std::uint8_t l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    // The offending byte is not counted, so it is read again as a possible lead: E2 82 41 gives
    // length 2, and lossy_utf8 then writes one U+FFFD followed by "A".
    if (b(i) < l || b(i) > h) return {i, false};
  }
  return {n, true};
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Sequence q = utf8_sequence(text);
    if (!q.ok) return false;
    text.remove_prefix(q.length);
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Sequence q = utf8_sequence(bytes);
    if (q.ok) out.append(bytes.substr(0, q.length));
    else out += "\xEF\xBF\xBD";
    bytes.remove_prefix(q.length);
  }
  return out;
}

// The branch fixes the byte count, and each later byte carries six bits: 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::uint32_t next_utf8(std::string_view text, std::size_t& pos) {
  const Utf8Sequence q = utf8_sequence(text.substr(pos));
  if (!q.ok) {
    pos += q.length;
    return 0xFFFD;
  }
  // Goes through uint8_t first, since a signed char would spread its sign bit over the code point.
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[pos + i])); };
  std::uint32_t cp = 0;
  switch (q.length) {
    case 1: cp = b(0); break;
    // The masks strip the length and continuation marks: C3 A9 gives (3 << 6) | 0x29, which is
    // 0xE9.
    case 2: cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
    case 3: cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); break;
    default:
      cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
  pos += q.length;
  return cp;
}

}  // namespace tv
