#pragma once
// One glyph of a UFO layer as its .glif file gives it (formats 1 and 2).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/model/layer.h"
#include "core/model/outline_path.h"
#include "core/ufo/plist.h"

namespace tv {

// A point without a type is an off-curve point.
enum class UfoPointType : std::uint8_t { Move, Line, OffCurve, Curve, QCurve };

struct UfoPoint {
  double x = 0.0;
  double y = 0.0;
  UfoPointType type = UfoPointType::OffCurve;
  bool smooth = false;
  std::optional<std::string> name;

  bool operator==(const UfoPoint&) const = default;
};

// Open when its first point is a "move", closed otherwise.
struct UfoContour {
  std::vector<UfoPoint> points;

  bool operator==(const UfoContour&) const = default;
};

// `xform` in the order xScale, xyScale, yxScale, yScale, xOffset, yOffset.
struct UfoComponent {
  std::string base;
  Xform xform = identity_xform;

  bool operator==(const UfoComponent&) const = default;
};

struct UfoAnchor {
  std::optional<std::string> name;
  double x = 0.0;
  double y = 0.0;

  bool operator==(const UfoAnchor&) const = default;
};

// What the model takes from a glyph; heights, guidelines, images and
// identifiers are not kept.
struct UfoGlyph {
  std::string name;
  double width = 0.0;
  std::vector<std::uint32_t> unicodes;
  std::string note;
  std::vector<UfoContour> contours;
  std::vector<UfoComponent> components;
  std::vector<UfoAnchor> anchors;
  ufo::PlistDict lib;

  bool operator==(const UfoGlyph&) const = default;
};

// Reads a .glif document. Every number must be finite; a fault names its
// line and column. In format 1, a contour of one named "move" point is the
// old way of writing an anchor and becomes one.
Result<UfoGlyph> parse_glif(std::string_view text);

// parse_glif of a file; every failure starts with the file's path.
Result<UfoGlyph> read_glif_file(const std::filesystem::path& path);

// The same for the file `name` of the open folder `dir_fd`, whose path
// `dir` is only for the messages.
Result<UfoGlyph> read_glif_file_at(int dir_fd, const std::filesystem::path& dir,
                                   const std::string& name);

// The outline of one contour: quadratic runs get their implied on-curve
// points halfway between consecutive off-curve points (a contour of
// off-curve points only is such a run, closed), and a "curve" with
// more than two off-curve points uses the first and the last, as model
// contours do. Fails on point sequences the format does not allow.
Result<OutlinePath> ufo_contour_path(const UfoContour& contour);

}  // namespace tv
