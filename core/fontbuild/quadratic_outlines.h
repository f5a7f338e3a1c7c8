#pragma once
// The compiler's cubic-to-quadratic step for a static font, done before the
// hand-over on worker threads: each glyph whose outline the compiler would
// convert on its own gets the contours the compiler would make of it (its
// curves as quadratic splines, its direction reversed), and the compiler is
// told to leave those glyphs as they are.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/fontbuild/ufo_export.h"
#include "core/geom/cu2qu.h"
#include "core/ufo/glif.h"

namespace tv {

// One closed contour as the compiler's static conversion leaves it: every
// curve a quadratic spline within `max_error`, the direction reversed, the
// first on-curve point first. None for what it treats otherwise: an open
// contour, one without on-curve point, a curve of other than two controls,
// quadratic input, a curve no spline fits.
std::optional<UfoContour> quadratic_contour(const UfoContour& contour, double max_error);

// The spline that stands for one cubic curve (start, controls, end), or none.
using SplineOfCurve = std::function<std::optional<std::vector<Point>>(const CubicCurve&)>;

// The same with each curve's spline given by `spline_of`, called for the
// curves in the order they follow from the first on-curve point: the
// masters of a variable font share one number of pieces per curve.
std::optional<UfoContour> quadratic_contour(const UfoContour& contour, const SplineOfCurve& spline_of);

// The cubic curves of the contour in the order quadratic_contour meets them
// (from the first on-curve point); none when quadratic_contour would refuse
// it whatever the splines.
std::optional<std::vector<CubicCurve>> contour_curves(const UfoContour& contour);

// The glyphs the UFO's lib leaves out of the export.
std::unordered_set<std::string> skipped_glyphs(const UfoFont& ufo);

// The compiler's largest distance between a cubic and its spline in the
// UFO's units.
double quadratic_max_error(const UfoFont& ufo);

// Whether the compiler changes the UFO's outlines before it converts them:
// filters named in its lib, or colour layers it copies into the default
// layer (they need palettes) and finds by comparing the outlines. Its own
// conversion must then be left to it, in either kind of family.
bool outlines_change_before_conversion(const UfoFont& ufo);

// The glyphs whose outlines the filters of the UFO's lib read to make other
// glyphs' (or to place their anchors), all the way down, in `layer`: read
// before the compiler's conversion, as drawn, or after it, converted. The
// filters that change contours are not looked at
// (outlines_change_before_conversion).
struct FilterReads {
  std::unordered_set<std::string> before;
  std::unordered_set<std::string> after;
};
FilterReads outlines_read_by_filters(const UfoFont& ufo, const UfoLayer& layer);

// A filter's name in a lib as the compiler reads it: spaces dropped, the
// first letter lower-case ("Propagate Anchors" is propagateAnchors).
std::string compiler_filter_spelling(std::string_view name);

// Adds to `below` the glyphs named and all that their components draw in,
// all the way down the layer.
void add_glyphs_below(const UfoLayer& layer, std::vector<std::string> names, std::unordered_set<std::string>& below);

// Converts, in the default layer of a static family's UFO, every exported
// glyph without components whose outline no component of an exported glyph
// is made from (the compiler draws those itself, then converts), and lists
// them in the family's `quadratic_glyphs`. A family with a designspace is left
// alone.
void convert_static_outlines(ExportedFamily& family);

// Compiles the glyphs convert_static_outlines converted into their glyf
// entries (compile_simple_glyph), moves them to `compiled_outlines` and
// leaves those glyphs without contours, for the compiler to take the entries
// instead of drawing them. A glyph that does not compile keeps its contours,
// and so does one the compiler draws into a composite it cannot keep as one.
// The glyphs other glyphs are made from are compiled from their converted
// contours too, their cubic ones kept for the compiler to draw from. Then
// the exported glyphs made of components only whose bases are all compiled
// (or empty) go to `compiled_composites`.
void compile_static_glyphs(ExportedFamily& family);

// The two one after the other, what both read of the source found once.
void convert_and_compile_static_outlines(ExportedFamily& family);

// Compiles, in the UFO's default layer, the glyphs made of components only
// (none of them left out by `skipped`) whose bases are all in its
// `compiled_outlines` or compiled so, or empty, into its
// `compiled_composites`: the compiler takes an entry while the glyph still
// has the components it was compiled from.
void compile_composites(ExportedUfo& source, const std::unordered_set<std::string>& skipped);

}  // namespace tv
