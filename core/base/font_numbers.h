#pragma once
// Numbers as font tables hold them: big-endian words, values rounded as the
// font compiler rounds them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tv {

// Appends the low 16 or all 32 bits of v, most significant byte first (a
// negative value as its two's complement).
inline void append_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

inline void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  append_u16(out, v >> 16);
  append_u16(out, v);
}

// The same written over the bytes at `at`, which must exist.
inline void write_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v >> 8);
  out[at + 1] = static_cast<std::uint8_t>(v);
}

inline void write_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  write_u16(out, at, v >> 16);
  write_u16(out, at + 2, v);
}

// Half up, as the compiler rounds coordinates.
inline double ot_round(double v) { return std::floor(v + 0.5); }

// A value of [-2, 2) as a 2.14 fixed-point number, rounded half up (the
// product is exact, so no fused multiply-add changes it).
inline std::int16_t f2dot14(double v) { return static_cast<std::int16_t>(std::floor(v * 16384.0 + 0.5)); }

}  // namespace tv
