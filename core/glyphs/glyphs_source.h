#pragma once
// A Glyphs source as the file gives it, both format generations brought to
// one shape: Glyphs 2 defaults filled in, its property names mapped to the
// Glyphs 3 ones, brace-layer coordinates and component transforms decoded.
// The import into the model reads only this.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/model/font.h"

namespace tv {

struct GlyphsAxis {
  std::string name;
  std::string tag;
};

struct GlyphsMaster {
  std::string id;  // the file's own identifier
  std::string name;
  std::vector<double> axis_values;  // by axis position
  // By metric name: "ascender", "cap height", "x-height", "descender",
  // "italic angle", "baseline" and any other the file names.
  std::map<std::string, double> metrics;
  // The font's number values (Glyphs 3), by the position of their names.
  std::vector<double> numbers;
};

enum class GlyphsInstanceType : std::uint8_t { Single, Variable };

struct GlyphsInstance {
  std::string name;
  bool active = true;
  GlyphsInstanceType type = GlyphsInstanceType::Single;
  std::vector<double> axis_values;
};

enum class GlyphsNodeType : std::uint8_t {
  Line,
  LineSmooth,
  OffCurve,
  Curve,
  CurveSmooth,
  QCurve,
  QCurveSmooth,
};

struct GlyphsNode {
  double x = 0.0;
  double y = 0.0;
  GlyphsNodeType type = GlyphsNodeType::Line;
};

struct GlyphsPath {
  bool closed = true;
  std::vector<GlyphsNode> nodes;
};

struct GlyphsComponent {
  std::string name;
  // [a, b, c, d, tx, ty]: (x, y) goes to (a·x + c·y + tx, b·x + d·y + ty).
  std::array<double, 6> transform{1, 0, 0, 1, 0, 0};
  // The base's anchor a mark is attached to when the designer chose one
  // ("topleft", "top_2"); empty for the mark's own attachment ("top").
  std::string anchor;
};

using GlyphsShape = std::variant<GlyphsPath, GlyphsComponent>;

struct GlyphsAnchor {
  std::string name;
  double x = 0.0;
  double y = 0.0;
};

struct GlyphsLayer {
  std::string layer_id;
  std::optional<std::string> associated_master_id;
  double width = 0.0;
  std::vector<GlyphsShape> shapes;
  std::vector<GlyphsAnchor> anchors;
  // Axis values of an intermediate ("brace") layer by axis position; empty
  // for every other layer.
  std::vector<double> coordinates;
  std::string name;
  // An alternate ("bracket") layer: its range on the first axis, from the
  // axis rules (Glyphs 3) or the name ("Bold [90]", "]90]": Glyphs 2), each
  // bound open when none; `other_axes` when rules also name later axes.
  bool bracket = false;
  std::optional<double> bracket_min;
  std::optional<double> bracket_max;
  bool other_axes = false;
};

struct GlyphsGlyph {
  std::string name;
  bool export_ = true;
  std::vector<GlyphsLayer> layers;
  std::set<std::uint32_t> code_points;
  std::optional<std::string> left_kerning_group;
  std::optional<std::string> right_kerning_group;
  // As the file states them ("Mark", "Nonspacing"), when it does.
  std::optional<std::string> category;
  std::optional<std::string> sub_category;
};

// One piece of feature code, already in feature-file syntax.
struct GlyphsFeatureSnippet {
  std::string text;
  bool disabled = false;
  // What the designer named it, for messages: a feature's tag, a class's
  // or a prefix's name.
  FeaturePiece::Kind kind = FeaturePiece::Kind::Prefix;
  std::string name;
};

// A (language, value) list, in file order.
using GlyphsLocalized = std::vector<std::pair<std::string, std::string>>;

struct GlyphsKernPair {
  std::string first;
  std::string second;
  double value = 0.0;
};

struct GlyphsSource {
  int format_version = 2;
  std::uint16_t units_per_em = 1000;
  std::int32_t version_major = 1;
  std::uint32_t version_minor = 0;
  std::vector<GlyphsAxis> axes;
  std::vector<GlyphsMaster> masters;
  std::size_t default_master = 0;  // index into `masters`
  std::vector<GlyphsGlyph> glyphs;  // names unique: a repeated glyph is dropped
  // Names, those of the "glyphOrder" parameter first, then order.plist's in
  // a package, then the rest in file order; may name glyphs that are missing.
  std::vector<std::string> glyph_order;
  std::vector<GlyphsFeatureSnippet> features;
  // Properties by their Glyphs 3 keys ("familyNames", "designers", ...).
  std::map<std::string, GlyphsLocalized> properties;
  // Custom parameters with a text or number value, as text.
  std::map<std::string, std::string> custom_parameters;
  // The names of the number values feature code uses ("$belowmarkdrop").
  std::vector<std::string> number_names;
  std::vector<GlyphsInstance> instances;
  // Left-to-right kerning by master id, pairs in file order.
  std::map<std::string, std::vector<GlyphsKernPair>> kerning;
};

// Reads a `.glyphs` file, or a `.glyphspackage` folder (fontinfo.plist,
// glyphs/*.glyph, order.plist). Errors: "IO failure: {path}", the property
// list's fault ("Invalid plist: ... at line 3 column 7", led by the member's
// path inside a package), "No upem", "Invalid upem", "Not a .glyphspackage
// directory: {path}".
Result<GlyphsSource> read_glyphs_source(const std::filesystem::path& path);

// The same for the text of one `.glyphs` file.
Result<GlyphsSource> parse_glyphs_text(std::string text);

}  // namespace tv
