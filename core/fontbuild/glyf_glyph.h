#pragma once
// TrueType glyphs compiled to its `glyf` entry as
// the compiler compiles it: points rounded half up, the box of the rounded
// points, no instructions, the coordinates packed one point at a time in
// their shortest form with repeated flags run together.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ufo/glif.h"

namespace tv {

struct CompiledOutline {
  std::string name;
  std::vector<std::uint8_t> data;        // the glyph's glyf entry, not padded
  std::vector<double> coordinates;       // x, y of every point, rounded
  std::vector<std::uint8_t> on_curve;    // 1 for an on-curve point, 0 off
  std::vector<std::uint16_t> end_points; // last point of each contour
  // The glyph's cubic contours stay in the hand-over for the compiler to
  // draw into other glyphs; it neither converts nor draws this one.
  bool keeps_contours = false;
};

// The glyph of these quadratic contours (each closed; "line" and "qcurve"
// points on the curve); none when it has no point or a number past what
// the format holds, which the compiler refuses with its own message.
std::optional<CompiledOutline> compile_simple_glyph(const std::vector<UfoContour>& contours);

// One component of a composite glyph as the compiler writes it.
struct CompiledComponent {
  std::string base;
  int x = 0;                  // the offset, rounded
  int y = 0;
  std::array<double, 4> transform{1, 0, 0, 1};  // xx, xy, yx, yy, each a multiple of 1/16384
  std::uint16_t flags = 0;    // as written, "use my metrics" included
  std::size_t id_at = 0;      // where its glyph id goes in the entry

  // A 2×2 part other than the identity.
  bool transformed() const { return transform != std::array<double, 4>{1, 0, 0, 1}; }
};

// A composite glyph compiled with its glyph ids left 0 (the compiler's
// glyph order gives them), its box and its points as the box is taken from
// them (the bases' points moved by each component, not rounded).
struct CompiledComposite {
  std::string name;
  std::vector<std::uint8_t> data;
  std::array<int, 4> box{};  // x min, y min, x max, y max
  std::vector<CompiledComponent> components;
  std::vector<double> coordinates;
  // What the compiler counts for its maximum profile: the points and
  // contours of every simple glyph below, and how many composite levels.
  int points = 0;
  int contours = 0;
  int depth = 1;
};

// What a composite needs to know of another glyph: its advance width and
// its points as the compiler takes its box from them; none when the
// program did not compile that glyph.
struct BaseGlyph {
  double width = 0.0;
  const std::vector<double>* coordinates = nullptr;
  int points = 0;    // with contours, as for CompiledComposite
  int contours = 0;
  int depth = 0;     // 0 for a glyph that is not a composite
};
using BaseLookup = std::function<std::optional<BaseGlyph>(const std::string& name)>;

// Whether one of the glyph's components has a 2×2 part past ±2, which a
// glyph entry cannot hold: the compiler then draws the glyph as contours.
// Not a number is not past (the compiler refuses it later).
bool past_entry_scale(const UfoGlyph& glyph);

// The composite entry of a glyph made of components only, as the compiler
// makes it: offsets and 2×2 parts rounded to the format's steps, "use my
// metrics" on the first component of the glyph's width that neither scales
// nor moves sideways. None when the compiler would do otherwise (a base it
// does not compile here, a part beyond ±2 that makes it draw the glyph
// instead) or refuse (an offset past what the format holds).
std::optional<CompiledComposite> compile_composite_glyph(const UfoGlyph& glyph, const BaseLookup& base_of);

}  // namespace tv
