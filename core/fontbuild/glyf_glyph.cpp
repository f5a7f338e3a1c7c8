/*
 * Builds the binary entries of the TrueType glyf table, from contours in one function and from
 * components in the other. Both give nullopt as soon as they meet input they do not write, so a
 * caller gets a whole entry or none. The simple route rounds the points first, then takes the box
 * and the packed deltas from the rounded values. The composite route asks base_of for each base,
 * writes one record per component and gathers the moved base points, from which the box comes
 * last.
 */
#include "core/fontbuild/glyf_glyph.h"

#include <algorithm>
#include <cmath>

#include "core/base/font_numbers.h"
#include "core/geom/box.h"

namespace tv {
namespace {

constexpr std::uint8_t on_curve_flag = 0x01;
constexpr std::uint8_t x_short = 0x02;
constexpr std::uint8_t y_short = 0x04;
constexpr std::uint8_t repeat_flag = 0x08;
constexpr std::uint8_t x_same = 0x10;  // or positive, with x_short
constexpr std::uint8_t y_same = 0x20;

// NaN fails both comparisons and so does not fit; callers test with this before casting to int.
bool fits_int16(double v) { return v >= -32768.0 && v <= 32767.0; }

// The box of the points x, y, x, y, … (one at least).
Box points_box(const std::vector<double>& xy) {
  Box b = point_box({xy[0], xy[1]});
  for (std::size_t i = 2; i + 1 < xy.size(); i += 2) b = include(b, {xy[i], xy[i + 1]});
  return b;
}

// One coordinate's delta: its flag bits and bytes.
void pack_delta(int d, std::uint8_t shorter, std::uint8_t same, std::uint8_t& flag,
                std::vector<std::uint8_t>& bytes) {
  // A zero delta sets only the "same" bit and writes no byte. 5 sets both bits and writes 5, -5
  // sets only the short bit and writes 5, and 300 leaves both clear and writes a signed word.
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
    append_u16(bytes, d);
  }
}

}  // namespace

std::optional<CompiledOutline> compile_simple_glyph(const std::vector<UfoContour>& contours) {
  CompiledOutline g;
  for (const UfoContour& c : contours) {
    if (c.points.empty()) return std::nullopt;
    for (const UfoPoint& p : c.points) {
      if (p.type == UfoPointType::Curve) return std::nullopt;
      // Rounding comes before the deltas are taken, so rounding errors do not add up along the
      // contour.
      const double x = ot_round(p.x);
      const double y = ot_round(p.y);
      if (!fits_int16(x) || !fits_int16(y)) return std::nullopt;
      g.coordinates.push_back(x);
      g.coordinates.push_back(y);
      g.on_curve.push_back(p.type == UfoPointType::OffCurve ? 0 : 1);
    }
    const std::size_t last = g.on_curve.size() - 1;
    // Checked before the index is narrowed to 16 bits below.
    if (last > 32767) return std::nullopt;
    g.end_points.push_back(static_cast<std::uint16_t>(last));
  }
  if (g.end_points.empty() || g.end_points.size() > 32767) return std::nullopt;

  const Box box = points_box(g.coordinates);
  std::vector<std::uint8_t>& out = g.data;
  append_u16(out, static_cast<int>(g.end_points.size()));
  for (double v : {box.x0, box.y0, box.x1, box.y1}) append_u16(out, static_cast<int>(v));
  for (std::uint16_t e : g.end_points) append_u16(out, e);
  append_u16(out, 0);  // no instructions

  std::vector<std::uint8_t> flags, xs, ys;
  // No flag byte equals -1, so the first point always starts a new run.
  int last_flag = -1;
  int repeat = 0;
  double px = 0.0, py = 0.0;
  for (std::size_t i = 0; i < g.on_curve.size(); ++i) {
    const double dx = g.coordinates[2 * i] - px;
    const double dy = g.coordinates[2 * i + 1] - py;
    px = g.coordinates[2 * i];
    py = g.coordinates[2 * i + 1];
    // Two coordinates that fit can still lie too far apart: from -20000 to 20000 the delta is
    // 40000.
    if (!fits_int16(dx) || !fits_int16(dy)) return std::nullopt;
    std::uint8_t flag = g.on_curve[i] ? on_curve_flag : 0;
    pack_delta(static_cast<int>(dx), x_short, x_same, flag, xs);
    pack_delta(static_cast<int>(dy), y_short, y_same, flag, ys);
    // Three equal flags f go in as f, then f f, then f with the repeat bit and the count 2. A pair
    // stays as two plain bytes, since a count would save nothing. The count is one byte, so after
    // 255 repeats a new run begins.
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
    last_flag = flag;
  }
  out.insert(out.end(), flags.begin(), flags.end());
  out.insert(out.end(), xs.begin(), xs.end());
  out.insert(out.end(), ys.begin(), ys.end());
  return g;
}

namespace {

constexpr std::uint16_t words_flag = 0x0001;
constexpr std::uint16_t xy_values_flag = 0x0002;
constexpr std::uint16_t round_to_grid_flag = 0x0004;
constexpr std::uint16_t scale_flag = 0x0008;
constexpr std::uint16_t more_flag = 0x0020;
constexpr std::uint16_t x_and_y_scale_flag = 0x0040;
constexpr std::uint16_t two_by_two_flag = 0x0080;
constexpr std::uint16_t use_my_metrics_flag = 0x0200;
constexpr double max_f2dot14 = 32767.0 / 16384.0;

}  // namespace

bool past_entry_scale(const UfoGlyph& glyph) {
  for (const UfoComponent& c : glyph.components) {
    for (std::size_t i = 0; i < 4; ++i) {
      // Exactly 2.0 passes here and is lowered to max_f2dot14 later. NaN passes too, which is why
      // compile_composite_glyph tests for it separately.
      if (c.xform[i] > 2.0 || c.xform[i] < -2.0) return true;
    }
  }
  return false;
}

std::optional<CompiledComposite> compile_composite_glyph(const UfoGlyph& glyph, const BaseLookup& base_of) {
  if (glyph.components.empty() || !glyph.contours.empty() || past_entry_scale(glyph)) return std::nullopt;
  for (const UfoComponent& c : glyph.components) {
    // A part that is not a number the compiler refuses.
    for (std::size_t i = 0; i < 4; ++i) {
      if (std::isnan(c.xform[i])) return std::nullopt;
    }
  }
  CompiledComposite g;
  g.name = glyph.name;
  const double width = ot_round(glyph.width);
  bool metrics_taken = false;
  std::vector<std::uint8_t>& out = g.data;
  // Five 16-bit values: the contour count and the box, which is known only after the last
  // component.
  out.resize(10);  // the header, filled at the end
  for (std::size_t k = 0; k < glyph.components.size(); ++k) {
    const UfoComponent& c = glyph.components[k];
    std::optional<BaseGlyph> base = base_of(c.base);
    if (!base || !base->coordinates) return std::nullopt;
    g.points += base->points;
    g.contours += base->contours;
    // Points and contours add up over the components, while depth follows the deepest base.
    g.depth = std::max(g.depth, base->depth + 1);
    CompiledComponent cc;
    cc.base = c.base;
    const double x = ot_round(c.xform[4]);
    const double y = ot_round(c.xform[5]);
    if (!fits_int16(x) || !fits_int16(y)) return std::nullopt;
    cc.x = static_cast<int>(x);
    cc.y = static_cast<int>(y);
    // Rounded to steps of 1/16384 before transformed() looks at it, so 1.00001 counts as exactly
    // 1. The box below is worked out with these same values.
    for (std::size_t i = 0; i < 4; ++i) cc.transform[i] = ot_round(c.xform[i] * 16384.0) / 16384.0;
    const bool transformed = cc.transformed();
    if (transformed) {
      for (double& v : cc.transform) {
        if (v > max_f2dot14 && v <= 2.0) v = max_f2dot14;
      }
    }
    std::uint16_t flags = round_to_grid_flag | xy_values_flag;
    if (k + 1 < glyph.components.size()) flags |= more_flag;
    // At most one component gets this flag, the first that qualifies; its y offset does not
    // matter.
    if (!metrics_taken && !transformed && cc.x == 0 && ot_round(base->width) == width) {
      flags |= use_my_metrics_flag;
      metrics_taken = true;
    }
    std::vector<std::uint8_t> args;
    // One offset outside the signed byte range makes both words.
    if (cc.x >= -128 && cc.x <= 127 && cc.y >= -128 && cc.y <= 127) {
      args.push_back(static_cast<std::uint8_t>(cc.x & 0xff));
      args.push_back(static_cast<std::uint8_t>(cc.y & 0xff));
    } else {
      flags |= words_flag;
      append_u16(args, cc.x);
      append_u16(args, cc.y);
    }
    if (transformed) {
      int t[4];
      for (std::size_t i = 0; i < 4; ++i) t[i] = f2dot14(cc.transform[i]);
      // The shortest form that loses nothing is chosen, comparing the values as written: 0.5 on
      // both axes with no cross terms takes a single value.
      if (t[1] != 0 || t[2] != 0) {
        flags |= two_by_two_flag;
        for (int v : t) append_u16(args, v);
      } else if (t[0] != t[3]) {
        flags |= x_and_y_scale_flag;
        append_u16(args, t[0]);
        append_u16(args, t[3]);
      } else {
        flags |= scale_flag;
        append_u16(args, t[0]);
      }
    }
    cc.flags = flags;
    append_u16(out, flags);
    // The offset of the glyph id's placeholder within data, 12 for the first component. Bytes
    // inserted before it later would make it wrong.
    cc.id_at = out.size();
    append_u16(out, 0);
    out.insert(out.end(), args.begin(), args.end());

    // The base's points moved as the compiler moves them for the box:
    // the 2×2 part first, then the offset.
    const std::vector<double>& points = *base->coordinates;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
      double px = points[i];
      double py = points[i + 1];
      if (transformed) {
        // Both results need the old px and py, hence the temporaries. With the part 0, 1, -1, 0
        // the point (100, 0) goes to (0, 100).
        const double tx = px * cc.transform[0] + py * cc.transform[2];
        const double ty = px * cc.transform[1] + py * cc.transform[3];
        px = tx;
        py = ty;
      }
      g.coordinates.push_back(px + cc.x);
      g.coordinates.push_back(py + cc.y);
    }
    g.components.push_back(std::move(cc));
  }
  // With no points in any base, points_box must not be called and the box keeps its initial
  // values.
  if (!g.coordinates.empty()) {
    const Box b = points_box(g.coordinates);
    const double box[4] = {ot_round(b.x0), ot_round(b.y0), ot_round(b.x1), ot_round(b.y1)};
    for (std::size_t i = 0; i < 4; ++i) {
      if (!fits_int16(box[i])) return std::nullopt;
      g.box[i] = static_cast<int>(box[i]);
    }
  }
  std::vector<std::uint8_t> header;
  // A contour count of -1 marks the entry as composite.
  append_u16(header, -1);
  for (int v : g.box) append_u16(header, v);
  std::copy(header.begin(), header.end(), out.begin());
  return g;
}

}  // namespace tv
