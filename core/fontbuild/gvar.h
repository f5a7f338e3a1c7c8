#pragma once
// Glyph variations of a TrueType variable font: per-master coordinates
// turned into deltas, the deltas that interpolation restores left out, and
// the 'gvar' table written byte for byte as the Python compiler writes it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tv::gvar {

struct Delta {
  double x = 0;
  double y = 0;

  bool operator==(const Delta&) const = default;
};

// Which points keep an explicit delta (1) and which the interpolation of
// untouched points restores within `tolerance` units (0). `ends` are the
// last point of each contour, in order; the four points after the last
// contour are taken one by one. The choice is the smallest one the
// compiler's optimiser finds, the same one where several are as small.
std::vector<char> iup_optimize(const std::vector<Delta>& deltas, const std::vector<Delta>& coords,
                               const std::vector<int>& ends, double tolerance);

// (min, peak, max) of one axis in normalised coordinates; all zero where
// the region does not depend on the axis.
using AxisRegion = std::array<double, 3>;

// One tuple of a glyph: its region, one per font axis in the font's order,
// and its whole deltas; `used` empty when every point is stored.
struct Variation {
  std::vector<AxisRegion> region;
  std::vector<std::int32_t> x;
  std::vector<std::int32_t> y;
  std::vector<char> used;
  // The stored deltas already packed (pack_deltas of x then y); empty when
  // they are to be packed as the table is written.
  std::vector<std::uint8_t> packed;
};

// The packed point numbers of the used points ("all" is one zero byte).
std::vector<std::uint8_t> packed_points(const std::vector<char>& used);

// Delta values packed in runs of zeros, bytes and words; false when a value
// does not fit a word.
bool pack_deltas(const std::vector<std::int32_t>& values, std::vector<std::uint8_t>& out);

// The 'gvar' table of the glyphs' variations, in glyph order; nothing when
// a delta or a tuple does not fit the format.
std::optional<std::vector<std::uint8_t>> gvar_table(std::size_t axis_count,
                                                    const std::vector<std::vector<Variation>>& glyphs);

// The variation model of a set of masters: how the deltas of its regions are
// made from the masters' values.
struct Model {
  std::vector<int> reverse_mapping;  // region i is made from master reverse_mapping[i]
  // Per region, the earlier regions subtracted from it with their weights, in order.
  std::vector<std::vector<std::pair<int, double>>> delta_weights;
  std::vector<std::vector<AxisRegion>> supports;  // per region, per font axis
};

// One glyph at every master of its model: coordinates (x and y in turn,
// the four phantom points last) and its contours' ends.
struct GlyphMasters {
  int model = 0;
  bool composite = false;
  std::vector<int> ends;
  std::vector<std::vector<double>> coords;  // per master of the model
};

// The glyph's tuples: deltas rounded half to even, a region whose deltas are
// all zero left out (kept for composites), points left to interpolation
// when that makes the tuple smaller.
std::vector<Variation> glyph_variations(const Model& model, const GlyphMasters& glyph, double tolerance);

// Every glyph's tuples on worker threads, then the table; a glyph without a
// value has no variations. Nothing when the table cannot hold them.
std::optional<std::vector<std::uint8_t>> build_gvar(std::size_t axis_count, const std::vector<Model>& models,
                                                    const std::vector<std::optional<GlyphMasters>>& glyphs,
                                                    double tolerance);

}  // namespace tv::gvar
