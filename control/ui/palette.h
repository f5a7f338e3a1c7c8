#pragma once
// The colours of a theme: 21 entries that every panel, widget and the
// canvas paint with, numbered as the rest of the interface names them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tv {

// 8-bit RGBA with the alpha premultiplied into the colour channels.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

enum PaletteEntry : std::size_t {
  kBarBg = 0,
  kCanvasBg = 1,
  kPanelBg = 2,
  kControlBg = 3,
  kSelectedBg = 4,
  kFieldBg = 5,
  kSeparator = 6,
  kBorder = 7,
  kBorderStrong = 8,
  kBorderHover = 9,
  kTextStrong = 10,
  kText = 11,
  kTextMuted = 12,
  kTextFaint = 13,
  kAccent = 14,
  kAccentWash = 15,
  kOnAccent = 16,
  kControlHoverBg = 17,
  kAccentSoft = 18,
  kError = 19,
  kFix = 20,
};
inline constexpr std::size_t kPaletteSize = 21;

struct Palette {
  std::array<Rgba, kPaletteSize> colors;
  const Rgba& operator[](std::size_t n) const { return colors[n]; }
  bool operator==(const Palette&) const = default;
};

// The palette of the light (true) or the dark theme.
Palette theme_palette(bool light);

// An opaque colour from its hexadecimal form 0xRRGGBB.
constexpr Rgba rgb(std::uint32_t hex) {
  return Rgba{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
              static_cast<std::uint8_t>(hex), 255};
}
// A straight-alpha colour stored premultiplied, halves rounded up.
Rgba premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// The straight-alpha form the toolkit draws with, packed as its 32-bit
// colour (red in the low byte).
std::uint32_t straight_u32(Rgba c);

}  // namespace tv
