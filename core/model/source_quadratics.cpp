/*
 * Reduces a list of contours to one 64-bit number by feeding their counts, flags and node values
 * through a running hash in order, so that a later change to the drawing can be noticed by
 * comparing two numbers.
 */
#include "core/model/source_quadratics.h"

#include <bit>

namespace tv {
namespace {

// FNV-1a, 64 bits.
struct Fingerprint {
  std::uint64_t value = 1469598103934665603ull;

  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value ^= bytes[i];
      value *= 1099511628211ull;
    }
  }
  // Hashes the bit pattern, so 0.0 and -0.0 give different results though they compare equal.
  void add(double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    add(&bits, sizeof bits);
  }
  void add(std::uint64_t v) { add(&v, sizeof v); }
};

}  // namespace

std::uint64_t contours_fingerprint(const std::vector<Contour>& contours) {
  Fingerprint f;
  f.add(std::uint64_t{contours.size()});
  for (const Contour& c : contours) {
    f.add(std::uint64_t{c.nodes.size()});
    f.add(std::uint64_t{c.closed ? 1u : 0u} | (c.ink ? 2u : 0u));
    for (const Node& n : c.nodes) {
      f.add(n.x);
      f.add(n.y);
      // The flags sit above the kind's eight bits; they tell a lone w from a lone cap of the same
      // value.
      f.add(std::uint64_t{static_cast<std::uint8_t>(n.kind)} | (n.smooth ? 0x100u : 0u) | (n.star ? 0x200u : 0u) |
            (n.w ? 0x400u : 0u) | (n.cap ? 0x800u : 0u));
      if (n.w) f.add(*n.w);
      if (n.cap) f.add(*n.cap);
    }
  }
  return f.value;
}

}  // namespace tv
