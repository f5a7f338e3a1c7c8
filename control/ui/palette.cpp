/*
 * Holds the dark and light colour tables and converts colours between straight and premultiplied
 * alpha in integer arithmetic. Every table entry is opaque except the accent wash, which goes
 * through premultiplied; straight_u32 undoes that step for the toolkit. The entries are
 * positional, so their order must follow PaletteEntry.
 */
#include "control/ui/palette.h"

namespace tv {

namespace {

// Doubling the fraction keeps the half of 255 a whole number: 163 at alpha 40 gives (13040 + 255)
// / 510 = 26.
std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((channel * alpha * 2 + 255) / 510);
}

// Back to straight alpha, to the nearest value.
std::uint8_t unpremultiply(std::uint8_t channel, std::uint8_t alpha) {
  if (alpha == 0) return 0;
  // A channel above its alpha would pass 255, hence the clamp below. Low alphas lose precision: 26
  // at alpha 40 comes back as 166, not 163.
  const unsigned v = (channel * 255u * 2 + alpha) / (2u * alpha);
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

Rgba premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return Rgba{premultiply(r, a), premultiply(g, a), premultiply(b, a), a};
}

std::uint32_t straight_u32(Rgba c) {
  const std::uint32_t r = c.a == 255 ? c.r : unpremultiply(c.r, c.a);
  const std::uint32_t g = c.a == 255 ? c.g : unpremultiply(c.g, c.a);
  const std::uint32_t b = c.a == 255 ? c.b : unpremultiply(c.b, c.a);
  return r | (g << 8) | (b << 16) | (std::uint32_t{c.a} << 24);
}

Palette theme_palette(bool light) {
  if (light) {
    return Palette{{rgb(0xe4e4e4), rgb(0xf4f4f4), rgb(0xececec), rgb(0xe0e0e0), rgb(0xd3ecdb),
                    rgb(0xffffff), rgb(0xdcdcdc), rgb(0xc8c8c8), rgb(0xb8b8b8), rgb(0x9c9c9c),
                    rgb(0x111111), rgb(0x303030), rgb(0x6e6e6e), rgb(0x7a7a7a), rgb(0x15a34a),
                    premultiplied(21, 163, 74, 40), rgb(0xffffff), rgb(0xdcdcdc), rgb(0x2f8f52),
                    rgb(0xd03a3a), rgb(0xb47a12)}};
  }
  return Palette{{rgb(0x1f1f1f), rgb(0x2b2b2b), rgb(0x262626), rgb(0x2d2d2d), rgb(0x2f3d33),
                  rgb(0x1a1a1a), rgb(0x333333), rgb(0x3c3c3c), rgb(0x4a4a4a), rgb(0x5a5a5a),
                  rgb(0xe8e8e8), rgb(0xd6d6d6), rgb(0x8f8f8f), rgb(0x7a7a7a), rgb(0x4ade80),
                  premultiplied(74, 222, 128, 44), rgb(0x0b120d), rgb(0x3a3a3a), rgb(0x5db075),
                  rgb(0xf06b6b), rgb(0xe0a33a)}};
}

}  // namespace tv
