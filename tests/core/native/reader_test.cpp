/*
 * Feeds JSON texts and files to parse_font_text and load_font_file and checks the font or the
 * message that comes back. Tables pair a text with a check of the parsed font; small helpers wrap
 * a fragment in the least document that can hold it, and others take the single parsed value out
 * again. Records may be written as objects with keys or as arrays by position, so many cases
 * appear in both forms. Error cases mark the expected place in the text itself, and one routine
 * turns that mark into a line and column. Further tests cover nesting depth, a large fixture,
 * system errors, pipes, devices and bounds on numbers.
 */
#include "core/native/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "core/json/pull_reader.h"
#include "core/base/message.h"

namespace tv {
namespace reader_test {
namespace {

Font parse_ok(std::string_view text) {
  Result<Font> r = parse_font_text(text);
  // EXPECT is used because ASSERT needs a function returning void. After a failure the caller gets
  // a default font, so its checks still run and may add failures of their own below this one.
  EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.message());
  return r.ok() ? std::move(r).value() : Font{};
}

// A document with one glyph holding one layer "m01".
Layer layer_of_width(double width) {
  // Equal to what the reader gives for a layer that states nothing but its width; the other
  // members keep their defaults.
  Layer l;
  l.width = width;
  return l;
}

std::string with_layer(std::string_view layer) {
  // The glyph's name g is part of the contract: the table of refused numbers at the end expects it
  // in the messages.
  return "{\"glyphs\": [{\"name\": \"g\", \"layers\": {\"m01\": " + std::string(layer) + "}}]}";
}
// Gives a reference into the font, which must outlive it. When the layer is missing the shared
// default stands in, so a failed read shows up as failed expectations instead of an access out of
// range.
const Layer& only_layer(const Font& f) {
  static const Layer none;
  if (f.glyphs.empty() || f.glyphs[0].layers.empty()) return none;
  return f.glyphs[0].layers.begin()->second;
}
// Wraps the contour in an object-form layer; the caller decides whether the contour itself is an
// object or an array.
std::string with_contour(std::string_view contour) {
  return with_layer("{\"contours\": [" + std::string(contour) + "]}");
}
// The enclosing contour states both closed and nodes, because a contour lacking either is refused.
std::string with_node(std::string_view node) {
  return with_contour("{\"closed\": true, \"nodes\": [" + std::string(node) + "]}");
}
// Same fallback as only_layer, one level further down.
const Node& only_node(const Font& f) {
  static const Node none;
  const Layer& l = only_layer(f);
  if (l.contours.empty() || l.contours[0].nodes.empty()) return none;
  return l.contours[0].nodes[0];
}
// Places the item in the first poster; the item text must bring its own "Text" or "Shape" key.
std::string with_item(std::string_view item) {
  return "{\"posters\": [{\"items\": [" + std::string(item) + "]}]}";
}
// A default PosterItem holds a TextFrame, the first alternative, so asking the fallback for a
// ShapeItem throws rather than giving a made-up shape.
const PosterItem& only_item(const Font& f) {
  static const PosterItem none;
  if (f.posters.empty() || f.posters[0].items.empty()) return none;
  return f.posters[0].items[0];
}

// ---- Documents that read ----------------------------------------------------

TEST(ParseFontText, EmptyObjectAndArrayGiveTheDefaultFont) {
  // Both forms of an empty record are legal, and whitespace, including carriage returns, may stand
  // around and inside them.
  for (const char* text : {"{}", "[]", " \n\t{ }\r\n "}) {
    SCOPED_TRACE(text);
    Font f = parse_ok(text);
    EXPECT_EQ(f.format, "tarvenel/1");
    EXPECT_EQ(f.info, Info{});
    // The document names no master, yet one is present: a font read at the top level has at least
    // one.
    ASSERT_EQ(f.masters.size(), 1u);
    EXPECT_EQ(f.masters[0].id, "m01");
    EXPECT_EQ(f.masters[0], default_master());
    EXPECT_TRUE(f.glyphs.empty());
    EXPECT_TRUE(f.glyph_index.empty());
    // Absent optional parts stay empty rather than being filled with default records, so callers
    // can tell "not given" from "given as {}".
    EXPECT_FALSE(f.cross);
    EXPECT_FALSE(f.modules);
    EXPECT_FALSE(f.liquid);
    EXPECT_FALSE(f.spacing);
  }
}

TEST(ParseFontText, FontMembers) {
  struct Case {
    const char* text;
    // A fatal assertion inside a check leaves that function alone, so the remaining cases of the
    // table still run.
    std::function<void(const Font&)> check;
  };
  const Case cases[] = {
      {R"({"masters": []})",
       [](const Font& f) {
         // An explicit empty list is treated like a missing one at the top level and gets the
         // default master. The size is asserted first because the next line indexes the list.
         ASSERT_EQ(f.masters.size(), 1u);
         EXPECT_EQ(f.masters[0], default_master());
       }},
      {R"(["only a format"])",
       [](const Font& f) {
         // In array form members are taken by position, and format comes first. The elements left
         // off the end keep their defaults.
         EXPECT_EQ(f.format, "only a format");
         EXPECT_EQ(f.info, Info{});
         EXPECT_EQ(f.masters.size(), 1u);
       }},
      {R"({"format": ""})", [](const Font& f) { EXPECT_EQ(f.format, ""); }},
      {R"({"format": "autre/9"})", [](const Font& f) { EXPECT_EQ(f.format, "autre/9"); }},
      {R"({"extra": {"nested": [1, {"a": [[], {}]}]}, "features": "x"})",
       [](const Font& f) { EXPECT_EQ(f.features, "x"); }},
      {R"({"groups": {"g": ["a"], "g": ["b", "c"]}})",
       [](const Font& f) {
         ASSERT_EQ(f.groups.size(), 1u);
         // Repeated keys are allowed in a map, and the later value replaces the earlier one whole:
         // the result is b and c, without a. Repeated keys of a record are a fault instead.
         EXPECT_EQ(f.groups.at("g"), (std::vector<std::string>{"b", "c"}));
       }},
      {R"({"groups": {"z": [], "a": ["x"]}})",
       [](const Font& f) {
         ASSERT_EQ(f.groups.size(), 2u);
         // The groups come out sorted by name, not in document order, so a precedes z although z
         // was written first.
         EXPECT_EQ(f.groups.begin()->first, "a");
       }},
      {R"({"cross": null, "modules": null, "liquid": null, "spacing": null})",
       [](const Font& f) {
         // null is accepted for these optional members and means the same as leaving them out.
         EXPECT_FALSE(f.cross);
         EXPECT_FALSE(f.modules);
         EXPECT_FALSE(f.liquid);
         EXPECT_FALSE(f.spacing);
       }},
      {R"({"auto_features": true})", [](const Font& f) { EXPECT_TRUE(f.auto_features); }},
      // Keys are compared after their escapes are resolved.
      {R"({"feat\u0075res": "k"})", [](const Font& f) { EXPECT_EQ(f.features, "k"); }},
      // Keys are case-sensitive: "Features" is another key, skipped.
      {R"({"Features": 1})", [](const Font& f) { EXPECT_EQ(f.features, ""); }},
  };
  for (const Case& c : cases) {
    // Puts the document in front of a failure, which otherwise could not be told apart from its
    // neighbours in the table.
    SCOPED_TRACE(c.text);
    c.check(parse_ok(c.text));
  }
}

TEST(ParseFontText, FontWideRecords) {
  struct Case {
    const char* text;
    std::function<void(const Font&)> check;
  };
  const Case cases[] = {
      {R"({"info": {}})", [](const Font& f) { EXPECT_EQ(f.info, Info{}); }},
      {R"({"info": ["Fam"]})",
       [](const Font& f) {
         // Comparing with a default record that differs in one member also shows that the other
         // members were left alone.
         Info want;
         want.family = "Fam";
         EXPECT_EQ(f.info, want);
       }},
      {R"({"info": ["a","b","c","d","e","f","g","h","i","j",2,3,2048]})",
       [](const Font& f) {
         // Thirteen elements fill the whole record: ten strings, then the two version numbers and
         // upm. The ninth lands in description and the tenth in vendor_id, which fixes the order.
         EXPECT_EQ(f.info.family, "a");
         EXPECT_EQ(f.info.description, "i");
         EXPECT_EQ(f.info.vendor_id, "j");
         EXPECT_EQ(f.info.version_major, 2);
         EXPECT_EQ(f.info.version_minor, 3);
         EXPECT_EQ(f.info.upm, 2048);
       }},
      {R"({"info": {"upm": 0, "version_major": 65535, "vendor_id": "LONGER"}})",
       [](const Font& f) {
         // Both ends of the 16-bit range are accepted, even 0 for upm. The length of vendor_id is
         // not limited at this stage either.
         EXPECT_EQ(f.info.upm, 0);
         EXPECT_EQ(f.info.version_major, 65535);
         EXPECT_EQ(f.info.vendor_id, "LONGER");
       }},
      {R"({"axes": [["wght", "Weight", 900, 100, 400]]})",
       [](const Font& f) {
         ASSERT_EQ(f.axes.size(), 1u);
         // The array order is min, default, max. With 900, 100 and 400 the values are out of
         // order, and the reader keeps them so; sorting or checking them is not part of reading.
         EXPECT_EQ(f.axes[0].min, 900);
         EXPECT_EQ(f.axes[0].default_value, 100);
         EXPECT_EQ(f.axes[0].max, 400);
         // The map is the one axis member that may be left out: five elements read, while four are
         // refused.
         EXPECT_TRUE(f.axes[0].map.empty());
       }},
      {R"({"axes": [{"map": [[1, 2]], "max": 3, "default": 2, "min": 1, "name": "N", "tag": "t"}]})",
       [](const Font& f) {
         ASSERT_EQ(f.axes.size(), 1u);
         // Object keys may come in any order, here the reverse of the array form. A map entry is a
         // two-element array.
         EXPECT_EQ(f.axes[0].map, (std::vector<std::pair<double, double>>{{1, 2}}));
       }},
      {R"({"masters": [{"id": "b"}]})",
       [](const Font& f) {
         Master want;
         want.id = "b";
         ASSERT_EQ(f.masters.size(), 1u);
         // A master with nothing but an id takes the remaining members from a plain Master.
         EXPECT_EQ(f.masters[0], want);
       }},
      {R"({"masters": [[], {}]})",
       [](const Font& f) {
         // Empty records in the list become default masters one by one. Both carry the id m01, so
         // ids are not required to be unique here.
         ASSERT_EQ(f.masters.size(), 2u);
         EXPECT_EQ(f.masters[0], default_master());
         EXPECT_EQ(f.masters[1], default_master());
       }},
      {R"({"masters": [{"location": {"wght": 1, "wght": 2.5}}]})",
       [](const Font& f) {
         // A location behaves as a map, so the second wght wins.
         EXPECT_EQ(f.masters.at(0).location, (Location{{"wght", 2.5}}));
       }},
      {R"({"masters": [{"kerning": {"A": {"V": -50, "W": -1e1}, "@G": {}}}]})",
       [](const Font& f) {
         const Kerning& k = f.masters.at(0).kerning;
         EXPECT_EQ(k.at("A").at("V"), -50.0);
         // An exponent is an ordinary number: -1e1 is -10. The group with no pairs is kept as an
         // empty entry rather than dropped.
         EXPECT_EQ(k.at("A").at("W"), -10.0);
         EXPECT_TRUE(k.at("@G").empty());
       }},
      // Underflow is not beyond range; integers and exponents are numbers too.
      {R"({"masters": [{"ascender": 1e-400, "descender": -5e-324, "x_height": 5E2, "cap_height": -0}]})",
       [](const Font& f) {
         const Master& m = f.masters.at(0);
         // 1e-400 lies below the smallest double and becomes 0, and -5e-324 is that smallest value
         // itself. A number too large, such as 1e309, is a fault instead.
         EXPECT_EQ(m.ascender, 0.0);
         EXPECT_EQ(m.descender, -std::numeric_limits<double>::denorm_min());
         EXPECT_EQ(m.x_height, 500.0);
         // signbit is needed because -0.0 compares equal to 0.0, so an equality test would not
         // notice a lost sign.
         EXPECT_TRUE(std::signbit(m.cap_height));
       }},
      {R"({"masters": [{"guides": [{"x": 1, "y": 2, "angle": 3}, [4, 5, 6], [7, 8, 9, true]]}]})",
       [](const Font& f) {
         const auto& g = f.masters.at(0).guides;
         // A guide needs three numbers; its fourth member may be missing and is then false, in
         // both forms.
         ASSERT_EQ(g.size(), 3u);
         EXPECT_EQ(g[0], (Guide{1, 2, 3, false}));
         EXPECT_EQ(g[1], (Guide{4, 5, 6, false}));
         EXPECT_EQ(g[2], (Guide{7, 8, 9, true}));
       }},
      {R"({"instances": [{}, ["Bold", {"wght": 700}]]})",
       [](const Font& f) {
         ASSERT_EQ(f.instances.size(), 2u);
         // An instance has no required member, so {} gives the default record.
         EXPECT_EQ(f.instances[0], Instance{});
         EXPECT_EQ(f.instances[1].name, "Bold");
         EXPECT_EQ(f.instances[1].location, (Location{{"wght", 700}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(parse_ok(c.text));
  }
}

TEST(ParseFontText, GlyphsAndLayers) {
  struct Case {
    std::string text;
    std::function<void(const Font&)> check;
  };
  const Case cases[] = {
      {R"({"glyphs": [{}, []]})",
       [](const Font& f) {
         ASSERT_EQ(f.glyphs.size(), 2u);
         // Neither form of a glyph has a required member, and both empty forms give the same
         // value.
         EXPECT_EQ(f.glyphs[0], Glyph{});
         EXPECT_EQ(f.glyphs[1], Glyph{});
         EXPECT_FALSE(f.glyphs[0].export_);
         EXPECT_FALSE(f.glyphs[0].mark);
       }},
      {R"({"glyphs": [{"name": "a", "layers": {"m01": {}}}, {"name": "b", "export": true}]})",
       [](const Font& f) {
         // Leaving out export means false, so a document has to ask for export explicitly.
         EXPECT_FALSE(f.glyphs.at(0).export_);
         EXPECT_TRUE(f.glyphs.at(1).export_);
       }},
      {R"({"glyphs": [{"layers": {"m01": {"width": 1}, "m01": {"width": 2}}}]})",
       [](const Font& f) {
         // The two m01 layers collapse into one, and the later one with width 2 stays.
         ASSERT_EQ(f.glyphs.at(0).layers.size(), 1u);
         EXPECT_EQ(f.glyphs[0].layers.at("m01").width, 2.0);
       }},
      {R"({"glyphs": [{"layers": {"{wght=500}": {}, "m02": {}, "m01": {}}}]})",
       [](const Font& f) {
         std::vector<std::string> keys;
         // Layers come out in byte order. The brace sorts after the letters, so {wght=500} ends up
         // last although it was written first.
         for (const auto& [k, l] : f.glyphs.at(0).layers) keys.push_back(k);
         EXPECT_EQ(keys, (std::vector<std::string>{"m01", "m02", "{wght=500}"}));
       }},
      {R"({"glyphs": [{"mark": null}, {"mark": 0}, {"mark": 255}]})",
       [](const Font& f) {
         EXPECT_FALSE(f.glyphs.at(0).mark);
         // A mark of 0 is a value, unlike null. Comparing the optional with 0 holds only if it
         // contains something.
         EXPECT_EQ(f.glyphs.at(1).mark, 0);
         EXPECT_EQ(f.glyphs.at(2).mark, 255);
       }},
      {R"({"glyphs": [{"unicodes": [65, 65, 1114112, 4294967295]}]})",
       [](const Font& f) {
         // Code points are bounded by 32 bits and not by Unicode: 1114112 is one past the last
         // code point U+10FFFF and still reads. Repeats are kept in order.
         EXPECT_EQ(f.glyphs.at(0).unicodes,
                   (std::vector<std::uint32_t>{65, 65, 1114112, 4294967295u}));
       }},
      {R"({"glyphs": [{"modules": [[3, 4], [0, 255]]}]})",
       [](const Font& f) {
         using Cell = std::array<std::uint8_t, 2>;
         // 0 and 255 are the ends of the range of a cell's two numbers, and the pairs keep their
         // order.
         EXPECT_EQ(f.glyphs.at(0).modules, (std::vector<Cell>{{3, 4}, {0, 255}}));
       }},
      {R"({"glyphs": [{"liquid": [{"nodes": []}, [[]], [[[10, 20, 5], {"r": 1, "y": 2, "x": 3}]]]}]})",
       [](const Font& f) {
         const auto& l = f.glyphs.at(0).liquid;
         // Three ways to write a stroke: an object, an array whose one member is an empty list,
         // and an array whose list holds nodes. The brackets nest as stroke, then nodes, then
         // node.
         ASSERT_EQ(l.size(), 3u);
         EXPECT_TRUE(l[0].nodes.empty());
         EXPECT_TRUE(l[1].nodes.empty());
         ASSERT_EQ(l[2].nodes.size(), 2u);
         EXPECT_EQ(l[2].nodes[0], (LiquidNode{10, 20, 5}));
         // The keys r, y, x arrive reversed and still go to their own members, giving 3, 2, 1.
         EXPECT_EQ(l[2].nodes[1], (LiquidNode{3, 2, 1}));
       }},
      {with_layer("{}"), [](const Font& f) { EXPECT_EQ(only_layer(f), Layer{}); }},
      {with_layer(R"({"ink": null, "lsb_key": null, "image": null})"),
       [](const Font& f) { EXPECT_EQ(only_layer(f), Layer{}); }},
      {with_layer(R"([0, [], [], [], [], null, [], null, null, null, [], null])"),
       [](const Font& f) { EXPECT_EQ(only_layer(f), Layer{}); }},
      {with_layer(R"({"lib": {"a": [1, {"b": null}]}, "width": 250})"),
       [](const Font& f) { EXPECT_EQ(only_layer(f).width, 250.0); }},
      {with_layer(R"({"lsb_key": "=a", "rsb_key": "", "width_key": "=500"})"),
       [](const Font& f) {
         EXPECT_EQ(only_layer(f).lsb_key, "=a");
         EXPECT_EQ(only_layer(f).rsb_key, "");
         EXPECT_EQ(only_layer(f).width_key, "=500");
       }},
      {with_layer(R"({"components": [{"base": "a", "xform": [1, 0, 0, 1, 50, 0]},
                                     ["nowhere", [-1, 0, 0, 1, 500, 0]]]})"),
       [](const Font& f) {
         const auto& c = only_layer(f).components;
         ASSERT_EQ(c.size(), 2u);
         EXPECT_EQ(c[0].base, "a");
         EXPECT_EQ(c[0].xform, (Xform{1, 0, 0, 1, 50, 0}));
         // No glyph called nowhere exists in this document. The reader stores the base name
         // without resolving it, so dangling references have to be handled later.
         EXPECT_EQ(c[1].base, "nowhere");
         EXPECT_EQ(c[1].xform, (Xform{-1, 0, 0, 1, 500, 0}));
       }},
      {with_layer(R"({"anchors": [["top", 250, 700]], "notes": [[1, 2, "n"], {"text": "t", "y": 4, "x": 3}]})"),
       [](const Font& f) {
         const Layer& l = only_layer(f);
         ASSERT_EQ(l.anchors.size(), 1u);
         EXPECT_EQ(l.anchors[0], (Anchor{"top", 250, 700}));
         ASSERT_EQ(l.notes.size(), 2u);
         EXPECT_EQ(l.notes[0], (Note{1, 2, "n"}));
         // Written as text, y, x and stored as x 3, y 4 and the text: the key decides, not the
         // place.
         EXPECT_EQ(l.notes[1], (Note{3, 4, "t"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(parse_ok(c.text));
  }
}

TEST(ParseFontText, ContoursAndNodes) {
  // One expected node shared by the first four cases, which spell the same node in different ways:
  // object, array, with null for the optional members, and with extra keys. The checks capture it
  // by reference, which holds because they run before this test returns.
  Node line;
  line.x = 10;
  line.y = 20;
  line.kind = NodeKind::Line;
  struct Case {
    std::string text;
    std::function<void(const Font&)> check;
  };
  const Case cases[] = {
      {with_node(R"({"x": 10, "y": 20, "kind": "Line"})"),
       [&](const Font& f) { EXPECT_EQ(only_node(f), line); }},
      {with_node(R"([10, 20, "Line"])"), [&](const Font& f) { EXPECT_EQ(only_node(f), line); }},
      {with_node(R"({"x": 10, "y": 20, "kind": "Line", "w": null, "cap": null})"),
       [&](const Font& f) { EXPECT_EQ(only_node(f), line); }},
      {with_node(R"({"x": 10, "y": 20, "kind": "Line", "name": "n", "lib": {"a": [1]}})"),
       [&](const Font& f) { EXPECT_EQ(only_node(f), line); }},
      {with_node(R"([10, 20, "Off", true])"),
       [](const Font& f) {
         const Node& n = only_node(f);
         EXPECT_EQ(n.kind, NodeKind::Off);
         // The fourth position is smooth, and the members after it may be left off.
         EXPECT_TRUE(n.smooth);
         EXPECT_FALSE(n.star);
         EXPECT_FALSE(n.w);
       }},
      {with_node(R"({"x": 1, "y": 2, "kind": "Move", "w": 0, "cap": -90})"),
       [](const Font& f) {
         // A zero w is present, which differs from the null that leaves it empty. The negative cap
         // shows that the reader does not require it to be positive.
         EXPECT_EQ(only_node(f).w, 0.0);
         EXPECT_EQ(only_node(f).cap, -90.0);
       }},
      {with_node(R"([1, 2, {"Curve": null}, false, true, 0.25, 400])"),
       [](const Font& f) {
         const Node& n = only_node(f);
         // An enumeration may also be written as an object whose single key is the name and whose
         // value is null. The seven positions are x, y, kind, smooth, star, w and cap.
         EXPECT_EQ(n.kind, NodeKind::Curve);
         EXPECT_TRUE(n.star);
         EXPECT_EQ(n.w, 0.25);
         EXPECT_EQ(n.cap, 400.0);
       }},
      {with_node(R"({"x": 100, "y": -0.5, "kind": {"Off": null}})"),
       [](const Font& f) {
         EXPECT_EQ(only_node(f).x, 100.0);
         EXPECT_EQ(only_node(f).y, -0.5);
         // The object form of an enumeration works in the same way inside a keyed node.
         EXPECT_EQ(only_node(f).kind, NodeKind::Off);
       }},
      {with_contour(R"({"nodes": [], "closed": true})"),
       [](const Font& f) {
         ASSERT_EQ(only_layer(f).contours.size(), 1u);
         const Contour& c = only_layer(f).contours[0];
         // A contour without nodes is kept and not dropped, so code that walks contours has to
         // allow for it.
         EXPECT_TRUE(c.nodes.empty());
         EXPECT_TRUE(c.closed);
         EXPECT_FALSE(c.ink);
       }},
      {with_contour(R"([[], false, null])"),
       [](const Font& f) {
         ASSERT_EQ(only_layer(f).contours.size(), 1u);
         // null in the third position leaves the contour without a brush of its own.
         EXPECT_FALSE(only_layer(f).contours[0].ink);
       }},
      {with_contour(R"([[[0, 0, "Move"], [1, 1, "Off"], [2, 0, "Curve"]], false, {}])"),
       [](const Font& f) {
         const Contour& c = only_layer(f).contours.at(0);
         ASSERT_EQ(c.nodes.size(), 3u);
         EXPECT_EQ(c.nodes[1].kind, NodeKind::Off);
         // An empty object in the same third position gives a brush with default values. Null and
         // {} therefore mean different things here.
         EXPECT_EQ(c.ink, default_brush());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(parse_ok(c.text));
  }
}

TEST(ParseFontText, Brushes) {
  auto brush = [](const Font& f) { return only_layer(f).ink.value_or(Brush{"none"}); };
  struct Case {
    std::string text;
    std::function<void(const Font&)> check;
  };
  const Case cases[] = {
      {with_layer(R"({"ink": {}})"), [&](const Font& f) { EXPECT_EQ(brush(f), default_brush()); }},
      {with_layer(R"({"ink": []})"), [&](const Font& f) { EXPECT_EQ(brush(f), default_brush()); }},
      {with_layer(R"({"ink": {"nib": "Broad"}})"),
       [&](const Font& f) {
         // Expected brushes start from default_brush(), because members missing in the document
         // keep its values, the name Pinceau included.
         Brush want = default_brush();
         want.nib = Nib::Broad;
         EXPECT_EQ(brush(f), want);
         EXPECT_EQ(brush(f).name, "Pinceau");
       }},
      {with_layer(R"({"ink": ["Mine", "Broad", 20]})"),
       [&](const Font& f) {
         Brush want = default_brush();
         want.name = "Mine";
         want.nib = Nib::Broad;
         // Three positions are given: name, nib and min. The other seven keep the default brush's
         // values.
         want.min = 20;
         EXPECT_EQ(brush(f), want);
       }},
      {with_layer(R"({"ink": {"min": 5, "max": 40, "width": [1, 2]}})"),
       [&](const Font& f) {
         Brush want = default_brush();
         want.min = 5;
         want.max = 40;
         // "width" is not a member of a brush, so its list is skipped and does not disturb min and
         // max.
         EXPECT_EQ(brush(f), want);
       }},
      {with_layer(R"({"ink": {"min": 200, "max": 10}})"),
       [&](const Font& f) {
         // A minimum above the maximum is kept as written; the two are neither swapped nor
         // clamped.
         EXPECT_EQ(brush(f).min, 200.0);
         EXPECT_EQ(brush(f).max, 10.0);
       }},
      {with_layer(R"({"ink": ["a", {"Round": null}, 1, 2, 3, 4, 5, 6, 7, 30]})"),
       [&](const Font& f) {
         // Ten positions fill the whole brush, and the nib may use the object form here as well.
         EXPECT_EQ(brush(f), (Brush{"a", Nib::Round, 1, 2, 3, 4, 5, 6, 7, 30}));
       }},
      {with_layer(R"({"ink": null})"), [](const Font& f) { EXPECT_FALSE(only_layer(f).ink); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(parse_ok(c.text));
  }
}

TEST(ParseFontText, Scans) {
  auto image = [](const Font& f) { return only_layer(f).image.value_or(ScanImage{}); };
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    std::string text;
    std::function<void(const Font&)> check;
  };
  // The png member is base64 text that is decoded on reading. One byte needs two padding signs,
  // two bytes need one and three need none: QQ== gives 65, QUI= gives 65 66 and QUJD gives 65 66
  // 67. In the escaped case the text becomes QUI/, whose last sign stands for 63, so the bytes are
  // 65, 66, 63.
  const Case cases[] = {
      {with_layer(R"({"image": {"w": 0, "h": 4294967295, "png": "", "x": 1, "y": 2, "scale": 3}})"),
       [&](const Font& f) {
         // The width may be 0 and the height may be the largest 32-bit number; neither is checked
         // against the image data.
         EXPECT_EQ(image(f), (ScanImage{0, 4294967295u, {}, 1, 2, 3}));
       }},
      {with_layer(R"({"image": [1, 1, "QQ==", 0, 0, 1]})"),
       [&](const Font& f) { EXPECT_EQ(image(f).png, (Bytes{65})); }},
      {with_layer(R"({"image": [1, 1, "QUI=", 0, 0, 1]})"),
       [&](const Font& f) { EXPECT_EQ(image(f).png, (Bytes{65, 66})); }},
      {with_layer(R"({"image": [1, 1, "QUJD", 0, 0, 1]})"),
       [&](const Font& f) { EXPECT_EQ(image(f).png, (Bytes{65, 66, 67})); }},
      // Escapes are resolved before decoding.
      {with_layer(R"({"image": [1, 1, "Q\u0055I\/", 0, 0, 1]})"),
       [&](const Font& f) { EXPECT_EQ(image(f).png, (Bytes{65, 66, 63})); }},
      {R"({"scans": [{"name": "s", "layer": {"width": 5}}]})",
       [](const Font& f) {
         ASSERT_EQ(f.scans.size(), 1u);
         EXPECT_EQ(f.scans[0].name, "s");
         EXPECT_EQ(f.scans[0].layer.width, 5.0);
         // A scan must have a name and a layer, while its image may be missing.
         EXPECT_FALSE(f.scans[0].image);
       }},
      {R"({"scans": [["s", {}, null], ["t", [], [1, 2, "", 0, 0, 0]]]})",
       [](const Font& f) {
         ASSERT_EQ(f.scans.size(), 2u);
         // null for the image is the same as leaving it out. The second scan proves that the third
         // position is indeed the image.
         EXPECT_FALSE(f.scans[0].image);
         ASSERT_TRUE(f.scans[1].image);
         EXPECT_EQ(f.scans[1].image->h, 2u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(parse_ok(c.text));
  }
}

TEST(ParseFontText, RulesFixesSpacing) {
  struct Case {
    const char* text;
    std::function<void(const Font&)> check;
  };
  // The spacing cases at the end show the defaults at work: [80] replaces the first number and
  // leaves 15, and {} gives 60 and 15.
  const Case cases[] = {
      {R"({"rules": [{}]})", [](const Font& f) { EXPECT_EQ(f.rules.at(0), Rule{}); }},
      {R"({"rules": [{"min": 0.5}]})",
       [](const Font& f) {
         // The missing max is 0, so this range is empty in the usual sense, yet it is stored as it
         // stands.
         EXPECT_EQ(f.rules.at(0).min, 0.5);
         EXPECT_EQ(f.rules.at(0).max, 0.0);
       }},
      {R"({"rules": [["r", "wght", 2, 1, [["a", "a.alt"], ["b", "b.alt"]]], {"subs": []}]})",
       [](const Font& f) {
         const Rule& r = f.rules.at(0);
         EXPECT_EQ(r.name, "r");
         EXPECT_EQ(r.axis, "wght");
         // Array order is name, axis, min, max, subs. Here too a min of 2 above a max of 1 passes
         // unchanged.
         EXPECT_EQ(r.min, 2.0);
         EXPECT_EQ(r.max, 1.0);
         using Subs = std::vector<std::pair<std::string, std::string>>;
         // Substitutions are two-element arrays and stay in document order, as a list of pairs and
         // not as a map.
         EXPECT_EQ(r.subs, (Subs{{"a", "a.alt"}, {"b", "b.alt"}}));
         EXPECT_TRUE(f.rules.at(1).subs.empty());
       }},
      {R"({"fixes": [["f", "i", "Alternate"], {"kind": "Ligature", "second": "b", "first": "a"}]})",
       [](const Font& f) {
         ASSERT_EQ(f.fixes.size(), 2u);
         EXPECT_EQ(f.fixes[0], (Fix{"f", "i", FixKind::Alternate}));
         // The second entry lists its keys backwards and gives the same record that the array form
         // would.
         EXPECT_EQ(f.fixes[1], (Fix{"a", "b", FixKind::Ligature}));
       }},
      {R"({"spacing": [80]})", [](const Font& f) { EXPECT_EQ(f.spacing, (SpacingParams{80, 15})); }},
      {R"({"spacing": {}})", [](const Font& f) { EXPECT_EQ(f.spacing, (SpacingParams{60, 15})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(parse_ok(c.text));
  }
}

TEST(ParseFontText, CrossSourcesGetNoFixUps) {
  // The fonts inside a cross source are read by the same rules as the outer one but are not
  // completed afterwards: no default master is put in for an empty list, and no index of glyph
  // names is built.
  Font f = parse_ok(R"({"cross": {"a": {}, "b": {"masters": [], "glyphs": [{"name": "x"}]}}})");
  ASSERT_TRUE(f.cross);
  // Source a says nothing about masters and keeps the member's own default of one. Source b states
  // an empty list, which stays empty, whereas at the top level it would be filled.
  ASSERT_EQ(f.cross->a.masters.size(), 1u);
  EXPECT_EQ(f.cross->a.masters[0], default_master());
  EXPECT_TRUE(f.cross->b.masters.empty());
  EXPECT_TRUE(f.cross->b.glyph_index.empty());
  // Lookups in a nested font fall back to the scan.
  EXPECT_EQ(glyph_index_by_name(f.cross->b, "x"), 0u);

  // The same in array form: a cross source is a pair of fonts, and the empty lists given to b
  // reach its masters.
  Font g = parse_ok(R"({"cross": [["a"], ["b", {}, [], []]]})");
  ASSERT_TRUE(g.cross);
  EXPECT_EQ(g.cross->a.format, "a");
  EXPECT_TRUE(g.cross->b.masters.empty());

  // Copies share the cross source.
  Font copy = f;
  EXPECT_EQ(copy.cross.get(), f.cross.get());
  // Two owners, f and its copy. A higher count would mean that the reader kept a reference, and a
  // count of one that copying had cloned the source. Changing a cross source through one copy
  // would therefore show in the other.
  EXPECT_EQ(f.cross.use_count(), 2);
}

TEST(ParseFontText, ModulesAndLiquid) {
  struct Case {
    const char* text;
    std::function<void(const Font&)> check;
  };
  const Case cases[] = {
      {R"({"modules": {}})",
       [](const Font& f) {
         // Asserted before the dereference in the next line, which would be undefined on an empty
         // optional.
         ASSERT_TRUE(f.modules);
         EXPECT_EQ(*f.modules, ModuleGrid{});
         // Written out as numbers, since a comparison with a default ModuleGrid alone would follow
         // a changed default without failing.
         EXPECT_EQ(f.modules->cols, 5u);
         EXPECT_EQ(f.modules->style.shape, (std::array<double, 4>{2, 2, 2, 2}));
       }},
      {R"({"modules": [4, 6, 1]})",
       [](const Font& f) {
         ModuleGrid want;
         // The first three positions are cols, rows and below; the remaining six keep their
         // defaults.
         want.cols = 4;
         want.rows = 6;
         want.below = 1;
         EXPECT_EQ(f.modules, want);
       }},
      {R"({"modules": {"cell": 3, "cols": 18446744073709551615}})",
       [](const Font& f) {
         EXPECT_EQ(f.modules->cell, 3.0);
         // The largest 64-bit count must come through digit for digit. Read by way of a double it
         // would round to 18446744073709551616 and no longer fit.
         EXPECT_EQ(f.modules->cols, 18446744073709551615u);
       }},
      {R"({"modules": {"style": [[1, 2, 3, 4], [5, 6, 7, 8]]}})",
       [](const Font& f) {
         // A style is two arrays of four numbers, shape and then size. Both are required once a
         // style is written.
         EXPECT_EQ(f.modules->style.shape, (std::array<double, 4>{1, 2, 3, 4}));
         EXPECT_EQ(f.modules->style.size, (std::array<double, 4>{5, 6, 7, 8}));
       }},
      {R"({"modules": {"per_master": {"m02": [[0,0,0,0],[0,0,0,0]], "m01": [[1,1,1,1],[1,1,1,1]]}}})",
       [](const Font& f) {
         const auto& pm = f.modules->per_master;
         ASSERT_EQ(pm.size(), 2u);
         // The styles are sorted by master id, so m01 comes first although m02 was written first.
         // Its ones, against m02's zeros, show that the values moved with their keys.
         EXPECT_EQ(pm.begin()->first, "m01");
         EXPECT_EQ(pm.begin()->second.shape[0], 1.0);
       }},
      {R"({"liquid": {}})", [](const Font& f) { EXPECT_EQ(f.liquid, LiquidStyle{}); }},
      {R"({"liquid": [2, 30, 0.1, 0, 0.5, true]})",
       [](const Font& f) {
         // Six of eight positions are given; 6 and 60 are the defaults of the last two.
         EXPECT_EQ(f.liquid, (LiquidStyle{2, 30, 0.1, 0, 0.5, true, 6, 60}));
       }},
      {R"({"liquid_masters": {"m01": {}, "m00": {"mass": 3}}})",
       [](const Font& f) {
         ASSERT_EQ(f.liquid_masters.size(), 2u);
         // An empty object makes an entry with default values, so the master counts as having its
         // own style.
         EXPECT_EQ(f.liquid_masters.at("m01"), LiquidStyle{});
         EXPECT_EQ(f.liquid_masters.at("m00").mass, 3.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(parse_ok(c.text));
  }
}

TEST(ParseFontText, Posters) {
  struct Case {
    std::string text;
    std::function<void(const Font&)> check;
  };
  const Case cases[] = {
      {R"({"posters": [{}, ["Nom"]]})",
       [](const Font& f) {
         ASSERT_EQ(f.posters.size(), 2u);
         const Poster& p = f.posters[0];
         EXPECT_EQ(p, Poster{});
         // The defaults are spelled out beside the comparison with Poster{}, because that
         // comparison alone would still hold if a default were changed by mistake.
         EXPECT_EQ(p.name, "Affiche");
         EXPECT_EQ(p.margins, (std::array<double, 4>{15, 15, 15, 15}));
         EXPECT_EQ(p.grid, (PageGrid{6, 5, 0, 5, 14, true}));
         EXPECT_EQ(p.background, (Color{255, 255, 255}));
         Poster named;
         named.name = "Nom";
         EXPECT_EQ(f.posters[1], named);
       }},
      {with_item(R"({"Text": {}})"),
       [](const Font& f) {
         // The item's single key selects the alternative: Text is index 0 and Shape index 1. The
         // index is checked first, as std::get throws on the wrong one.
         ASSERT_EQ(only_item(f).index(), 0u);
         const TextFrame& t = std::get<TextFrame>(only_item(f));
         EXPECT_EQ(t, TextFrame{});
         EXPECT_EQ(t.w, 80.0);
         EXPECT_EQ(t.color, (Color{17, 17, 17}));
       }},
      {with_item(R"({"Shape": {"kind": "Ellipse"}})"),
       [](const Font& f) {
         ASSERT_EQ(only_item(f).index(), 1u);
         const ShapeItem& s = std::get<ShapeItem>(only_item(f));
         ShapeItem want;
         want.kind = ShapeKind::Ellipse;
         EXPECT_EQ(s, want);
         // A fill that is not mentioned keeps its dark default, while a stroke that is not
         // mentioned is absent. The next case shows that an explicit null is needed to have no
         // fill.
         EXPECT_EQ(s.fill, (Color{17, 17, 17}));
         EXPECT_FALSE(s.stroke);
       }},
      {with_item(R"({"Shape": {"kind": "Ellipse", "fill": null, "stroke": [0, 0, 0]}})"),
       [](const Font& f) {
         const ShapeItem& s = std::get<ShapeItem>(only_item(f));
         // null removes the default fill, so here null and a missing key differ, unlike for the
         // members whose default is empty.
         EXPECT_FALSE(s.fill);
         EXPECT_EQ(s.stroke, (Color{0, 0, 0}));
       }},
      {with_item(R"({"Text": {"vars": [["wght", 700], ["opsz", 0.1]], "align": "Center"}})"),
       [](const Font& f) {
         const TextFrame& t = std::get<TextFrame>(only_item(f));
         ASSERT_EQ(t.vars.size(), 2u);
         EXPECT_EQ(t.vars[0], (std::pair<std::string, float>{"wght", 700.0f}));
         EXPECT_EQ(t.vars[1].second, 0.1f);
         // Axis values are stored in single precision. The float nearest to 0.1 is about
         // 0.1000000015, so after widening it must differ from the double 0.1; equality would mean
         // that the type had changed.
         EXPECT_NE(static_cast<double>(t.vars[1].second), 0.1);
         EXPECT_EQ(t.align, Align::Center);
       }},
      {with_item(R"({"Text": [1, 2, 3, 4, "t", "m", [], 5, 6, 7, "Right", ["liga"], [1, 2, 3]]})"),
       [](const Font& f) {
         const TextFrame& t = std::get<TextFrame>(only_item(f));
         // Thirteen positions fill a whole text frame. The variable axes, an empty list here, come
         // before the size and spacing numbers.
         EXPECT_EQ(t, (TextFrame{1, 2, 3, 4, "t", "m", {}, 5, 6, 7, Align::Right, {"liga"}, {1, 2, 3}}));
       }},
      {with_item(R"({"Shape": ["Path", 1, 2, 3, 4, null, null, 0.5, [[[[0, 0, "Line"]], true]]]})"),
       [](const Font& f) {
         const ShapeItem& s = std::get<ShapeItem>(only_item(f));
         EXPECT_EQ(s.kind, ShapeKind::Path);
         EXPECT_FALSE(s.fill);
         EXPECT_EQ(s.stroke_width, 0.5);
         // The brackets nest as path, contour, nodes and node, and the trailing true belongs to
         // the contour as its closed member. The two nulls before 0.5 are fill and stroke.
         ASSERT_EQ(s.path.size(), 1u);
         EXPECT_TRUE(s.path[0].closed);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(parse_ok(c.text));
  }
}

TEST(ParseFontText, IndexesGlyphNames) {
  Font f = parse_ok(R"({"glyphs": [{"name": "a"}, {"name": "b"}, {"name": "d"},
                                    {"name": "c"}, {"name": "e"}, {"name": "d"}]})");
  // Six glyphs carry five different names, since d occurs twice. The index holds one entry per
  // name.
  EXPECT_EQ(f.glyph_index.size(), 5u);
  // For a repeated name the last glyph wins: d stands at 2 and 5, and 5 is returned.
  EXPECT_EQ(glyph_index_by_name(f, "d"), 5u);
  EXPECT_EQ(glyph_index_by_name(f, "a"), 0u);
  EXPECT_FALSE(glyph_index_by_name(f, "z"));
  // Edited without a rebuild: the stale entry is not trusted.
  f.glyphs[5].name = "f";
  // The index still sends d to glyph 5, which is now called f. The lookup compares the name found
  // there, sees the mismatch and scans the list, which finds the other d at 2.
  EXPECT_EQ(glyph_index_by_name(f, "d"), 2u);
}

// ---- Faults -----------------------------------------------------------------

// "@" marks where the fault must be reported; it is removed before reading.
struct Fault {
  // The first @ is taken as the mark, so a text that needs an @ of its own would have to place it
  // after the mark.
  std::string text;
  // The expected message without its position; expect_fault adds the json_at wrapper with line and
  // column.
  std::string message;
};

void expect_fault(const Fault& c) {
  std::string text = c.text;
  std::size_t at = text.find('@');
  // A case without a mark is an error in the table and is reported as such, not taken as a fault
  // at some default place.
  ASSERT_NE(at, std::string::npos) << "no @ in " << c.text;
  // After the erase, the offset points at the character that followed the mark, which is where the
  // reader should report the fault.
  text.erase(at, 1);
  SCOPED_TRACE(text);
  Result<Font> r = parse_font_text(text);
  ASSERT_FALSE(r.ok());
  json::Position pos = json::position_of(text, at);
  EXPECT_EQ(message_outline(r.message()), "json_at(" + c.message + ", " + std::to_string(pos.line) + ", " +
                                             std::to_string(pos.column) + ")");
}

// When a text has two faults, the one met first is reported. A wrong type in glyphs comes before a
// syntax error further on, and a syntax error in a skipped member comes before a wrong type after
// it. Members with unknown names are thus skipped but still have to be valid JSON.
TEST(ParseFontText, DocumentFaults) {
  // An empty text or one of blanks is faulted at its end, and a byte order mark at its first byte.
  // Comments, single quotes, trailing commas and raw control characters are refused. Font has 18
  // members, so the nineteenth element of the array form is the one pointed at. A repeated key is
  // marked at its second occurrence.
  const Fault cases[] = {
      {"@", "json_end_expected_value"},
      {"  \n @", "json_end_expected_value"},
      {"@\xEF\xBB\xBF{}", "json_value_expected"},
      {"{}\n  @x", "json_trailing"},
      {"{} @{}", "json_trailing"},
      {"@\"text\"", "json_invalid_type(json_kind_string, json_record_form(Font))"},
      {"@null", "json_invalid_type(null, json_record_form(Font))"},
      {"{\"features\": @null}", "json_invalid_type(null, json_kind_string)"},
      {"{\"glyphs\": [],\n @\"glyphs\": []}", "json_duplicate_field_in(glyphs, Font)"},
      {"{\"unknown\": [1, {\"a\": @]}]}", "json_value_expected"},
      {"{\"x\": [1, @]}", "json_value_expected"},
      {"{\"glyphs\": [{\"name\": @1}], \"x\": [1, ]}", "json_invalid_type(json_kind_number, json_kind_string)"},
      {"{\"x\": [1, @], \"glyphs\": 5}", "json_value_expected"},
      {"{\"glyphs\": @{}}", "json_invalid_type(json_kind_object, json_list)"},
      {"{\"groups\": @[]}", "json_invalid_type(json_kind_array, json_map)"},
      {"{\"auto_features\": @1}", "json_invalid_type(json_kind_number, json_kind_boolean)"},
      {"[\"f\", {}, [], [], [], [], {}, \"\", [], [], [], false, null, null, null, null, {}, [], @1]",
       "json_too_many_elements(json_record_members(Font, 18))"},
      {"{\"features\": \"a@\tb\"}", "json_control_character"},
      {"{\"features\": \"a\" @// note\n}", "json_comma_or_brace"},
      {"{\"features\": @'a'}", "json_value_expected"},
      {"{\"masters\": [{}, @]}", "json_value_expected"},
  };
  // A fatal assertion in expect_fault returns from that call alone, so the later cases are still
  // tried.
  for (const Fault& c : cases) expect_fault(c);
}

// The marks follow a few rules. A wrong type or value is reported where the value starts, a
// missing member at the closing brace, a short array at its closing bracket, a long one at the
// first element too many and a repeated key at the second key. If several members are missing, the
// first in the record's own order is named: an axis with nothing but max is told that tag is
// missing.
TEST(ParseFontText, RecordFaults) {
  // Integer members want plain digits: 1000.0 and 1e3 are refused although they are whole, and the
  // message quotes the number as written. Base64 is strict too. QR== is refused because R is 17,
  // whose low four bits are not zero and would be lost, and five signs cannot form whole groups.
  // These faults are placed at the string's opening quote, and the sign's own offset, where there
  // is one, stands in the message.
  const Fault cases[] = {
      // Font-wide records.
      {R"({"info": {"upm": @1000.0}})", "json_integer_range(1000.0, 0, 65535)"},
      {R"({"info": {"upm": @-1}})", "json_integer_range(-1, 0, 65535)"},
      {R"({"info": {"upm": @65536}})", "json_integer_range(65536, 0, 65535)"},
      {R"({"info": {"upm": @1e3}})", "json_integer_range(1e3, 0, 65535)"},
      {R"({"info": {"family": @null}})", "json_invalid_type(null, json_kind_string)"},
      {R"({"info": ["a", "b", "c", "d", "e", "f", "g", "h", "i", "j", 1, 2, 3, @4]})", "json_too_many_elements(json_record_members(Info, 13))"},
      {R"({"info": [@1]})", "json_invalid_type(json_kind_number, json_kind_string)"},
      {R"({"axes": [{"tag": "wght", "name": "W", "min": 1, "default": 2@}]})", "json_missing_field_in(max, Axis)"},
      {R"({"axes": [{"max": 2@}]})", "json_missing_field_in(tag, Axis)"},
      {R"({"axes": [["wght", "W", 1, 2@]]})", "json_invalid_length(4, json_record_members(Axis, 6))"},
      {R"({"axes": [["w", "W", 1, 2, 3, [[1, 2, @3]]]]})", "json_too_many_elements(json_fixed_array(2))"},
      {R"({"axes": [["w", "W", 1, 2, 3, [[1@]]]]})", "json_invalid_length(1, json_fixed_array(2))"},
      {R"({"axes": [["w", "W", 1, 2, 3, [@{}]]]})", "json_invalid_type(json_kind_object, json_fixed_array(2))"},
      {R"({"axes": [["w", "W", 1, 2, 3, @{}]]})", "json_invalid_type(json_kind_object, json_list)"},
      {R"({"masters": [{"ascender": @"800"}]})", "json_invalid_type(json_kind_string, json_kind_number)"},
      {R"({"masters": [{"ascender": @1e309}]})", "json_out_of_range(1e309)"},
      {R"({"masters": [{"location": {"wght": @null}}]})", "json_invalid_type(null, json_kind_number)"},
      {R"({"masters": [{"kerning": {"A": @[]}}]})", "json_invalid_type(json_kind_array, json_map)"},
      {R"({"masters": [{"guides": [[1, 2@]]}]})", "json_invalid_length(2, json_record_members(Guide, 4))"},
      {R"({"masters": [{"guides": [{"x": 1, "angle": 0@}]}]})", "json_missing_field_in(y, Guide)"},
      {R"({"masters": [{"id": "a", @"id": "b"}]})", "json_duplicate_field_in(id, Master)"},
      {R"({"masters": [[@null]]})", "json_invalid_type(null, json_kind_string)"},
      {R"({"instances": [["a", {}, @1]]})", "json_too_many_elements(json_record_members(Instance, 2))"},
      // Glyphs and layers.
      {R"({"glyphs": [{"layers": {}, @"layers": {}}]})", "json_duplicate_field_in(layers, Glyph)"},
      {R"({"glyphs": [{"layers": @[]}]})", "json_invalid_type(json_kind_array, json_map)"},
      {R"({"glyphs": [{"mark": @256}]})", "json_integer_range(256, 0, 255)"},
      {R"({"glyphs": [{"mark": @-1}]})", "json_integer_range(-1, 0, 255)"},
      {R"({"glyphs": [{"mark": @2.5}]})", "json_integer_range(2.5, 0, 255)"},
      {R"({"glyphs": [{"unicodes": [@-1]}]})", "json_integer_range(-1, 0, 4294967295)"},
      {R"({"glyphs": [{"unicodes": [@4294967296]}]})", "json_integer_range(4294967296, 0, 4294967295)"},
      {R"({"glyphs": [{"unicodes": [@65.0]}]})", "json_integer_range(65.0, 0, 4294967295)"},
      {R"({"glyphs": [{"modules": [[1@]]}]})", "json_invalid_length(1, json_fixed_array(2))"},
      {R"({"glyphs": [{"modules": [[1, 2, @3]]}]})", "json_too_many_elements(json_fixed_array(2))"},
      {R"({"glyphs": [{"note": @null}]})", "json_invalid_type(null, json_kind_string)"},
      {R"({"glyphs": [["a", [], {}, false, null, "", [], [], @1]]})", "json_too_many_elements(json_record_members(Glyph, 8))"},
      {R"({"glyphs": [{"liquid": [[@]]}]})", "json_invalid_length(0, json_record_member(LiquidStroke))"},
      {R"({"glyphs": [{"liquid": [{@}]}]})", "json_missing_field_in(nodes, LiquidStroke)"},
      {R"({"glyphs": [{"liquid": [{"nodes": [{"x": 10, "y": 20@}]}]}]})", "json_missing_field_in(r, LiquidNode)"},
      {R"({"glyphs": [{"liquid": [[[[10, 20@]]]]}]})", "json_invalid_length(2, json_record_members(LiquidNode, 3))"},
      {with_layer(R"({"width": @null})"), "json_invalid_type(null, json_kind_number)"},
      {with_layer(R"({"contours": @{}})"), "json_invalid_type(json_kind_object, json_list)"},
      {with_layer(R"([0, [], [], [], [], null, [], null, null, null, [], null, @0])"), "json_too_many_elements(json_record_members(Layer, 12))"},
      {with_layer(R"({"lsb_key": @5})"), "json_invalid_type(json_kind_number, json_kind_string)"},
      {with_layer(R"({"components": [{"base": "a", "xform": [1, 0, 0, 1, 0@]}]})"), "json_invalid_length(5, json_fixed_array(6))"},
      {with_layer(R"({"components": [{"base": "a", "xform": [1, 0, 0, 1, 0, 0, @0]}]})"), "json_too_many_elements(json_fixed_array(6))"},
      {with_layer(R"({"components": [{"base": "a"@}]})"), "json_missing_field_in(xform, Component)"},
      {with_layer(R"({"components": [{"xform": [1, 0, 0, 1, 0, 0]@}]})"), "json_missing_field_in(base, Component)"},
      {with_layer(R"({"components": [["a"@]]})"), "json_invalid_length(1, json_record_members(Component, 2))"},
      {with_layer(R"({"anchors": [["top", 250@]]})"), "json_invalid_length(2, json_record_members(Anchor, 3))"},
      {with_layer(R"({"notes": [{"x": 1, "y": 2@}]})"), "json_missing_field_in(text, Note)"},
      {with_layer(R"({"guides": [@1]})"), "json_invalid_type(json_kind_number, json_record_form(Guide))"},
      // Contours and nodes.
      {with_node(R"({"x": 1, "kind": "Move"@})"), "json_missing_field_in(y, Node)"},
      {with_node(R"({"y": 1@})"), "json_missing_field_in(x, Node)"},
      {with_node(R"({"x": 1, "y": 1, "kind": @"off"})"), "json_unknown_variant(off, json_quoted(Move), json_quoted(Line), json_quoted(Curve), json_quoted(Off))"},
      {with_node(R"({"x": 1, "y": 1, "kind": @"OFF"})"), "json_unknown_variant(OFF, json_quoted(Move), json_quoted(Line), json_quoted(Curve), json_quoted(Off))"},
      // A name that holds the characters delimiting messages stays a name.
      {with_node(R"({"x": 1, "y": 1, "kind": @"\u001eno_file\u001d"})"), "json_unknown_variant(\xEF\xBF\xBDno_file\xEF\xBF\xBD, json_quoted(Move), json_quoted(Line), json_quoted(Curve), json_quoted(Off))"},
      {with_node(R"({"x": 1, "y": 1, "kind": @3})"), "json_invalid_type(json_kind_number, json_enum_form(NodeKind, json_quoted(Move), json_quoted(Line), json_quoted(Curve), json_quoted(Off)))"},
      {with_node(R"({"x": 1, "y": 1, "kind": @null})"), "json_invalid_type(null, json_enum_form(NodeKind, json_quoted(Move), json_quoted(Line), json_quoted(Curve), json_quoted(Off)))"},
      {with_node(R"({"x": 1, "y": 1, "kind": @["Off"]})"), "json_invalid_type(json_kind_array, json_enum_form(NodeKind, json_quoted(Move), json_quoted(Line), json_quoted(Curve), json_quoted(Off)))"},
      {with_node(R"({"x": 1, "y": 1, "kind": {"Off": @1}})"), "json_invalid_type(json_kind_number, null)"},
      {with_node(R"({"x": 1, "y": 1, "kind": {@}})"), "json_enum_object_key(NodeKind, json_quoted(Move), json_quoted(Line), json_quoted(Curve), json_quoted(Off))"},
      {with_node(R"({"x": 1, "y": 1, "kind": {"Off": null, @"Line": null}})"), "json_enum_one_key(NodeKind)"},
      {with_node(R"({"x": 1, "y": 1, "kind": {@"Of": null}})"), "json_unknown_variant(Of, json_quoted(Move), json_quoted(Line), json_quoted(Curve), json_quoted(Off))"},
      {with_node(R"([10, 20@])"), "json_invalid_length(2, json_record_members(Node, 7))"},
      {with_node(R"([10, 20, "Line", false, false, null, null, @1])"), "json_too_many_elements(json_record_members(Node, 7))"},
      {with_node(R"({"x": @"10", "y": 1, "kind": "Line"})"), "json_invalid_type(json_kind_string, json_kind_number)"},
      {with_node(R"({"x": 1, "y": 1, "kind": "Line", "smooth": @1})"), "json_invalid_type(json_kind_number, json_kind_boolean)"},
      {with_node(R"({"x": 1, "y": 1, "kind": "Line", "w": @"1"})"), "json_invalid_type(json_kind_string, json_kind_number)"},
      {with_contour(R"({"closed": false@})"), "json_missing_field_in(nodes, Contour)"},
      {with_contour(R"({"nodes": []@})"), "json_missing_field_in(closed, Contour)"},
      {with_contour(R"([[]@])"), "json_invalid_length(1, json_record_members(Contour, 3))"},
      {with_contour(R"({"closed": true, "nodes": [], @"closed": true})"), "json_duplicate_field_in(closed, Contour)"},
      {with_contour(R"({"closed": true, "nodes": @{}})"), "json_invalid_type(json_kind_object, json_list)"},
      {with_contour(R"([[], false, null, @1])"), "json_too_many_elements(json_record_members(Contour, 3))"},
      // Brushes.
      {with_layer(R"({"ink": {"min": 1, @"min": 2}})"), "json_duplicate_field_in(min, Brush)"},
      {with_layer(R"({"ink": {"nib": @"broad"}})"), "json_unknown_variant(broad, json_quoted(Round), json_quoted(Broad))"},
      {with_layer(R"({"ink": {"nib": @"ROUND"}})"), "json_unknown_variant(ROUND, json_quoted(Round), json_quoted(Broad))"},
      {with_layer(R"({"ink": {"nib": @1}})"), "json_invalid_type(json_kind_number, json_enum_form(Nib, json_quoted(Round), json_quoted(Broad)))"},
      {with_layer(R"({"ink": {"nib": @null}})"), "json_invalid_type(null, json_enum_form(Nib, json_quoted(Round), json_quoted(Broad)))"},
      {with_layer(R"({"ink": {"min": @"30"}})"), "json_invalid_type(json_kind_string, json_kind_number)"},
      {with_layer(R"({"ink": ["a", "Round", 1, 2, 3, 4, 5, 6, 7, 8, @9]})"), "json_too_many_elements(json_record_members(Brush, 10))"},
      {with_layer(R"({"ink": @true})"), "json_invalid_type(true, json_record_form(Brush))"},
      // Scans.
      {with_layer(R"({"image": {"w": @-1, "h": 1, "png": "", "x": 0, "y": 0, "scale": 1}})"), "json_integer_range(-1, 0, 4294967295)"},
      {with_layer(R"({"image": {"w": @1.5, "h": 1, "png": "", "x": 0, "y": 0, "scale": 1}})"), "json_integer_range(1.5, 0, 4294967295)"},
      {with_layer(R"({"image": {"w": @4294967296, "h": 1, "png": "", "x": 0, "y": 0, "scale": 1}})"), "json_integer_range(4294967296, 0, 4294967295)"},
      {with_layer(R"({"image": {"w": 1, "h": 1, "png": "", "x": 0, "y": 0@}})"), "json_missing_field_in(scale, ScanImage)"},
      {with_layer(R"({"image": {"scale": 1@}})"), "json_missing_field_in(w, ScanImage)"},
      {with_layer(R"({"image": [1, 1, "", 0, 0@]})"), "json_invalid_length(5, json_record_members(ScanImage, 6))"},
      {with_layer(R"({"image": [1, 1, @[], 0, 0, 1]})"), "json_invalid_type(json_kind_array, json_kind_string)"},
      {with_layer(R"({"image": [1, 1, @"QQ", 0, 0, 1]})"), "base64_invalid_padding"},
      {with_layer(R"({"image": [1, 1, @"QUI", 0, 0, 1]})"), "base64_invalid_padding"},
      {with_layer(R"({"image": [1, 1, @"Q===", 0, 0, 1]})"), "base64_invalid_symbol(61, 1)"},
      {with_layer(R"({"image": [1, 1, @"QR==", 0, 0, 1]})"), "base64_invalid_last_symbol(82, 1)"},
      {with_layer(R"({"image": [1, 1, @"QUJDR", 0, 0, 1]})"), "base64_invalid_length(5)"},
      {with_layer(R"({"image": [1, 1, @"QUJD\nQUJD", 0, 0, 1]})"), "base64_invalid_symbol(10, 4)"},
      {R"({"scans": [["s", {}@]]})", "json_invalid_length(2, json_record_members(ScanGlyph, 3))"},
      {R"({"scans": [{"layer": {}@}]})", "json_missing_field_in(name, ScanGlyph)"},
      {R"({"scans": [{"name": "s"@}]})", "json_missing_field_in(layer, ScanGlyph)"},
      {R"({"scans": [["s", {}, null, @1]]})", "json_too_many_elements(json_record_members(ScanGlyph, 3))"},
      // Rules, fixes, spacing, cross sources.
      {R"({"rules": [{"subs": [["a", "b", @"c"]]}]})", "json_too_many_elements(json_fixed_array(2))"},
      {R"({"rules": [{"subs": [["a"@]]}]})", "json_invalid_length(1, json_fixed_array(2))"},
      {R"({"rules": [{"subs": [@{"a": "b"}]}]})", "json_invalid_type(json_kind_object, json_fixed_array(2))"},
      {R"({"rules": [{"subs": [["a", @1]]}]})", "json_invalid_type(json_kind_number, json_kind_string)"},
      {R"({"rules": [["", "", 0, 0, [], @1]]})", "json_too_many_elements(json_record_members(Rule, 5))"},
      {R"({"fixes": [{"first": "a", "second": "b"@}]})", "json_missing_field_in(kind, Fix)"},
      {R"({"fixes": [{"kind": "Ligature"@}]})", "json_missing_field_in(first, Fix)"},
      {R"({"fixes": [["a", "b", @"ligature"]]})", "json_unknown_variant(ligature, json_quoted(Ligature), json_quoted(Alternate))"},
      {R"({"fixes": [["a", "b"@]]})", "json_invalid_length(2, json_record_members(Fix, 3))"},
      {R"({"spacing": [1, 2, @3]})", "json_too_many_elements(json_record_members(SpacingParams, 2))"},
      {R"({"cross": {"a": {}@}})", "json_missing_field_in(b, CrossSource)"},
      {R"({"cross": [{}@]})", "json_invalid_length(1, json_record_members(CrossSource, 2))"},
      {R"({"cross": {"a": {"masters": [{"id": @7}]}, "b": {}}})", "json_invalid_type(json_kind_number, json_kind_string)"},
      // Module grid and liquid style.
      {R"({"modules": {"cols": @3.0}})", "json_integer_range(3.0, 0, 18446744073709551615)"},
      {R"({"modules": {"cols": @-1}})", "json_integer_range(-1, 0, 18446744073709551615)"},
      {R"({"modules": {"rows": @18446744073709551616}})", "json_integer_range(18446744073709551616, 0, 18446744073709551615)"},
      {R"({"modules": [1, 2, 3, 4, 5, true, 6, [[0,0,0,0],[0,0,0,0]], {}, @10]})", "json_too_many_elements(json_record_members(ModuleGrid, 9))"},
      {R"({"modules": {"style": {"shape": [1, 2, 3, 4]@}}})", "json_missing_field_in(size, ModuleStyle)"},
      {R"({"modules": {"style": {"shape": [1, 2, 3@], "size": [1, 2, 3, 4]}}})", "json_invalid_length(3, json_fixed_array(4))"},
      {R"({"modules": {"style": {"shape": [1, 2, 3, 4, @5], "size": [1, 2, 3, 4]}}})", "json_too_many_elements(json_fixed_array(4))"},
      {R"({"modules": {"style": @null}})", "json_invalid_type(null, json_record_form(ModuleStyle))"},
      {R"({"modules": {"per_master": {"m01": {@}}}})", "json_missing_field_in(shape, ModuleStyle)"},
      {R"({"liquid": [2, 30, 0.1, 0, 0.5, @1]})", "json_invalid_type(json_kind_number, json_kind_boolean)"},
      {R"({"liquid": {"mirror": @null}})", "json_invalid_type(null, json_kind_boolean)"},
      {R"({"liquid_masters": {"m01": @null}})", "json_invalid_type(null, json_record_form(LiquidStyle))"},
      // Posters.
      {with_item(R"(@"Text")"), "json_invalid_type(json_kind_string, json_poster_item)"},
      {with_item(R"({@"Image": {}})"), "json_unknown_variant(Image, json_quoted(Text), json_quoted(Shape))"},
      {with_item(R"({"Text": {}, @"Shape": {}})"), "json_second_key(json_poster_item)"},
      {with_item(R"({@})"), "json_empty_object(json_poster_item)"},
      {with_item(R"({"Text": {"vars": [["wght"@]]}})"), "json_invalid_length(1, json_fixed_array(2))"},
      {with_item(R"({"Text": {"vars": [@{"wght": 1}]}})"), "json_invalid_type(json_kind_object, json_fixed_array(2))"},
      {with_item(R"({"Text": {"vars": [["wght", @"1"]]}})"), "json_invalid_type(json_kind_string, json_kind_number)"},
      {with_item(R"({"Text": {"vars": [["wght", @1e39]]}})"), "json_out_of_range_f32(1e39)"},
      {with_item(R"({"Text": {"align": @"center"}})"), "json_unknown_variant(center, json_quoted(Left), json_quoted(Center), json_quoted(Right), json_quoted(Justify))"},
      {with_item(R"({"Text": {"color": [1, 2, 3, @4]}})"), "json_too_many_elements(json_fixed_array(3))"},
      {with_item(R"({"Text": {"color": [1, 2@]}})"), "json_invalid_length(2, json_fixed_array(3))"},
      {with_item(R"({"Text": {"color": [1, @256, 3]}})"), "json_integer_range(256, 0, 255)"},
      {with_item(R"({"Text": {"color": @null}})"), "json_invalid_type(null, json_fixed_array(3))"},
      {with_item(R"({"Text": [1, 2, 3, 4, "t", "m", [], 5, 6, 7, "Right", [], [1, 2, 3], @0]})"), "json_too_many_elements(json_record_members(TextFrame, 13))"},
      {with_item(R"({"Shape": {"kind": @"rect"}})"), "json_unknown_variant(rect, json_quoted(Rect), json_quoted(Ellipse), json_quoted(Line), json_quoted(Path))"},
      {with_item(R"({"Shape": {"path": [{"closed": true@}]}})"), "json_missing_field_in(nodes, Contour)"},
      {R"({"posters": [{"grid": @null}]})", "json_invalid_type(null, json_record_form(PageGrid))"},
      {R"({"posters": [{"background": @null}]})", "json_invalid_type(null, json_fixed_array(3))"},
      {R"({"posters": [{"margins": [1, 2, 3@]}]})", "json_invalid_length(3, json_fixed_array(4))"},
      {R"({"posters": [{"grid": {"columns": @1.5}}]})", "json_integer_range(1.5, 0, 18446744073709551615)"},
      {R"({"posters": [["p", 1, 2, [1, 2, 3, 4], {}, [1, 2, 3], [], @0]]})", "json_too_many_elements(json_record_members(Poster, 7))"},
  };
  // Runs the table through the same routine as the document faults, so both share one way of
  // marking positions.
  for (const Fault& c : cases) expect_fault(c);
}

// The columns are written out by hand here, which checks position_of as well; expect_fault relies
// on it and could not notice a mistake shared with the reader.
TEST(ParseFontText, ReportsLinesAndColumns) {
  struct Case {
    const char* text;
    const char* suffix;  // the line and column closing the outline
  };
  // Lines and columns count from 1. In the first text two blanks, the nine characters of the
  // quoted key, a colon and a blank come before the 3, which puts it in column 14. The third text
  // gives 14 again: the tab counts as one column and \r\n as one line break.
  const Case cases[] = {
      {"{\n  \"masters\": 3\n}", ", 2, 14)"},
      {"{\n  \"glyphs\": [\n}", ", 3, 1)"},
      {"{\r\n\t\"features\": 1\r\n}", ", 2, 14)"},
      // Columns count bytes: "é" is two.
      {"{\"info\": {\"family\": \"é\", \"upm\": -5}}", ", 1, 34)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Font> r = parse_font_text(c.text);
    ASSERT_FALSE(r.ok());
    const std::string m = message_outline(r.message());
    // Without this check a shorter message would make the subtraction below wrap around.
    ASSERT_GE(m.size(), std::strlen(c.suffix));
    // With a start position of 0, rfind can match nowhere but at the beginning, so this is a test
    // for a prefix.
    EXPECT_EQ(m.rfind("json_at(", 0), 0u) << m;
    EXPECT_EQ(m.substr(m.size() - std::strlen(c.suffix)), c.suffix) << m;
  }
}

// Depth of a font nested in `k` cross sources: 2k + 1 (each adds the cross
// source object and the font object).
std::string nested_cross(int k, std::string_view innermost) {
  std::string s;
  // b is filled with an empty font because a cross source needs both members; a stays open for the
  // next level. For k = 1 and an innermost {} the text is {"cross": {"b": {}, "a": {}}}, whose
  // inner font is at level 3.
  for (int i = 0; i < k; ++i) s += "{\"cross\": {\"b\": {}, \"a\": ";
  s += innermost;
  // Two braces per round close the cross source and the font that holds it.
  for (int i = 0; i < k; ++i) s += "}}";
  return s;
}

TEST(ParseFontText, NestsAtMost127Levels) {
  // The innermost font is at level 127; its empty list would be the 128th.
  Result<Font> ok = parse_font_text(nested_cross(63, "{}"));
  // 63 rounds give 2 * 63 + 1 = 127, the last level allowed, so the limit itself must be accepted.
  EXPECT_TRUE(ok.ok()) << ok.message();
  std::string deep = nested_cross(63, "{\"axes\": []}");
  Result<Font> bad = parse_font_text(deep);
  ASSERT_FALSE(bad.ok());
  // The wrapping text contains no square bracket, so the first one found is the list that goes too
  // deep.
  std::size_t at = deep.find('[');
  json::Position pos = json::position_of(deep, at);
  // The fault is placed at the bracket that opens the level, not at the end of the text or at the
  // outermost record.
  EXPECT_EQ(message_outline(bad.message()), "json_at(json_too_deep(127), " + std::to_string(pos.line) + ", " +
                                                std::to_string(pos.column) + ")");
  // An enumeration in object form counts as a level as well: here at
  // level 127 (font 117, posters, poster, items, item, shape, path,
  // contour, nodes, node, kind), then at level 128 (font 119, glyphs,
  // glyph, layers, layer, contours, contour, nodes, node, kind).
  std::string at_limit =
      nested_cross(58, with_item(R"({"Shape": {"path": [[[[0, 0, {"Line": null}]], true]]}})"));
  Result<Font> limit = parse_font_text(at_limit);
  // 58 rounds put the font at 117, and the ten levels down to the kind end exactly on 127.
  EXPECT_TRUE(limit.ok()) << limit.message();
  std::string beyond = nested_cross(59, with_node(R"([0, 0, {"Line": null}])"));
  Result<Font> too_deep = parse_font_text(beyond);
  ASSERT_FALSE(too_deep.ok());
  // The search includes the brace, because the level is counted from the object that wraps the
  // name and not from the name.
  json::Position kind_pos = json::position_of(beyond, beyond.find("{\"Line\""));
  // The line is a literal 1, as the built text has no line break.
  EXPECT_EQ(message_outline(too_deep.message()),
            "json_at(json_too_deep(127), 1, " + std::to_string(kind_pos.column) + ")");
  // Skipped values do not count, however deep.
  std::string skipped = "{\"lib\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
  // The brackets belong to a member that Font does not know. A reader that called itself for each
  // of the 200000 levels would risk running out of stack, so skipping has to work without such
  // recursion.
  EXPECT_TRUE(parse_font_text(skipped).ok());
}

TEST(ParseFontText, NoPartialFont) {
  // A fault after complete glyphs still gives nothing but the message.
  Result<Font> r = parse_font_text(R"({"glyphs": [{"name": "a"}, {"name": "b"}], "masters": 1})");
  // The result holds either a font or a message, so the two complete glyphs are not available to
  // the caller.
  ASSERT_FALSE(r.ok());
  // Column 55 is the 1 after "masters", the first value of the wrong type.
  EXPECT_EQ(message_outline(r.message()), "json_at(json_invalid_type(json_kind_number, json_list), 1, 55)");
}

// ---- The hand-made file with every record kind ------------------------------

TEST(LoadFontFile, ReadsEveryRecordKind) {
  Result<Font> r = load_font_file(std::filesystem::path(TV_FIXTURES) / "native/every-record.tarvenel");
  // Stops here on failure, because taking the value of a failed result would make the rest
  // meaningless.
  ASSERT_TRUE(r.ok()) << r.message();
  // Refers into r, which therefore has to stay alive to the end of the test.
  const Font& f = r.value();

  EXPECT_EQ(f.format, "tarvenel/1");
  // Compared as a whole, so a string stored in the wrong member fails too. The accented letters
  // check that UTF-8 text passes through unchanged.
  EXPECT_EQ(f.info, (Info{"Épreuve", "Anne Dupré", "https://example.org/anne", "Fonderie",
                          "https://example.org", "© 2024", "OFL", "https://openfontlicense.org",
                          "Every record kind", "FDRY", 2, 5, 2048}));

  ASSERT_EQ(f.axes.size(), 2u);
  // The numbers are min, default and max, followed by the map's pairs.
  EXPECT_EQ(f.axes[0], (Axis{"wght", "Graisse", 100, 400, 900, {{100, 20}, {400, 80}, {900, 180}}}));
  EXPECT_EQ(f.axes[1], (Axis{"wdth", "Chasse", 75, 100, 125, {}}));

  ASSERT_EQ(f.masters.size(), 2u);
  const Master& m1 = f.masters[0];
  EXPECT_EQ(m1.id, "m01");
  EXPECT_EQ(m1.name, "Light");
  EXPECT_EQ(m1.location, (Location{{"wdth", 100}, {"wght", 100}}));
  EXPECT_EQ(m1.ascender, 780);
  EXPECT_EQ(m1.descender, -220);
  EXPECT_EQ(m1.x_height, 480);
  EXPECT_EQ(m1.cap_height, 690);
  // Negative and fractional values show that the metrics are not cut down to whole numbers.
  EXPECT_EQ(m1.italic_angle, -12.5);
  EXPECT_EQ(m1.line_gap, 10);
  // The outer key is the left side and the inner key the right. The key @L_T is also the name of a
  // group checked further down; the reader keeps it as plain text here.
  EXPECT_EQ(m1.kerning, (Kerning{{"@L_T", {{"o", -25.5}}}, {"A", {{"V", -80}, {"W", -40}}}}));
  EXPECT_EQ(m1.guides, (std::vector<Guide>{{0, 500, 0, true}, {10, 20, 90, false}}));
  // Built from a plain Master with just the members the file states, so the comparison also covers
  // the defaults of the rest, such as empty kerning and guides.
  Master m2;
  m2.id = "m02";
  m2.name = "Bold";
  m2.location = {{"wght", 900}};
  m2.ascender = 800;
  m2.descender = -200;
  EXPECT_EQ(f.masters[1], m2);

  ASSERT_EQ(f.instances.size(), 2u);
  EXPECT_EQ(f.instances[0], (Instance{"Regular", {{"wght", 400}}}));
  EXPECT_EQ(f.instances[1], (Instance{"Black", {{"wdth", 75}, {"wght", 900}}}));

  ASSERT_EQ(f.glyphs.size(), 3u);
  const Glyph& a = f.glyphs[0];
  EXPECT_EQ(a.name, "A");
  EXPECT_EQ(a.unicodes, (std::vector<std::uint32_t>{65, 97}));
  EXPECT_TRUE(a.export_);
  EXPECT_EQ(a.mark, 7);
  EXPECT_EQ(a.note, "capitale");
  EXPECT_EQ(a.modules, (std::vector<std::array<std::uint8_t, 2>>{{0, 1}, {255, 3}}));
  // Two strokes, the second without nodes: an empty stroke keeps its place in the list.
  ASSERT_EQ(a.liquid.size(), 2u);
  EXPECT_EQ(a.liquid[0].nodes, (std::vector<LiquidNode>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_TRUE(a.liquid[1].nodes.empty());
  ASSERT_EQ(a.layers.size(), 2u);
  // A layer key in braces is stored as written, beside the one named after a master.
  EXPECT_EQ(a.layers.at("{wght=400}"), layer_of_width(300));

  const Layer& l = a.layers.at("m01");
  EXPECT_EQ(l.width, 600);
  ASSERT_EQ(l.contours.size(), 2u);
  const Contour& c0 = l.contours[0];
  EXPECT_TRUE(c0.closed);
  // This contour has no brush of its own although its layer has one, as checked below. The reader
  // does not copy the layer's brush down, so finding the brush in force is left to its users.
  EXPECT_FALSE(c0.ink);
  ASSERT_EQ(c0.nodes.size(), 3u);
  // The last two members are w and cap; empty braces mean absent, not zero.
  EXPECT_EQ(c0.nodes[0], (Node{0, 0, NodeKind::Line, false, false, {}, {}}));
  EXPECT_EQ(c0.nodes[1], (Node{300, 700, NodeKind::Line, true, false, {}, {}}));
  EXPECT_EQ(c0.nodes[2], (Node{600, 0, NodeKind::Line, false, true, {}, {}}));
  const Contour& c1 = l.contours[1];
  EXPECT_FALSE(c1.closed);
  ASSERT_EQ(c1.nodes.size(), 4u);
  // Unlike the closed contour, which starts with a Line node, this open one starts with a Move
  // node.
  EXPECT_EQ(c1.nodes[0], (Node{100, 100, NodeKind::Move, false, false, 0.5, 30.0}));
  EXPECT_EQ(c1.nodes[1], (Node{150, 200, NodeKind::Off, false, false, {}, {}}));
  EXPECT_EQ(c1.nodes[2], (Node{250, 200, NodeKind::Off, false, false, {}, {}}));
  // cap is given while w is not, so the two optional numbers do not depend on each other.
  EXPECT_EQ(c1.nodes[3], (Node{300, 100, NodeKind::Curve, true, true, {}, -45.0}));
  // The contour's brush differs in each number from the layer's, so mixing the two up could not go
  // unnoticed.
  EXPECT_EQ(c1.ink, (Brush{"Plume", Nib::Broad, 20, 60, 1, 10, 30, 5, 0.25, 2}));
  EXPECT_EQ(l.components, (std::vector<Component>{{"B", {1, 0, 0, 1, 50, 0}}, {"C", {-1, 0, 0, 1, 500, 0}}}));
  EXPECT_EQ(l.anchors, (std::vector<Anchor>{{"top", 300, 700}, {"bottom", 300, 0}}));
  EXPECT_EQ(l.guides, (std::vector<Guide>{{1, 2, 45, false}}));
  EXPECT_EQ(l.ink, (Brush{"Feutre", Nib::Round, 56, 72, 1.4, 90, 0, 0, 0.6, 0}));
  ASSERT_EQ(l.background.size(), 1u);
  EXPECT_EQ(l.background[0].nodes, (std::vector<Node>{{0, 0, NodeKind::Line, false, false, {}, {}}}));
  // Background contours are full contours with their own closed flag, kept apart from the layer's
  // drawing.
  EXPECT_FALSE(l.background[0].closed);
  EXPECT_EQ(l.lsb_key, "=H");
  // The key missing between two given ones must stay empty rather than take over a neighbour's
  // value.
  EXPECT_FALSE(l.rsb_key);
  EXPECT_EQ(l.width_key, "=600");
  EXPECT_EQ(l.notes, (std::vector<Note>{{5, 6, "à revoir"}, {7, 8, "ok"}}));
  // Four bytes cannot be a whole PNG image, so this shows that the data is decoded from base64 but
  // not opened, and that w and h are taken from the file's own numbers.
  EXPECT_EQ(l.image, (ScanImage{2, 1, {137, 80, 78, 71}, 10, -10, 0.5}));

  const Glyph& b = f.glyphs[1];
  EXPECT_EQ(b.name, "B");
  EXPECT_EQ(b.unicodes, (std::vector<std::uint32_t>{66}));
  ASSERT_EQ(b.layers.size(), 1u);
  // A layer written as an empty record still exists under its key with default values.
  EXPECT_EQ(b.layers.at("m02"), Layer{});
  EXPECT_FALSE(b.export_);
  EXPECT_FALSE(b.mark);
  EXPECT_EQ(f.glyphs[2], Glyph{});

  EXPECT_EQ(f.groups, (std::map<std::string, std::vector<std::string>>{
                          {"@L_T", {"T", "Y"}}, {"ronds", {"o", "c"}}}));
  // The feature code is kept as raw text with its line break; it is not parsed while reading.
  EXPECT_EQ(f.features, "feature liga { sub f i by fi; } liga;\n");

  ASSERT_EQ(f.rules.size(), 2u);
  EXPECT_EQ(f.rules[0], (Rule{"dollar", "wght", 600, 900, {{"dollar", "dollar.bold"}}}));
  // A max of 0 below the min of 0.5 is kept here as in the smaller rule cases.
  EXPECT_EQ(f.rules[1], (Rule{"cent", "wght", 0.5, 0, {}}));
  EXPECT_EQ(f.fixes, (std::vector<Fix>{{"f", "i", FixKind::Ligature}, {"T", "o", FixKind::Alternate}}));

  ASSERT_EQ(f.scans.size(), 2u);
  EXPECT_EQ(f.scans[0].name, "esquisse");
  // The layer of a scan is an ordinary layer, so the same helper describes it.
  EXPECT_EQ(f.scans[0].layer, layer_of_width(500));
  EXPECT_EQ(f.scans[0].image, (ScanImage{3, 4, {0, 1, 2}, 1, 2, 3}));
  // The absent image is stated as nullopt, which distinguishes it from an image with default
  // values.
  EXPECT_EQ(f.scans[1], (ScanGlyph{"croquis", Layer{}, std::nullopt}));

  EXPECT_TRUE(f.auto_features);

  ASSERT_TRUE(f.cross);
  EXPECT_EQ(f.cross->a.format, "a");
  // An inner font with an empty list keeps no master at all, while the top-level font would have
  // been given one.
  EXPECT_TRUE(f.cross->a.masters.empty());
  EXPECT_EQ(f.cross->b.format, "b");
  EXPECT_EQ(f.cross->b.info.family, "Autre");
  ASSERT_EQ(f.cross->b.masters.size(), 1u);
  EXPECT_EQ(f.cross->b.masters[0].id, "x1");
  ASSERT_EQ(f.cross->b.glyphs.size(), 1u);
  EXPECT_EQ(f.cross->b.glyphs[0].name, "z");
  // b has a glyph but no index, so a lookup in it goes through the scan.
  EXPECT_TRUE(f.cross->b.glyph_index.empty());

  ASSERT_TRUE(f.modules);
  const ModuleGrid& g = *f.modules;
  EXPECT_EQ(g.cols, 7u);
  EXPECT_EQ(g.rows, 9u);
  EXPECT_EQ(g.below, 3u);
  EXPECT_EQ(g.cell, 12.5);
  EXPECT_EQ(g.bridge, 0.5);
  EXPECT_FALSE(g.diagonals);
  EXPECT_EQ(g.fillet, 1.5);
  EXPECT_EQ(g.style, (ModuleStyle{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  // Entries are found by master id, and both styles are complete since a style has no optional
  // part.
  EXPECT_EQ(g.per_master, (std::map<std::string, ModuleStyle>{
                              {"m01", {{2, 2, 2, 2}, {3, 3, 3, 3}}}, {"m02", {{0, 0, 0, 0}, {1, 1, 1, 1}}}}));
  EXPECT_EQ(f.liquid, (LiquidStyle{2, 30, 0.1, 0, 0.5, true, 6, 60}));
  EXPECT_EQ(f.spacing, (SpacingParams{70, 15}));
  // Starts from the default style and changes the two members that the file states for m02; the
  // empty entry for m01 stays a default style.
  LiquidStyle m02_style;
  m02_style.radius = 12;
  m02_style.mirror = true;
  EXPECT_EQ(f.liquid_masters, (std::map<std::string, LiquidStyle>{{"m01", {}}, {"m02", m02_style}}));

  ASSERT_EQ(f.posters.size(), 2u);
  const Poster& p = f.posters[0];
  EXPECT_EQ(p.name, "Affiche A3");
  EXPECT_EQ(p.width, 297);
  EXPECT_EQ(p.height, 420);
  EXPECT_EQ(p.margins, (std::array<double, 4>{10, 12, 14, 16}));
  EXPECT_EQ(p.grid, (PageGrid{12, 4, 3, 6, 12, false}));
  EXPECT_EQ(p.background, (Color{250, 240, 230}));
  ASSERT_EQ(p.items.size(), 4u);
  // The expected axis values are written with an f suffix because they are stored as floats; 0.1
  // as a double would not be the same value.
  EXPECT_EQ(std::get<TextFrame>(p.items[0]),
            (TextFrame{10, 20, 100, 50, "Bonjour", "m02", {{"wght", 700.0f}, {"wdth", 0.1f}}, 24, 28,
                       -5, Align::Justify, {"liga", "ss01"}, {0, 0, 255}}));
  ShapeItem path;
  path.kind = ShapeKind::Path;
  // Has to be cleared by hand, since a plain ShapeItem comes with a dark fill.
  path.fill = std::nullopt;
  path.stroke = Color{1, 2, 3};
  path.stroke_width = 1.5;
  // Three corner nodes in a closed contour without a brush: shapes in posters use the same contour
  // type as glyphs.
  path.path = {Contour{{{0, 0, NodeKind::Line, false, false, {}, {}},
                        {10, 0, NodeKind::Line, false, false, {}, {}},
                        {10, 10, NodeKind::Line, false, false, {}, {}}},
                       true,
                       std::nullopt}};
  EXPECT_EQ(std::get<ShapeItem>(p.items[1]), path);
  // Sets no fill, so this shape is expected to keep the default one, in contrast to the path
  // before it.
  ShapeItem ellipse;
  ellipse.kind = ShapeKind::Ellipse;
  ellipse.x = 5;
  ellipse.y = 6;
  EXPECT_EQ(std::get<ShapeItem>(p.items[2]), ellipse);
  // An empty Text item still takes its place in the list and has a default frame's values.
  EXPECT_EQ(std::get<TextFrame>(p.items[3]), TextFrame{});
  Poster empty;
  empty.name = "Vide";
  EXPECT_EQ(f.posters[1], empty);

  // Three glyphs and three entries: the glyph written as an empty record is indexed as well.
  EXPECT_EQ(f.glyph_index.size(), 3u);
  EXPECT_EQ(glyph_index_by_name(f, "B"), 1u);
  EXPECT_EQ(glyph_index_by_name(f, ""), 2u);
}

// ---- File errors ------------------------------------------------------------

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so a writable array is needed, and it creates a
    // new directory each time. Test runs side by side do not meet in it.
    char tmpl[] = "/tmp/tv-native-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  // Runs on the early return of a failed assertion too, so files written by a failing test do not
  // stay behind.
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& p, std::string_view bytes) {
  // Binary mode keeps the bytes as given, which matters for texts that are deliberately not UTF-8.
  // The stream closes on return, so the file is complete before a test loads it.
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(LoadFontFile, GivesTheSystemsErrorText) {
  TempDir dir;
  Result<Font> missing = load_font_file(dir.path() / "absent.tarvenel");
  ASSERT_FALSE(missing.ok());
  // The outline shows a message of its own for a missing file, so callers can tell it from a fault
  // in the JSON.
  EXPECT_EQ(message_outline(missing.message()), "system_missing");

  // A directory can be opened for reading on Linux, so it needs an answer of its own instead of a
  // read that fails later.
  Result<Font> folder = load_font_file(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(message_outline(folder.message()), "system_is_a_folder");

  // Not UTF-8: refused before any JSON is read (the text is not JSON either).
  write_file(dir.path() / "latin1.tarvenel", "{\"info\": {\"family\": \"\xE9\"}} garbage");
  Result<Font> latin1 = load_font_file(dir.path() / "latin1.tarvenel");
  ASSERT_FALSE(latin1.ok());
  // The number is a byte offset from 0, not a line and column: 21 bytes come before the byte E9.
  EXPECT_EQ(message_outline(latin1.message()), "text_not_utf8(21)");

  write_file(dir.path() / "ok.mondrevel", "{\"features\": \"caf\xC3\xA9\"}\n");
  // The other file ending makes no difference, so the loader does not choose by name. The line
  // break after the closing brace is accepted as well.
  Result<Font> ok = load_font_file(dir.path() / "ok.mondrevel");
  ASSERT_TRUE(ok.ok()) << ok.message();
  EXPECT_EQ(ok->features, "caf\xC3\xA9");

  write_file(dir.path() / "empty.tarvenel", "");
  Result<Font> empty = load_font_file(dir.path() / "empty.tarvenel");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(message_outline(empty.message()), "json_at(json_end_expected_value, 1, 1)");
}

// A font streamed through a pipe has no size to map: it is read piece by piece.
TEST(LoadFontFile, ReadsAFontFromAPipe) {
  TempDir dir;
  const std::filesystem::path fifo = dir.path() / "piped.tarvenel";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 200000 letters exceed the 65536 bytes that a Linux pipe holds by default, so the text cannot
  // arrive in one piece and the loader has to go on reading until the end.
  std::string text = "{\"features\": \"" + std::string(200000, 'a') + "\"}";
  // Opening a FIFO blocks until the other end is opened too, so writer and reader need separate
  // threads. The text is captured by reference and outlives the thread, which is joined below.
  std::thread writer([&] { write_file(fifo, text); });
  Result<Font> r = load_font_file(fifo);
  // Joined before the first assertion: returning early with a thread still joinable would end the
  // whole program.
  writer.join();
  ASSERT_TRUE(r.ok()) << r.message();
  // The full length proves that no piece was lost or read twice.
  EXPECT_EQ(r->features.size(), 200000u);
}

}  // namespace
}  // namespace reader_test
}  // namespace tv

namespace tv {
namespace reader_test {
namespace {

// Numbers that the readers accept as JSON but that later steps cannot bear
// (a cubic-to-quadratic recursion that overflows the stack, a brush that
// never converges): the whole source is refused, the message naming the
// glyph and the number; at the bound itself the source still reads.
TEST(ParseFontText, RefusesHostileNumbersNamingTheGlyph) {
  // Puts the given members into the second node of a closed contour whose first node lies at the
  // origin. The text must not end in a comma, since the closing brace follows at once.
  auto node = [](std::string_view members) {
    return with_contour(R"({"closed": true, "nodes": [{"x": 0, "y": 0, "kind": "Line"}, {"kind": "Line", )" +
                        std::string(members) + "}]}");
  };
  struct Case {
    std::string text;
    std::string fault;  // empty: the font reads
  };
  // The bounds apply to the absolute value and include the bound: 1000000 and -1000000 read,
  // 1000000.5 does not. A component's scale may go up to 1000, the other numbers here up to
  // 1000000. The value is printed from the number and not quoted, so 2e6 appears as 2e+06. A brush
  // without a name is reported under its default name.
  const std::vector<Case> cases = {
      {node(R"("x": 1e308, "y": 0)"), "bound_glyph(g, bound_exceeded(bound_coordinate, 1e+308, 1000000))"},
      {node(R"("x": 0, "y": -1e308)"), "bound_glyph(g, bound_exceeded(bound_coordinate, -1e+308, 1000000))"},
      {node(R"("x": 1000000.5, "y": 0)"), "bound_glyph(g, bound_exceeded(bound_coordinate, 1000000.5, 1000000))"},
      {node(R"("x": -1000000, "y": 1000000)"), ""},
      {node(R"("x": 0, "y": 0, "w": 1e308)"), "bound_glyph(g, bound_exceeded(bound_node_pressure, 1e+308, 1000000))"},
      {node(R"("x": 0, "y": 0, "cap": -1e300)"), "bound_glyph(g, bound_exceeded(bound_node_cap, -1e+300, 1000000))"},
      {with_layer(R"({"width": 1e12})"), "bound_glyph(g, bound_exceeded(bound_advance, 1e+12, 1000000))"},
      {with_layer(R"({"ink": {"min": 1e308}})"), "bound_glyph(g, bound_exceeded(bound_brush_number(Pinceau), 1e+308, 1000000))"},
      {with_layer(R"({"ink": {"name": "Fou", "gamma": -1e308}})"), "bound_glyph(g, bound_exceeded(bound_brush_number(Fou), -1e+308, 1000000))"},
      {with_contour(R"({"nodes": [], "closed": false, "ink": {"melt": 1e200}})"), "bound_glyph(g, bound_exceeded(bound_brush_number(Pinceau), 1e+200, 1000000))"},
      {with_layer(R"({"components": [{"base": "x", "xform": [1e300, 0, 0, 1, 0, 0]}]})"), "bound_glyph(g, bound_exceeded(bound_component_scale(x), 1e+300, 1000))"},
      {with_layer(R"({"components": [{"base": "x", "xform": [1, 0, 0, 1, 0, 2e6]}]})"), "bound_glyph(g, bound_exceeded(bound_component_offset(x), 2e+06, 1000000))"},
      {with_layer(R"({"anchors": [{"name": "top", "x": 1e9, "y": 0}]})"), "bound_glyph(g, bound_exceeded(bound_anchor(top), 1e+09, 1000000))"},
      {R"({"glyphs": [{"name": "q", "liquid": [[[[10, 20, 1e307]]]]}]})", "bound_glyph(q, bound_exceeded(bound_radius, 1e+307, 1000000))"},
  };
  for (const Case& c : cases) {
    Result<Font> r = parse_font_text(c.text);
    // An empty string in this table stands for "must read", which lets the accepted case sit next
    // to the refused ones.
    if (c.fault.empty()) {
      EXPECT_TRUE(r.ok()) << c.text << "\n" << r.message();
    } else {
      ASSERT_FALSE(r.ok()) << c.text;
      // The outline begins with bound_glyph and has no json_at around it: these limits are
      // reported by glyph name rather than by line and column.
      EXPECT_EQ(message_outline(r.message()), c.fault) << c.text;
    }
  }
}

// A device gives bytes without end and is refused before any is read; a
// FIFO is still read as a pipe (above).
TEST(LoadFontFile, RefusesDevices) {
  // /dev/zero has no end, so a loader that tried to read it whole would not return from this call.
  Result<Font> zero = load_font_file("/dev/zero");
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(message_outline(zero.message()), "not_a_regular_file");
}

}  // namespace
}  // namespace reader_test
}  // namespace tv
