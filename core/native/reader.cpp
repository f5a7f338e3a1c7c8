/*
 * Turns the JSON text of a native font document into a Font, from a string or from a file. A
 * record has a constexpr table pairing JSON names with members, and its read_value overload hands
 * that table to read_record; the overloads call one another for nested values, from Font
 * downwards, and a false return passes up while the Reader holds the fault. parse_font_text runs
 * this, applies the source bounds, then completes the masters and the glyph index. load_font_file
 * stands in front of it: it picks a way to read by the kind of file, and the bytes pass a UTF-8
 * check before the parse.
 */
#include "core/native/reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/model/source_bounds.h"
#include "core/base/message.h"
#include "core/native/base64.h"
#include "core/native/record_reader.h"

namespace tv::native {

// Every record's reader is declared first: the tables below refer to each
// other (a font holds a cross source that holds fonts).
bool read_value(Reader& r, Info& v);
bool read_value(Reader& r, Axis& v);
bool read_value(Reader& r, Master& v);
bool read_value(Reader& r, Instance& v);
bool read_value(Reader& r, Guide& v);
bool read_value(Reader& r, Glyph& v);
bool read_value(Reader& r, Layer& v);
bool read_value(Reader& r, Component& v);
bool read_value(Reader& r, Anchor& v);
bool read_value(Reader& r, Note& v);
bool read_value(Reader& r, LiquidStroke& v);
bool read_value(Reader& r, LiquidNode& v);
bool read_value(Reader& r, Node& v);
bool read_value(Reader& r, NodeKind& v);
bool read_value(Reader& r, Contour& v);
bool read_value(Reader& r, Brush& v);
bool read_value(Reader& r, Nib& v);
bool read_value(Reader& r, ScanImage& v);
bool read_value(Reader& r, ScanGlyph& v);
bool read_value(Reader& r, Rule& v);
bool read_value(Reader& r, Fix& v);
bool read_value(Reader& r, FixKind& v);
bool read_value(Reader& r, SpacingParams& v);
bool read_value(Reader& r, CrossSource& v);
bool read_value(Reader& r, std::shared_ptr<const CrossSource>& v);
bool read_value(Reader& r, ModuleGrid& v);
bool read_value(Reader& r, ModuleStyle& v);
bool read_value(Reader& r, LiquidStyle& v);
bool read_value(Reader& r, Poster& v);
bool read_value(Reader& r, PageGrid& v);
bool read_value(Reader& r, PosterItem& v);
bool read_value(Reader& r, TextFrame& v);
bool read_value(Reader& r, ShapeItem& v);
bool read_value(Reader& r, Align& v);
bool read_value(Reader& r, ShapeKind& v);
bool read_value(Reader& r, Font& v);

// Reads a name and casts its position in `names` to E. The array must therefore list the names in
// the order of the enumerators' values, counted from 0 without gaps; nothing here checks that, so
// a reordered enum would load wrong values without a fault. `v` is written only on success.
template <class E, std::size_t N>
bool read_enum_value(Reader& r, std::string_view what, const std::array<std::string_view, N>& names,
                     E& v) {
  std::size_t i = 0;
  if (!read_enum(r, what, names, i)) return false;
  v = static_cast<E>(i);
  return true;
}

// ---- Font-wide records -----------------------------------------------------

constexpr auto info_record = make_record<Info>("Info", {
    TV_FIELD(Info, "family", false, family),
    TV_FIELD(Info, "designer", false, designer),
    TV_FIELD(Info, "designer_url", false, designer_url),
    TV_FIELD(Info, "manufacturer", false, manufacturer),
    TV_FIELD(Info, "manufacturer_url", false, manufacturer_url),
    TV_FIELD(Info, "copyright", false, copyright),
    TV_FIELD(Info, "license", false, license),
    TV_FIELD(Info, "license_url", false, license_url),
    TV_FIELD(Info, "description", false, description),
    TV_FIELD(Info, "vendor_id", false, vendor_id),
    TV_FIELD(Info, "version_major", false, version_major),
    TV_FIELD(Info, "version_minor", false, version_minor),
    TV_FIELD(Info, "upm", false, upm),
});
bool read_value(Reader& r, Info& v) { return read_record(r, info_record, v); }

// The boolean of a field tells whether a document must give it: here only "map" may be left out.
// The JSON name is separate from the member's, which is needed for "default", a C++ keyword, held
// in default_value.
constexpr auto axis_record = make_record<Axis>("Axis", {
    TV_FIELD(Axis, "tag", true, tag),
    TV_FIELD(Axis, "name", true, name),
    TV_FIELD(Axis, "min", true, min),
    TV_FIELD(Axis, "default", true, default_value),
    TV_FIELD(Axis, "max", true, max),
    TV_FIELD(Axis, "map", false, map),
});
bool read_value(Reader& r, Axis& v) { return read_record(r, axis_record, v); }

constexpr auto master_record = make_record<Master>("Master", {
    TV_FIELD(Master, "id", false, id),
    TV_FIELD(Master, "name", false, name),
    TV_FIELD(Master, "location", false, location),
    TV_FIELD(Master, "ascender", false, ascender),
    TV_FIELD(Master, "descender", false, descender),
    TV_FIELD(Master, "x_height", false, x_height),
    TV_FIELD(Master, "cap_height", false, cap_height),
    TV_FIELD(Master, "italic_angle", false, italic_angle),
    TV_FIELD(Master, "line_gap", false, line_gap),
    TV_FIELD(Master, "kerning", false, kerning),
    TV_FIELD(Master, "guides", false, guides),
});
bool read_value(Reader& r, Master& v) { return read_record(r, master_record, v); }

constexpr auto instance_record = make_record<Instance>("Instance", {
    TV_FIELD(Instance, "name", false, name),
    TV_FIELD(Instance, "location", false, location),
});
bool read_value(Reader& r, Instance& v) { return read_record(r, instance_record, v); }

constexpr auto guide_record = make_record<Guide>("Guide", {
    TV_FIELD(Guide, "x", true, x),
    TV_FIELD(Guide, "y", true, y),
    TV_FIELD(Guide, "angle", true, angle),
    TV_FIELD(Guide, "locked", false, locked),
});
bool read_value(Reader& r, Guide& v) { return read_record(r, guide_record, v); }

// ---- Glyphs and layers -----------------------------------------------------

constexpr auto glyph_record = make_record<Glyph>("Glyph", {
    TV_FIELD(Glyph, "name", false, name),
    TV_FIELD(Glyph, "unicodes", false, unicodes),
    TV_FIELD(Glyph, "layers", false, layers),
    TV_FIELD(Glyph, "export", false, export_),
    TV_FIELD(Glyph, "mark", false, mark),
    TV_FIELD(Glyph, "note", false, note),
    TV_FIELD(Glyph, "modules", false, modules),
    TV_FIELD(Glyph, "liquid", false, liquid),
});
// "export" is a C++ keyword, so the member is export_ while documents keep the plain name.
// Renaming a member is free; renaming the quoted string changes which documents can be read.
bool read_value(Reader& r, Glyph& v) { return read_record(r, glyph_record, v); }

constexpr auto layer_record = make_record<Layer>("Layer", {
    TV_FIELD(Layer, "width", false, width),
    TV_FIELD(Layer, "contours", false, contours),
    TV_FIELD(Layer, "components", false, components),
    TV_FIELD(Layer, "anchors", false, anchors),
    TV_FIELD(Layer, "guides", false, guides),
    TV_FIELD(Layer, "ink", false, ink),
    TV_FIELD(Layer, "background", false, background),
    TV_FIELD(Layer, "lsb_key", false, lsb_key),
    TV_FIELD(Layer, "rsb_key", false, rsb_key),
    TV_FIELD(Layer, "width_key", false, width_key),
    TV_FIELD(Layer, "notes", false, notes),
    TV_FIELD(Layer, "image", false, image),
});
bool read_value(Reader& r, Layer& v) { return read_record(r, layer_record, v); }

// The first four numbers of xform are the linear part and the last two the offset. Their size is
// not judged here: after the whole read, source_bounds_fault refuses a linear number beyond 1e3 or
// an offset beyond 1e6.
constexpr auto component_record = make_record<Component>("Component", {
    TV_FIELD(Component, "base", true, base),
    TV_FIELD(Component, "xform", true, xform),
});
bool read_value(Reader& r, Component& v) { return read_record(r, component_record, v); }

constexpr auto anchor_record = make_record<Anchor>("Anchor", {
    TV_FIELD(Anchor, "name", true, name),
    TV_FIELD(Anchor, "x", true, x),
    TV_FIELD(Anchor, "y", true, y),
});
bool read_value(Reader& r, Anchor& v) { return read_record(r, anchor_record, v); }

constexpr auto note_record = make_record<Note>("Note", {
    TV_FIELD(Note, "x", true, x),
    TV_FIELD(Note, "y", true, y),
    TV_FIELD(Note, "text", true, text),
});
bool read_value(Reader& r, Note& v) { return read_record(r, note_record, v); }

constexpr auto liquid_stroke_record = make_record<LiquidStroke>("LiquidStroke", {
    TV_FIELD(LiquidStroke, "nodes", true, nodes),
});
bool read_value(Reader& r, LiquidStroke& v) { return read_record(r, liquid_stroke_record, v); }

constexpr auto liquid_node_record = make_record<LiquidNode>("LiquidNode", {
    TV_FIELD(LiquidNode, "x", true, x),
    TV_FIELD(LiquidNode, "y", true, y),
    TV_FIELD(LiquidNode, "r", true, r),
});
bool read_value(Reader& r, LiquidNode& v) { return read_record(r, liquid_node_record, v); }

// ---- Contours and nodes ----------------------------------------------------

constexpr std::array<std::string_view, 4> node_kind_names{"Move", "Line", "Curve", "Off"};
// "Curve" stands at position 2, so it gives the NodeKind whose value is 2.
bool read_value(Reader& r, NodeKind& v) { return read_enum_value(r, "NodeKind", node_kind_names, v); }

// Both w and cap may be absent, and absence is a state of its own: the bounds check skips a
// missing value, and contours_fingerprint hashes its presence apart from the number.
constexpr auto node_record = make_record<Node>("Node", {
    TV_FIELD(Node, "x", true, x),
    TV_FIELD(Node, "y", true, y),
    TV_FIELD(Node, "kind", true, kind),
    TV_FIELD(Node, "smooth", false, smooth),
    TV_FIELD(Node, "star", false, star),
    TV_FIELD(Node, "w", false, w),
    TV_FIELD(Node, "cap", false, cap),
});
bool read_value(Reader& r, Node& v) { return read_record(r, node_record, v); }

// A document must state "closed" for every contour, open or not. The brush in "ink" is optional,
// here as on a layer, and is read through brush_record in both places.
constexpr auto contour_record = make_record<Contour>("Contour", {
    TV_FIELD(Contour, "nodes", true, nodes),
    TV_FIELD(Contour, "closed", true, closed),
    TV_FIELD(Contour, "ink", false, ink),
});
bool read_value(Reader& r, Contour& v) { return read_record(r, contour_record, v); }

// ---- Brush -----------------------------------------------------------------

constexpr std::array<std::string_view, 2> nib_names{"Round", "Broad"};
bool read_value(Reader& r, Nib& v) { return read_enum_value(r, "Nib", nib_names, v); }

// Brush{} is default_brush(): the members a document omits keep its values.
constexpr auto brush_record = make_record<Brush>("Brush", {
    TV_FIELD(Brush, "name", false, name),
    TV_FIELD(Brush, "nib", false, nib),
    TV_FIELD(Brush, "min", false, min),
    TV_FIELD(Brush, "max", false, max),
    TV_FIELD(Brush, "gamma", false, gamma),
    TV_FIELD(Brush, "taper", false, taper),
    TV_FIELD(Brush, "angle", false, angle),
    TV_FIELD(Brush, "edge", false, edge),
    TV_FIELD(Brush, "smoothing", false, smoothing),
    TV_FIELD(Brush, "melt", false, melt),
});
// A brush given as {"min": 5} takes 5 for min and the default brush's values for the rest, so a
// change to those defaults also changes how such documents load.
bool read_value(Reader& r, Brush& v) { return read_record(r, brush_record, v); }

// ---- Scans -----------------------------------------------------------------

constexpr auto scan_image_record = make_record<ScanImage>("ScanImage", {
    TV_FIELD(ScanImage, "w", true, w),
    TV_FIELD(ScanImage, "h", true, h),
    Field<ScanImage>{"png", true, [](Reader& r, ScanImage& v) { return decode_base64_field(r, v.png); }},
    TV_FIELD(ScanImage, "x", true, x),
    TV_FIELD(ScanImage, "y", true, y),
    TV_FIELD(ScanImage, "scale", true, scale),
});
// The field "png" names its own reader because its bytes arrive as Base64 text in a JSON string. A
// fault in that text is recorded in the same Reader and stops the record like any other.
bool read_value(Reader& r, ScanImage& v) { return read_record(r, scan_image_record, v); }

// The image may be left out of the object, but the array always has three
// elements (the third may be null).
constexpr auto scan_glyph_record = [] {
  auto rec = make_record<ScanGlyph>("ScanGlyph", {
      TV_FIELD(ScanGlyph, "name", true, name),
      TV_FIELD(ScanGlyph, "layer", true, layer),
      TV_FIELD(ScanGlyph, "image", false, image),
  });
  // The false flag on image frees only the object form from giving it; the array form needs its
  // own minimum length, set here by hand. A field added to this record calls for another look at
  // the number.
  rec.min_elements = 3;
  return rec;
}();
bool read_value(Reader& r, ScanGlyph& v) { return read_record(r, scan_glyph_record, v); }

// ---- Rules, fixes, spacing, cross sources ----------------------------------

constexpr auto rule_record = make_record<Rule>("Rule", {
    TV_FIELD(Rule, "name", false, name),
    TV_FIELD(Rule, "axis", false, axis),
    TV_FIELD(Rule, "min", false, min),
    TV_FIELD(Rule, "max", false, max),
    TV_FIELD(Rule, "subs", false, subs),
});
bool read_value(Reader& r, Rule& v) { return read_record(r, rule_record, v); }

// Position decides the value here too: "Ligature" gives 0 and "Alternate" 1. A new kind belongs at
// the place that matches its enumerator.
constexpr std::array<std::string_view, 2> fix_kind_names{"Ligature", "Alternate"};
bool read_value(Reader& r, FixKind& v) { return read_enum_value(r, "FixKind", fix_kind_names, v); }

constexpr auto fix_record = make_record<Fix>("Fix", {
    TV_FIELD(Fix, "first", true, first),
    TV_FIELD(Fix, "second", true, second),
    TV_FIELD(Fix, "kind", true, kind),
});
bool read_value(Reader& r, Fix& v) { return read_record(r, fix_record, v); }

constexpr auto spacing_record = make_record<SpacingParams>("SpacingParams", {
    TV_FIELD(SpacingParams, "space", false, space),
    TV_FIELD(SpacingParams, "depth", false, depth),
});
bool read_value(Reader& r, SpacingParams& v) { return read_record(r, spacing_record, v); }

// The nested fonts get no fix-ups: an empty `masters` stays empty and
// their glyph index stays empty.
constexpr auto cross_record = make_record<CrossSource>("CrossSource", {
    TV_FIELD(CrossSource, "a", true, a),
    TV_FIELD(CrossSource, "b", true, b),
});
// Both sources are required. They go through the same reader as the outer font, so whatever must
// hold for nested fonts as well has to be done in the tables, not in parse_font_text.
bool read_value(Reader& r, CrossSource& v) { return read_record(r, cross_record, v); }

// Reads an optional cross source: null clears the pointer, anything else must be a CrossSource
// record. peek looks at the kind of the next value first, and the null still has to be consumed by
// read_null before the parse can go on.
bool read_value(Reader& r, std::shared_ptr<const CrossSource>& v) {
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  if (*k == Kind::Null) {
    v.reset();
    return r.read_null();
  }
  // The object is filled while it can still be changed and becomes const on the move into `v`. If
  // its read fails, `v` keeps what it held.
  auto cross = std::make_shared<CrossSource>();
  if (!read_value(r, *cross)) return false;
  v = std::move(cross);
  return true;
}

// ---- Module grid and liquid style ------------------------------------------

constexpr auto module_style_record = make_record<ModuleStyle>("ModuleStyle", {
    TV_FIELD(ModuleStyle, "shape", true, shape),
    TV_FIELD(ModuleStyle, "size", true, size),
});
bool read_value(Reader& r, ModuleStyle& v) { return read_record(r, module_style_record, v); }

constexpr auto module_grid_record = make_record<ModuleGrid>("ModuleGrid", {
    TV_FIELD(ModuleGrid, "cols", false, cols),
    TV_FIELD(ModuleGrid, "rows", false, rows),
    TV_FIELD(ModuleGrid, "below", false, below),
    TV_FIELD(ModuleGrid, "cell", false, cell),
    TV_FIELD(ModuleGrid, "bridge", false, bridge),
    TV_FIELD(ModuleGrid, "diagonals", false, diagonals),
    TV_FIELD(ModuleGrid, "fillet", false, fillet),
    TV_FIELD(ModuleGrid, "style", false, style),
    TV_FIELD(ModuleGrid, "per_master", false, per_master),
});
bool read_value(Reader& r, ModuleGrid& v) { return read_record(r, module_grid_record, v); }

constexpr auto liquid_style_record = make_record<LiquidStyle>("LiquidStyle", {
    TV_FIELD(LiquidStyle, "mass", false, mass),
    TV_FIELD(LiquidStyle, "melt", false, melt),
    TV_FIELD(LiquidStyle, "tension", false, tension),
    TV_FIELD(LiquidStyle, "wobble", false, wobble),
    TV_FIELD(LiquidStyle, "smooth", false, smooth),
    TV_FIELD(LiquidStyle, "mirror", false, mirror),
    TV_FIELD(LiquidStyle, "step", false, step),
    TV_FIELD(LiquidStyle, "radius", false, radius),
});
bool read_value(Reader& r, LiquidStyle& v) { return read_record(r, liquid_style_record, v); }

// ---- Posters ---------------------------------------------------------------

constexpr auto page_grid_record = make_record<PageGrid>("PageGrid", {
    TV_FIELD(PageGrid, "columns", false, columns),
    TV_FIELD(PageGrid, "gutter", false, gutter),
    TV_FIELD(PageGrid, "rows", false, rows),
    TV_FIELD(PageGrid, "row_gutter", false, row_gutter),
    TV_FIELD(PageGrid, "baseline", false, baseline),
    TV_FIELD(PageGrid, "show", false, show),
});
bool read_value(Reader& r, PageGrid& v) { return read_record(r, page_grid_record, v); }

constexpr std::array<std::string_view, 4> align_names{"Left", "Center", "Right", "Justify"};
bool read_value(Reader& r, Align& v) { return read_enum_value(r, "Align", align_names, v); }

constexpr std::array<std::string_view, 4> shape_kind_names{"Rect", "Ellipse", "Line", "Path"};
bool read_value(Reader& r, ShapeKind& v) { return read_enum_value(r, "ShapeKind", shape_kind_names, v); }

// Every member may be left out, so {"Text": {}} is a valid item and gives a frame with the values
// of a default TextFrame.
constexpr auto text_frame_record = make_record<TextFrame>("TextFrame", {
    TV_FIELD(TextFrame, "x", false, x),
    TV_FIELD(TextFrame, "y", false, y),
    TV_FIELD(TextFrame, "w", false, w),
    TV_FIELD(TextFrame, "h", false, h),
    TV_FIELD(TextFrame, "text", false, text),
    TV_FIELD(TextFrame, "master", false, master),
    TV_FIELD(TextFrame, "vars", false, vars),
    TV_FIELD(TextFrame, "size", false, size),
    TV_FIELD(TextFrame, "leading", false, leading),
    TV_FIELD(TextFrame, "tracking", false, tracking),
    TV_FIELD(TextFrame, "align", false, align),
    TV_FIELD(TextFrame, "features", false, features),
    TV_FIELD(TextFrame, "color", false, color),
});
bool read_value(Reader& r, TextFrame& v) { return read_record(r, text_frame_record, v); }

constexpr auto shape_item_record = make_record<ShapeItem>("ShapeItem", {
    TV_FIELD(ShapeItem, "kind", false, kind),
    TV_FIELD(ShapeItem, "x", false, x),
    TV_FIELD(ShapeItem, "y", false, y),
    TV_FIELD(ShapeItem, "w", false, w),
    TV_FIELD(ShapeItem, "h", false, h),
    TV_FIELD(ShapeItem, "fill", false, fill),
    TV_FIELD(ShapeItem, "stroke", false, stroke),
    TV_FIELD(ShapeItem, "stroke_width", false, stroke_width),
    TV_FIELD(ShapeItem, "path", false, path),
});
bool read_value(Reader& r, ShapeItem& v) { return read_record(r, shape_item_record, v); }

// An item carries its record, so it is always {"Text": …} or {"Shape": …}.
bool read_value(Reader& r, PosterItem& v) {
  // An item is an object with exactly one key, and that key chooses the type. Checking the kind
  // first lets the fault say that a poster item was expected, instead of a general complaint from
  // begin_object.
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  if (*k != Kind::Object) return r.fail_type(*k, message(MessageKey::json_poster_item));
  if (!r.begin_object()) return false;
  std::string_view key;
  // next_key returns false both at the end of the object and on a fault. ok() tells them apart, so
  // that a syntax error already recorded is not replaced by the message for an empty object.
  if (!r.next_key(key)) {
    if (!r.ok()) return false;
    return r.fail(message(MessageKey::json_empty_object, {message(MessageKey::json_poster_item)}));
  }
  if (key == "Text") {
    // emplace switches the variant to a default TextFrame before reading into it, so after a
    // failed read `v` may hold a partly filled one.
    if (!read_value(r, v.emplace<TextFrame>())) return false;
  } else if (key == "Shape") {
    if (!read_value(r, v.emplace<ShapeItem>())) return false;
  } else {
    // These names serve only the message that lists what is accepted; a new item type needs a
    // branch above as well as an entry here.
    static constexpr std::string_view kItems[] = {"Text", "Shape"};
    return r.fail(json::unknown_variant(key, kItems));
  }
  // This call is needed for a correct item too, since it steps past the end of the object.
  // {"Text": {}, "Shape": {}} is refused here rather than having its second half dropped.
  if (r.next_key(key)) {
    return r.fail(message(MessageKey::json_second_key, {message(MessageKey::json_poster_item)}));
  }
  // The false from next_key may also mean a fault, such as a missing brace, which must not pass
  // for success.
  return r.ok();
}

constexpr auto poster_record = make_record<Poster>("Poster", {
    TV_FIELD(Poster, "name", false, name),
    TV_FIELD(Poster, "width", false, width),
    TV_FIELD(Poster, "height", false, height),
    TV_FIELD(Poster, "margins", false, margins),
    TV_FIELD(Poster, "grid", false, grid),
    TV_FIELD(Poster, "background", false, background),
    TV_FIELD(Poster, "items", false, items),
});
bool read_value(Reader& r, Poster& v) { return read_record(r, poster_record, v); }

// ---- Font ------------------------------------------------------------------

// Font{} is default_font(): the members a document omits keep its values.
constexpr auto font_record = make_record<Font>("Font", {
    TV_FIELD(Font, "format", false, format),
    TV_FIELD(Font, "info", false, info),
    TV_FIELD(Font, "axes", false, axes),
    TV_FIELD(Font, "masters", false, masters),
    TV_FIELD(Font, "instances", false, instances),
    TV_FIELD(Font, "glyphs", false, glyphs),
    TV_FIELD(Font, "groups", false, groups),
    TV_FIELD(Font, "features", false, features),
    TV_FIELD(Font, "rules", false, rules),
    TV_FIELD(Font, "fixes", false, fixes),
    TV_FIELD(Font, "scans", false, scans),
    TV_FIELD(Font, "auto_features", false, auto_features),
    TV_FIELD(Font, "cross", false, cross),
    TV_FIELD(Font, "modules", false, modules),
    TV_FIELD(Font, "liquid", false, liquid),
    TV_FIELD(Font, "spacing", false, spacing),
    TV_FIELD(Font, "liquid_masters", false, liquid_masters),
    TV_FIELD(Font, "posters", false, posters),
});
// Serves the document's own font and the fonts of its cross source alike. Steps meant for the
// outer font alone belong in parse_font_text.
bool read_value(Reader& r, Font& v) { return read_record(r, font_record, v); }

}  // namespace tv::native

namespace tv {

// Parses a whole document held in memory. The order matters: syntax and types first, then the
// bounds, and only a font that passed both is completed and returned. Text that did not come
// through parse_checked_text has had no UTF-8 check of its own at this point.
Result<Font> parse_font_text(std::string_view text) {
  native::Reader r(text);
  Font font;
  // finish runs only after a successful read; it deals with what follows the font's value, so a
  // document is not accepted on its first value alone.
  bool read = native::read_value(r, font) && r.finish();
  if (!read || !r.ok()) return Failure{r.fault_text()};
  if (std::optional<std::string> fault = source_bounds_fault(font)) return Failure{*fault};
  // Omitting "masters" keeps those of Font{}, but a document may give an empty array outright. One
  // default master is added then, so that a returned font has at least one.
  if (font.masters.empty()) font.masters.push_back(default_master());
  // The index is built from nothing once the glyphs are final. Entries that came with the default
  // font would otherwise point at glyphs the document has replaced.
  font.glyph_index = GlyphIndex{};
  index_glyph_names(font.glyph_index, font.glyphs, 0);
  return Result<Font>(std::move(font));
}

namespace {

Failure system_failure(int e) { return Failure{system_message(e)}; }

Result<Font> parse_checked_text(std::string_view text) {
  // Checks the whole text before any of it is parsed, so a file in another encoding is reported by
  // the offset of its first bad byte and not as some JSON fault further on.
  if (std::optional<std::size_t> bad = json::first_invalid_utf8(text)) {
    return Failure{message(MessageKey::text_not_utf8, {std::to_string(*bad)})};
  }
  return parse_font_text(text);
}

std::string too_large() {
  return message(MessageKey::file_too_large, {std::to_string(max_native_file_bytes)});
}

// A pipe reports no size: it is read piece by piece, never past the bound.
// `text` holds what was read already.
Result<Font> read_rest_and_parse(int fd, std::string text) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // EINTR means a signal came before any byte was read; nothing is lost and the read is simply
      // repeated.
      if (errno == EINTR) continue;
      return system_failure(errno);
    }
    // Zero bytes mean the end: for a pipe, that every writer has closed it.
    if (n == 0) break;
    // Tested before the append, so this loop does not grow the text past the bound. A total of
    // exactly max_native_file_bytes, 1 << 30, is still accepted.
    if (text.size() + static_cast<std::size_t>(n) > max_native_file_bytes) return Failure{too_large()};
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return parse_checked_text(text);
}

// The bytes are copied out of the file before the parse, never parsed in a
// mapping of it: an editor saving over the file while it is read cuts a
// mapping short under the parser (a bus error), where a copy keeps what was
// read. The buffer is an anonymous mapping faulted in at once, which costs
// far less than a fault per page while the copy fills it.
Result<Font> read_sized_and_parse(int fd, std::size_t size) {
  // One byte more than the size tells a file that grew meanwhile.
  const std::size_t capacity = size + 1;
  void* map = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  // Without the mapping the file can still be read in pieces. Nothing has been taken from `fd`
  // yet, so that path starts with empty text.
  if (map == MAP_FAILED) return read_rest_and_parse(fd, {});
  char* bytes = static_cast<char*>(map);
  std::size_t used = 0;
  // One read may return fewer bytes than asked, so the loop goes on until the buffer is full or
  // the file ends. With a size of 100 it asks for 101 bytes and expects to stop at 100.
  while (used < capacity) {
    ssize_t n = ::read(fd, bytes + used, capacity - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because munmap may overwrite it.
      const int e = errno;
      ::munmap(map, capacity);
      return system_failure(e);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  // Starts as the fault for a file that came out shorter than its size; only a byte count equal to
  // `size` replaces it with the result of the parse.
  Result<Font> font = Failure{message(MessageKey::file_changed_while_read)};
  if (used == capacity) {
    // A full buffer means the file grew: for a size of 100, byte 101 was there. The bytes are
    // copied to a string before the mapping goes, and the reading continues from the current
    // position of `fd`, so nothing is read twice.
    std::string text(bytes, used);
    ::munmap(map, capacity);
    return read_rest_and_parse(fd, std::move(text));
  }
  // A file cut short since its size was taken is being written: its head
  // alone is not the document.
  if (used == size) font = parse_checked_text(std::string_view(bytes, used));
  ::munmap(map, capacity);
  return font;
}

}  // namespace

// Opens the path, asks fstat what it is, and reads it in the way that suits: a FIFO in pieces
// after a second open, a regular file by its size, anything else refused. The kind is taken from
// the open descriptor, not from the path, so it describes the file that was opened. Each return
// after a successful open closes the descriptor first.
Result<Font> load_font_file(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO's open does not wait before the kind of file is known.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return system_failure(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // close may change errno, so the reason for the failure is kept before it.
    int e = errno;
    ::close(fd);
    return system_failure(e);
  }
  if (S_ISFIFO(st.st_mode)) {
    // A pipe is read once its writer comes, as a shell's redirection gives it.
    ::close(fd);
    // Opened again without O_NONBLOCK, so that this call waits for a writer. On the first
    // descriptor a read with no writer present returns 0, which would look like an empty document.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return system_failure(errno);
    Result<Font> font = read_rest_and_parse(fd, {});
    ::close(fd);
    return font;
  }
  if (!S_ISREG(st.st_mode)) {
    // A device such as /dev/zero gives bytes without end; a folder none.
    ::close(fd);
    return S_ISDIR(st.st_mode) ? system_failure(EISDIR) : Failure{message(MessageKey::not_a_regular_file)};
  }
  // Refuses by the reported size before any memory is mapped for it.
  if (static_cast<std::uint64_t>(st.st_size) > max_native_file_bytes) {
    ::close(fd);
    return Failure{too_large()};
  }
  // A size of zero goes to the piecewise reader, since some regular files, such as those under
  // /proc, report zero and still give bytes. It also means read_sized_and_parse gets a size of at
  // least 1.
  Result<Font> font = st.st_size <= 0 ? read_rest_and_parse(fd, {})
                                      : read_sized_and_parse(fd, static_cast<std::size_t>(st.st_size));
  ::close(fd);
  return font;
}

}  // namespace tv
