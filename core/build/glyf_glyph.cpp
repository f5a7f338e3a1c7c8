/*
 * Turns quadratic contours into the bytes of one TrueType glyph entry. compile_simple_glyph first
 * rounds and checks every point, then writes the header, the box and the contour ends, and last
 * packs the points as differences from the one before. Flags, x bytes and y bytes grow in separate
 * buffers because the format stores them one after the other. Whatever does not fit gives no
 * outline at all, and the name is left empty.
 */
#include "core/build/glyf_glyph.h"

#include <algorithm>
#include <cmath>

namespace tv {
namespace {

constexpr std::uint8_t on_curve_flag = 0x01;
constexpr std::uint8_t x_short = 0x02;
constexpr std::uint8_t y_short = 0x04;
constexpr std::uint8_t repeat_flag = 0x08;
constexpr std::uint8_t x_same = 0x10;  // or positive, with x_short
constexpr std::uint8_t y_same = 0x20;

// False for NaN too, so such a coordinate is refused before it is cast to an integer.
bool fits_int16(double v) { return v >= -32768.0 && v <= 32767.0; }

// High byte first, negatives in two's complement: -300 is written FE D4.
void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
}

// One coordinate's delta: its flag bits and bytes.
void pack_delta(int d, std::uint8_t shorter, std::uint8_t same, std::uint8_t& flag,
                std::vector<std::uint8_t>& bytes) {
  // With x flags, 0 sets 0x10 and writes no byte, 5 sets 0x12 and writes 05, -5 sets 0x02 and
  // writes 05, and 300 sets neither bit and writes 01 2C.
  if (d == 0) {
    flag |= same;
  } else if (d >= -255 && d <= 255) {
    flag |= shorter;
    if (d > 0) {
      flag |= same;
    } else {
      d = -d;
    }
    bytes.push_back(static_cast<std::uint8_t>(d));
  } else {
    put16(bytes, d);
  }
}

}  // namespace

std::optional<CompiledOutline> compile_simple_glyph(const std::vector<UfoContour>& contours) {
  CompiledOutline g;
  for (const UfoContour& c : contours) {
    if (c.points.empty()) return std::nullopt;
    for (const UfoPoint& p : c.points) {
      // A cubic point has no place in this format; the contours must be converted beforehand.
      if (p.type == UfoPointType::Curve) return std::nullopt;
      // Half up, as the compiler rounds.
      const double x = std::floor(p.x + 0.5);
      const double y = std::floor(p.y + 0.5);
      if (!fits_int16(x) || !fits_int16(y)) return std::nullopt;
      g.coordinates.push_back(x);
      g.coordinates.push_back(y);
      g.on_curve.push_back(p.type == UfoPointType::OffCurve ? 0 : 1);
    }
    // Counted over the whole glyph, not the contour: two contours of four points end at 3 and 7.
    // The check above for empty contours keeps this from wrapping below zero.
    const std::size_t last = g.on_curve.size() - 1;
    if (last > 32767) return std::nullopt;
    g.end_points.push_back(static_cast<std::uint16_t>(last));
  }
  if (g.end_points.empty() || g.end_points.size() > 32767) return std::nullopt;

  double x_min = g.coordinates[0], x_max = x_min, y_min = g.coordinates[1], y_max = y_min;
  for (std::size_t i = 0; i < g.coordinates.size(); i += 2) {
    x_min = std::min(x_min, g.coordinates[i]);
    x_max = std::max(x_max, g.coordinates[i]);
    y_min = std::min(y_min, g.coordinates[i + 1]);
    y_max = std::max(y_max, g.coordinates[i + 1]);
  }
  std::vector<std::uint8_t>& out = g.data;
  put16(out, static_cast<int>(g.end_points.size()));
  for (double v : {x_min, y_min, x_max, y_max}) put16(out, static_cast<int>(v));
  for (std::uint16_t e : g.end_points) put16(out, e);
  put16(out, 0);  // no instructions

  std::vector<std::uint8_t> flags, xs, ys;
  int last_flag = -1;
  int repeat = 0;
  double px = 0.0, py = 0.0;
  for (std::size_t i = 0; i < g.on_curve.size(); ++i) {
    const double dx = g.coordinates[2 * i] - px;
    const double dy = g.coordinates[2 * i + 1] - py;
    px = g.coordinates[2 * i];
    py = g.coordinates[2 * i + 1];
    // Two coordinates that fit can still lie too far apart: from -20000 to 20000 is 40000.
    if (!fits_int16(dx) || !fits_int16(dy)) return std::nullopt;
    std::uint8_t flag = g.on_curve[i] ? on_curve_flag : 0;
    pack_delta(static_cast<int>(dx), x_short, x_same, flag, xs);
    pack_delta(static_cast<int>(dy), y_short, y_same, flag, ys);
    // Two equal flags are written out twice; from the third on, the pair becomes the flag with its
    // repeat bit and a count of extra points, so three equal flags give a count of 2. The count is
    // one byte, so a new run starts after 256 points.
    if (flag == last_flag && repeat != 255) {
      ++repeat;
      if (repeat == 1) {
        flags.push_back(flag);
      } else {
        flags[flags.size() - 2] = flag | repeat_flag;
        flags.back() = static_cast<std::uint8_t>(repeat);
      }
    } else {
      repeat = 0;
      flags.push_back(flag);
    }
    // Kept without the repeat bit, so that the next point's plain flag can match it.
    last_flag = flag;
  }
  out.insert(out.end(), flags.begin(), flags.end());
  out.insert(out.end(), xs.begin(), xs.end());
  out.insert(out.end(), ys.begin(), ys.end());
  return g;
}

}  // namespace tv
