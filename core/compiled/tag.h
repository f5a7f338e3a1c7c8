#pragma once
// OpenType tags as text, and texts (axis and feature tags given by the user)
// as tags. The rule is ours: the shaper's own helper pads and truncates.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// Byte by byte; a byte outside 0x20..0x7E is written "{0xHH}".
std::string tag_text(std::uint32_t tag);

// 1 to 4 bytes, the first printable and not a space, the others printable,
// nothing but spaces after a space; padded with spaces to four bytes.
std::optional<std::uint32_t> tag_from_text(std::string_view text);

constexpr std::uint32_t make_tag(char a, char b, char c, char d) {
  return (std::uint32_t{static_cast<std::uint8_t>(a)} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(b)} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(c)} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(d)};
}

}  // namespace tv
