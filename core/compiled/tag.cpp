/*
 * Converts between 32-bit tags, whose first character is the top byte, and text.
 */
#include "core/compiled/tag.h"

namespace tv {

std::string tag_text(std::uint32_t tag) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Goes from the top byte down and keeps padding spaces: 0x6C616F20 gives "lao " and 0x6B650001
  // gives "ke{0x00}{0x01}".
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto b = static_cast<std::uint8_t>(tag >> shift);
    if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
    } else {
      out += "{0x";
      out += hex[b >> 4];
      out += hex[b & 0xF];
      out += '}';
    }
  }
  return out;
}

std::optional<std::uint32_t> tag_from_text(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::uint32_t tag = 0;
  bool after_space = false;
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint8_t b = ' ';
    if (i < text.size()) {
      b = static_cast<std::uint8_t>(text[i]);
      const std::uint8_t lowest = i == 0 ? 0x21 : 0x20;
      if (b < lowest || b > 0x7E) return std::nullopt;
      // "a b" is refused here, while "a  " passes and equals "a".
      if (after_space && b != ' ') return std::nullopt;
      after_space = b == ' ';
    }
    tag = (tag << 8) | b;
  }
  return tag;
}

}  // namespace tv
