/*
 * Checks the way from a UFO folder on disk to the Font model, both through load_ufo and through
 * its separate steps. The tests write small folders with write_ufo or use the Edge fixture, load
 * them, and compare names, layers, metrics and messages with exact values. The separate route is
 * read_ufo, then master_from_ufo, import_ufo_glyphs once per source, and fill_missing_layers at
 * the end; one test holds load_ufo to the result of that route. A UFO loaded alone gives the
 * master m01, which is why that key is used to reach its layers.
 */
#include "core/ufo/ufo_import.h"

#include "core/model/design_space.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/core/ufo/support.h"
#include "core/base/message.h"

namespace tv {
namespace ufo_import_test {
namespace {

using testing::plist;
using testing::TempDir;
using testing::write_ufo;

const std::filesystem::path edge = std::filesystem::path(TV_FIXTURES) / "ufo" / "Edge.ufo";

// Returns the names in the font's glyph order, so one comparison checks both which glyphs exist
// and where they stand.
std::vector<std::string> names(const Font& f) {
  std::vector<std::string> out;
  for (const Glyph& g : f.glyphs) out.push_back(g.name);
  return out;
}

// Builds an expected node in one expression; smooth defaults to false, so corners and control
// points need not mention it.
Node node(double x, double y, NodeKind k, bool smooth = false) {
  Node n;
  n.x = x;
  n.y = y;
  n.kind = k;
  n.smooth = smooth;
  return n;
}

TEST(LoadUfo, ReadsTheEdgeFixture) {
  Result<Font> r = load_ufo(edge);
  ASSERT_TRUE(r.ok()) << r.message();
  const Font& f = *r;

  EXPECT_EQ(f.format, "tarvenel/1");
  EXPECT_EQ(f.info.family, "Edge");
  EXPECT_EQ(f.info.vendor_id, "TVNL");
  EXPECT_EQ(f.info.version_major, 2);
  // The minor version keeps its low 16 bits: 70001 - 65536 = 4465.
  EXPECT_EQ(f.info.version_minor, 70001 & 0xFFFF);
  EXPECT_EQ(f.features, "languagesystem DFLT dflt;\nfeature liga { sub a q by q; } liga;\n");
  EXPECT_TRUE(f.axes.empty());

  ASSERT_EQ(f.masters.size(), 1u);
  const Master& m = f.masters[0];
  EXPECT_EQ(m.id, "m01");
  EXPECT_EQ(m.name, "Light");
  // The half unit must survive: the master's metrics are not rounded to whole units.
  EXPECT_EQ(m.ascender, 750.5);
  EXPECT_EQ(m.descender, -200.0);
  EXPECT_EQ(m.line_gap, 90.0);
  EXPECT_TRUE(m.location.empty());
  Kerning kerning{{"a", {{"public.kern2.x", 3.0}, {"q", 12.5}}}, {"public.kern1.round", {{"a", -20.0}}}};
  EXPECT_EQ(m.kerning, kerning);

  // The order of public.glyphOrder without its absent and non-text names,
  // then the rest in byte order.
  EXPECT_EQ(names(f), (std::vector<std::string>{"q", "a", "B"}));
  EXPECT_EQ(f.glyph_index.size(), 3u);
  // The index has to agree with the reordered list, where B comes third, at position 2.
  EXPECT_EQ(glyph_index_by_name(f, "B"), 2u);
  EXPECT_FALSE(f.glyphs[0].export_);
  EXPECT_TRUE(f.glyphs[1].export_);
  EXPECT_EQ(f.groups.at("public.kern1.round"), (std::vector<std::string>{"o", "q"}));
  EXPECT_TRUE(f.groups.at("caps").empty());

  const Glyph& a = f.glyphs[1];
  EXPECT_EQ(a.unicodes, (std::vector<std::uint32_t>{0x61, 0xAA}));
  EXPECT_EQ(a.note, "round a");
  ASSERT_EQ(a.layers.size(), 1u);
  const Layer& l = a.layers.at("m01");
  EXPECT_EQ(l.width, 520.0);
  ASSERT_EQ(l.contours.size(), 3u);  // the contour without points is dropped
  // Closed: turned to start at the first on-curve point.
  EXPECT_TRUE(l.contours[0].closed);
  // The closing curve runs back to the first node, so that node has the kind Curve and the two
  // controls of the curve stand at the end of the list.
  EXPECT_EQ(l.contours[0].nodes,
            (std::vector<Node>{node(100, 0, NodeKind::Curve, true), node(100, 100, NodeKind::Line),
                               node(0, 100, NodeKind::Off), node(0, 0, NodeKind::Off)}));
  // Open: kept as written.
  EXPECT_FALSE(l.contours[1].closed);
  EXPECT_EQ(l.contours[1].nodes,
            (std::vector<Node>{node(10, 10, NodeKind::Move), node(20, 20, NodeKind::Line),
                               node(30, 20, NodeKind::Off)}));
  // Closed and all off-curve: a quadratic contour, its on-curve points
  // implied halfway between the two controls, raised to cubic.
  EXPECT_TRUE(l.contours[2].closed);
  // Two controls give two curves, each with one on-curve node and two cubic controls: 2 * 3 = 6
  // nodes.
  ASSERT_EQ(l.contours[2].nodes.size(), 6u);
  // The point halfway from the first control to the second is also the one halfway back, so the
  // on-curve nodes 0 and 3 share one position.
  for (std::size_t i : {0u, 3u}) {
    EXPECT_EQ(l.contours[2].nodes[i], node(5.5, 5.5, NodeKind::Curve, true)) << i;
  }
  ASSERT_EQ(l.components.size(), 1u);
  // The first four numbers leave the shape as it is and the last two move it, so q is placed 100
  // units to the right.
  EXPECT_EQ(l.components[0], (Component{"q", {1, 0, 0, 1, 100, 0}}));
  EXPECT_EQ(l.anchors, (std::vector<Anchor>{{"bottom", 250, 0}}));
  EXPECT_EQ(l.lsb_key, "=n");         // from the second key
  EXPECT_EQ(l.rsb_key, std::nullopt);  // own key present but not a text
  EXPECT_EQ(l.width_key, "=600");     // own key first
  // Background: the contours of the background glyph, nothing else of it.
  ASSERT_EQ(l.background.size(), 2u);
  EXPECT_TRUE(l.background[0].closed);
  EXPECT_FALSE(l.background[1].closed);

  // Quadratic contours come back cubic; the one the format forbids is gone.
  const Layer& q = f.glyphs[0].layers.at("m01");
  ASSERT_EQ(q.contours.size(), 1u);
  EXPECT_TRUE(q.contours[0].closed);
  // A quadratic control is raised by going two thirds of the way to it from each end. With the
  // ends (0, 0) and (90, 0) and the control (30, 60), this gives (20, 40) and (90 - 40, 40) = (50,
  // 40). The first node is a Line because the contour closes with a straight segment from (90, 0)
  // to (0, 90).
  EXPECT_EQ(q.contours[0].nodes,
            (std::vector<Node>{node(0, 90, NodeKind::Line), node(0, 0, NodeKind::Line),
                               node(20, 40, NodeKind::Off), node(50, 40, NodeKind::Off),
                               node(90, 0, NodeKind::Curve)}));
  EXPECT_TRUE(q.background.empty());

  const Layer& b = f.glyphs[2].layers.at("m01");
  EXPECT_EQ(b.width, 0.0);  // a glyph without advance
}

// Each row puts a few keys in fontinfo.plist and states the complete result, so a row also shows
// that keys it leaves out get their defaults.
TEST(InfoFromFontinfo, AppliesDefaultsAndLimits) {
  struct Case {
    const char* fontinfo;
    const char* family;
    std::uint16_t upm;
    double ascender, descender, x_height, cap_height;
    std::uint16_t major, minor;
  };
  // An absent family name gets the default, but an empty one stays empty. The missing metrics are
  // 0.8, -0.2, 0.5 and 0.7 of the em as written, before it is limited: 70000 gives an ascender of
  // 56000 although upm stops at 65535, and 2048.6 is cut to 2048 only in upm. An em of -5 becomes
  // 0 in upm but still gives a descender of 1. A negative major version becomes 0, while 65537
  // wraps to 1; a minor version of -1 wraps to 65535.
  const Case cases[] = {
      {"", "Sans titre", 1000, 800, -200, 500, 700, 1, 0},
      {"<key>familyName</key><string></string>", "", 1000, 800, -200, 500, 700, 1, 0},
      {"<key>unitsPerEm</key><real>2048.6</real>", "Sans titre", 2048, 0.8 * 2048.6, -0.2 * 2048.6,
       0.5 * 2048.6, 0.7 * 2048.6, 1, 0},
      {"<key>unitsPerEm</key><integer>70000</integer>", "Sans titre", 65535, 56000, -14000, 35000,
       49000, 1, 0},
      {"<key>unitsPerEm</key><integer>-5</integer><key>ascender</key><integer>3</integer>",
       "Sans titre", 0, 3, 1, -2.5, -3.5, 1, 0},
      {"<key>versionMajor</key><integer>-3</integer><key>versionMinor</key><integer>-1</integer>",
       "Sans titre", 1000, 800, -200, 500, 700, 0, 65535},
      {"<key>versionMajor</key><integer>65537</integer>", "Sans titre", 1000, 800, -200, 500, 700, 1, 0},
  };
  for (const Case& c : cases) {
    // The checks below are shared by the rows, so the trace tells which fontinfo text failed.
    SCOPED_TRACE(c.fontinfo);
    TempDir dir;
    write_ufo(dir.path(), {}, {{"fontinfo.plist", plist(std::string("<dict>") + c.fontinfo + "</dict>")}});
    Result<Font> r = load_ufo(dir.path());
    // A fatal failure leaves the whole test, so r is not dereferenced after a failed load; the
    // rows that follow do not run then.
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->info.family, c.family);
    EXPECT_EQ(r->info.upm, c.upm);
    EXPECT_EQ(r->info.vendor_id, "NONE");
    EXPECT_EQ(r->info.version_major, c.major);
    EXPECT_EQ(r->info.version_minor, c.minor);
    const Master& m = r->masters.at(0);
    EXPECT_EQ(m.name, "Regular");
    // Computed metrics are compared with a tolerance of a few last bits, since a product such as
    // 0.7 * 2048.6 need not be exact.
    EXPECT_DOUBLE_EQ(m.ascender, c.ascender);
    EXPECT_DOUBLE_EQ(m.descender, c.descender);
    EXPECT_DOUBLE_EQ(m.x_height, c.x_height);
    EXPECT_DOUBLE_EQ(m.cap_height, c.cap_height);
  }
}

TEST(ImportUfoGlyphs, OrdersByteWiseWithoutAGlyphOrder) {
  TempDir dir;
  // Capitals have lower byte values than small letters, so B (0x42) comes before a (0x61), and
  // A.sc (0x41) comes before both.
  write_ufo(dir.path(), {{"a", ""}, {"B", ""}, {"b", ""}, {"A.sc", ""}});
  Result<Font> r = load_ufo(dir.path());
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(names(*r), (std::vector<std::string>{"A.sc", "B", "a", "b"}));
}

// Orders that list only some of the layer's glyphs make the list grow while
// the listed names are looked up; under the sanitizer build a lookup into
// moved strings is reported at once.
TEST(ImportUfoGlyphs, GlyphOrderTable) {
  // At 28 characters these names are too long for the usual buffer inside a std::string, while
  // names such as a and B fit in it. The table thus mixes strings whose characters move with the
  // object and strings whose characters stay on the heap.
  const std::string long_a = "a.alternate.with.a.long.name";
  const std::string long_b = "b.alternate.with.a.long.name";
  struct Case {
    std::vector<std::string> order;  // public.glyphOrder, or none when empty
    std::vector<std::string> expect;
  };
  const std::vector<std::string> layer = {"B", "a", "b", long_a, long_b, "c"};
  // The listed names come first in their listed order, then the remaining ones in byte order. In
  // the third row x is not in the layer and is skipped, so long_b and a lead, followed by B,
  // long_a, b and c. A name sorts before a longer one that starts with it, hence a before long_a.
  const std::vector<Case> cases = {
      {{}, {"B", "a", long_a, "b", long_b, "c"}},
      {{"c"}, {"c", "B", "a", long_a, "b", long_b}},
      {{long_b, "x", "a"}, {long_b, "a", "B", long_a, "b", "c"}},
      {{"a", "a", long_a}, {"a", long_a, "B", "b", long_b, "c"}},  // a name listed twice stays once
      {{"x", "y"}, {"B", "a", long_a, "b", long_b, "c"}},
      {{"c", "b", long_b, long_a, "a", "B"}, {"c", "b", long_b, long_a, "a", "B"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::map<std::string, std::string> glyphs;
    for (const std::string& n : layer) glyphs[n] = "";
    std::map<std::string, std::string> files;
    // For an empty order no lib.plist is written at all, so that row tests the absent key and not
    // an empty array.
    if (!c.order.empty()) {
      std::string items;
      for (const std::string& n : c.order) items += "<string>" + n + "</string>";
      files["lib.plist"] =
          plist("<dict><key>public.glyphOrder</key><array>" + items + "</array></dict>");
    }
    Result<Font> r = load_ufo(write_ufo(dir.path(), glyphs, files));
    ASSERT_TRUE(r.ok()) << r.message();
    std::string shown;
    for (const std::string& n : c.order) shown += n + " ";
    EXPECT_EQ(names(*r), c.expect) << "order: " << shown;
    // Reordering must not part a glyph from its layer.
    for (const Glyph& g : r->glyphs) EXPECT_EQ(g.layers.count("m01"), 1u) << g.name;
  }
}

// Both sources have the glyph a and the group g, with different content, while z and h are found
// in the second alone. This shows which source wins and what is still added.
TEST(ImportUfoGlyphs, MergesASecondUfoLikeADesignspaceSource) {
  TempDir dir;
  auto first = read_ufo(write_ufo(dir.path() / "1.ufo", {{"a", "<unicode hex=\"61\"/>"}},
                                  {{"groups.plist", plist("<dict><key>g</key><array><string>a</string></array></dict>")}}));
  auto second = read_ufo(write_ufo(
      dir.path() / "2.ufo",
      {{"a", "<advance width=\"7\"/><unicode hex=\"62\"/>"}, {"z", "<unicode hex=\"7A\"/>"}},
      {{"groups.plist", plist("<dict><key>g</key><array><string>z</string></array>"
                              "<key>h</key><array><string>z</string></array></dict>")},
       {"lib.plist", plist("<dict><key>public.skipExportGlyphs</key><array><string>z</string></array></dict>")}}));
  ASSERT_TRUE(first.ok()) << first.message();
  ASSERT_TRUE(second.ok()) << second.message();
  Font f = default_font();
  // The ids have to be the ones passed to import_ufo_glyphs below: a layer is filed under the id,
  // and fill_missing_layers goes by the ids of the masters.
  f.masters = {master_from_ufo(*first, "m01"), master_from_ufo(*second, "m02")};
  import_ufo_glyphs(f, *first, "m01");
  // The order of the two imports matters: for a, the second import adds a layer but leaves the
  // code point 0x61 of the first in place, without adding 0x62.
  import_ufo_glyphs(f, *second, "m02");
  // Runs after both imports, since a glyph of one source may lack a layer for the other's master,
  // as z does for m01.
  fill_missing_layers(f);
  ASSERT_EQ(names(f), (std::vector<std::string>{"a", "z"}));
  EXPECT_EQ(f.glyphs[0].unicodes, (std::vector<std::uint32_t>{0x61}));  // the first source's
  EXPECT_EQ(f.glyphs[0].layers.at("m02").width, 7.0);
  EXPECT_EQ(f.glyphs[1].unicodes, (std::vector<std::uint32_t>{0x7A}));
  // The skip list of the second UFO applies to a glyph which that UFO brought in.
  EXPECT_FALSE(f.glyphs[1].export_);
  Layer empty;
  // Six tenths of an em of 1000, with no contours.
  empty.width = 600;
  EXPECT_EQ(f.glyphs[1].layers.at("m01"), empty);
  // A group that exists already is kept whole, not merged: z from the second g is not added.
  EXPECT_EQ(f.groups.at("g"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(f.groups.at("h"), (std::vector<std::string>{"z"}));
  EXPECT_EQ(glyph_index_by_name(f, "z"), 1u);
}

// The layer key in braces belongs to no master, so it must neither be filled nor removed.
TEST(FillMissingLayers, UsesSixTenthsOfTheEmAndLeavesOtherKeysAlone) {
  Font f = default_font();
  f.info.upm = 2048;
  Master m2;
  m2.id = "m02";
  f.masters.push_back(m2);
  Glyph g = new_glyph("a");
  Layer mid;
  mid.width = 1;
  g.layers["{wght=500}"] = mid;
  g.layers["m02"] = mid;
  f.glyphs.push_back(g);
  fill_missing_layers(f);
  const auto& layers = f.glyphs[0].layers;
  // Only m01 was missing: it joins the two layers set above, which keep their width of 1.
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_DOUBLE_EQ(layers.at("m01").width, 0.6 * 2048);
  EXPECT_EQ(layers.at("m02").width, 1.0);
  EXPECT_EQ(layers.at("{wght=500}").width, 1.0);
  // The glyph was pushed into the list directly, without an entry in glyph_index; finding it by
  // name must work afterwards all the same.
  EXPECT_EQ(glyph_index_by_name(f, "a"), 0u);
}

// The metainfo given here replaces the version 3 one from write_ufo. The two files that say broken
// are not valid plists, so the load would fail if it parsed them.
TEST(LoadUfo, ReadsUfo2WithItsSingleLayer) {
  TempDir dir;
  write_ufo(dir.path(), {{"a", "<advance width=\"10\"/>"}},
            {{"metainfo.plist", plist("<dict><key>formatVersion</key><integer>2</integer></dict>")},
             // Not part of UFO 2: ignored, as are its bad files.
             {"layercontents.plist", "broken"},
             {"glyphs.public.background/contents.plist", "broken"}});
  Result<Font> r = load_ufo(dir.path());
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->glyphs.size(), 1u);
  EXPECT_EQ(r->glyphs[0].layers.at("m01").width, 10.0);
}

// Each row spoils one thing in an otherwise valid UFO and expects the message to begin with the
// path of the file at fault.
TEST(LoadUfo, FailsWithOneMessageNamingTheFile) {
  struct Case {
    std::map<std::string, std::string> glyphs;
    std::map<std::string, std::string> files;
    const char* file;  // inside the UFO; empty for the folder itself
    const char* message;
  };
  const std::string meta4 = plist("<dict><key>formatVersion</key><integer>4</integer></dict>");
  const Case cases[] = {
      {{}, {{"metainfo.plist", plist("<dict/>")}}, "metainfo.plist", "ufo_version_not_integer"},
      {{}, {{"metainfo.plist", meta4}}, "metainfo.plist", "ufo_version_unsupported(4)"},
      {{}, {{"fontinfo.plist", plist("<dict><key>unitsPerEm</key><string>1000</string></dict>")}},
       "fontinfo.plist", "ufo_value_not_finite(unitsPerEm)"},
      {{}, {{"fontinfo.plist", plist("<dict><key>ascender</key><real>nan</real></dict>")}},
       "fontinfo.plist", "ufo_value_not_finite(ascender)"},
      {{}, {{"fontinfo.plist", plist("<dict><key>versionMinor</key><real>1.5</real></dict>")}},
       "fontinfo.plist", "ufo_value_not_integer(versionMinor)"},
      {{}, {{"fontinfo.plist", plist("<array/>")}}, "fontinfo.plist", "ufo_top_not_dict"},
      {{}, {{"lib.plist", "<plist>\n<dict>"}}, "lib.plist",
       "xml_position(2, 6) : xml_malformed(xml_status_end_element_mismatch)"},
      {{}, {{"groups.plist", plist("<dict><key>g</key><string>a</string></dict>")}}, "groups.plist",
       "ufo_group_not_list(g)"},
      {{}, {{"kerning.plist", plist("<dict><key>a</key><dict><key>b</key><real>inf</real></dict></dict>")}},
       "kerning.plist", "ufo_kerning_not_finite(a, b)"},
      {{}, {{"layercontents.plist", plist("<array><array><string>x</string><string>glyphs.x</string></array></array>")}},
       "layercontents.plist", "ufo_no_default_layer"},
      {{}, {{"layercontents.plist", plist("<array><array><string>x</string><string>../x</string></array></array>")}},
       "layercontents.plist", "ufo_layer_outside(x)"},
      {{}, {{"glyphs/contents.plist", plist("<dict><key>a</key><string>../../etc/passwd</string></dict>")}},
       "glyphs/contents.plist", "ufo_glyph_file_outside(a)"},
      {{}, {{"glyphs/contents.plist", plist("<dict><key>a</key><string>a.glif</string></dict>")}},
       "glyphs/a.glif", "system_missing"},
      {{}, {{"glyphs/contents.plist", plist("<dict><key>a</key><string>sub</string></dict>")},
            {"glyphs/sub/x", ""}},
       "glyphs/sub", "system_is_a_folder"},
      {{{"a", "<outline><contour><point x=\"0\" y=\"nan\" type=\"line\"/></contour></outline>"}}, {},
       "glyphs/g0.glif", "xml_position(3, 19) : xml_not_finite(y, nan)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    write_ufo(dir.path(), c.glyphs, c.files);
    Result<Font> r = load_ufo(dir.path());
    ASSERT_FALSE(r.ok());
    // The outline is compared in full, so extra context around the message would fail the test
    // too.
    EXPECT_EQ(message_outline(r.message()), (dir.path() / c.file).string() + " : " + c.message);
  }
  TempDir dir;
  // A folder that does not exist is reported as such, whereas an existing but empty one is
  // reported through its missing metainfo.plist.
  Result<Font> missing = load_ufo(dir.path() / "Absent.ufo");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(message_outline(missing.message()), (dir.path() / "Absent.ufo").string() + " : folder_missing");
  Result<Font> no_meta = load_ufo(dir.path());
  ASSERT_FALSE(no_meta.ok());
  EXPECT_EQ(message_outline(no_meta.message()), (dir.path() / "metainfo.plist").string() + " : system_missing");
}

// A layer large enough to be read by several threads keeps glyph order, and
// reports the first faulty glyph in that order, as a glyph-by-glyph read would.
TEST(LoadUfo, LargeLayerKeepsOrderAndTheFirstFault) {
  std::map<std::string, std::string> glyphs;
  char name[16];
  // The padding to four digits makes byte order equal number order, so glyph i of the font must be
  // the one with advance i.
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(name, sizeof name, "g%04d", i);
    glyphs[name] = "<advance width=\"" + std::to_string(i) + "\"/>";
  }
  TempDir dir;
  write_ufo(dir.path(), glyphs);
  Result<Font> r = load_ufo(dir.path());
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->glyphs.size(), 2000u);
  // Steps of 199 sample eleven glyphs from 0 to 1990, spread over the layer.
  for (int i = 0; i < 2000; i += 199) {
    std::snprintf(name, sizeof name, "g%04d", i);
    EXPECT_EQ(r->glyphs[i].name, name);
    EXPECT_EQ(r->glyphs[i].layers.at("m01").width, i);
  }
  // write_ufo numbers the files in name order: g1500 is in g1500.glif.
  testing::write_file(dir.path() / "glyphs/g1500.glif", "<glyph");
  testing::write_file(dir.path() / "glyphs/g1900.glif", "<glyph");
  // Several rounds, because the threads may reach the two broken files in a different order each
  // time, and the answer must still be g1500.
  for (int round = 0; round < 5; ++round) {
    Result<Font> bad = load_ufo(dir.path());
    ASSERT_FALSE(bad.ok());
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix; the rest of the message is left open.
    EXPECT_EQ(message_outline(bad.message()).rfind((dir.path() / "glyphs/g1500.glif").string() + " : ", 0), 0u)
        << bad.message();
  }
}


// load_ufo converts each glyph as soon as it is read and frees what it read;
// the font must be the one the plain route gives: read the whole folder,
// then import it.
Font imported_after_reading(const std::filesystem::path& folder) {
  Result<UfoFont> ufo = read_ufo(folder);
  // A fatal assertion needs a function returning void, so this one only records the failure and
  // the early return below keeps ufo from being read.
  EXPECT_TRUE(ufo.ok()) << ufo.message();
  Font font = default_font();
  if (!ufo) return font;
  font.masters = {master_from_ufo(*ufo, "m01")};
  info_from_fontinfo(font, *ufo);
  import_ufo_glyphs(font, *ufo, "m01");
  // Comes last because it needs the masters and glyphs in place and takes its width from the em in
  // the font's info.
  fill_missing_layers(font);
  return font;
}

TEST(LoadUfo, GivesTheFontOfReadingThenImporting) {
  // Enough glyphs for several threads, quadratic and cubic contours,
  // components, anchors, metric keys, a background layer and a glyph order
  // that names some glyphs twice and one that does not exist.
  std::map<std::string, std::string> glyphs, background;
  std::string order;
  char name[16];
  // The number i goes into the width, note and coordinates, so glyphs swapped or mixed between
  // threads would differ from the expected font.
  for (int i = 0; i < 700; ++i) {
    std::snprintf(name, sizeof name, "g%03d", i);
    const std::string n = std::to_string(i);
    // The digits are read as hexadecimal, so g000 gets 0x1000; different digits still give
    // different code points.
    std::string body = "<advance width=\"" + n + "\"/><unicode hex=\"" + std::to_string(1000 + i) +
                       "\"/><note>note " + n + "</note><outline><contour>"
                       "<point x=\"0\" y=\"0\" type=\"qcurve\"/><point x=\"" + n +
                       "\" y=\"10\"/><point x=\"20\" y=\"" + n + "\"/></contour>"
                       "<contour><point x=\"0\" y=\"0\" type=\"move\"/>"
                       "<point x=\"5\" y=\"5\"/><point x=\"6\" y=\"6\"/>"
                       "<point x=\"9\" y=\"" + n + "\" type=\"curve\" smooth=\"yes\"/></contour>";
    // The first glyph is the base of the others' components, so it gets none and does not refer to
    // itself.
    if (i > 0) body += "<component base=\"g000\" xOffset=\"" + n + "\"/>";
    body += "</outline><anchor name=\"top\" x=\"" + n + "\" y=\"700\"/>"
            "<lib><dict><key>com.zelkaroon.tarvenel.lsbKey</key><string>=g000</string></dict></lib>";
    glyphs[name] = body;
    // A third of the glyphs have a background, so glyphs with and without one are mixed throughout
    // the layer.
    if (i % 3 == 0) {
      background[name] = "<outline><contour><point x=\"1\" y=\"" + n +
                         "\" type=\"line\"/><point x=\"2\" y=\"2\" type=\"line\"/></contour></outline>";
    }
    // Each name is put in front, so the order runs backwards from g693, the largest multiple of 7
    // below 700, down to g000.
    if (i % 7 == 0) order = "<string>" + std::string(name) + "</string>" + order;
  }
  // g007 and g014 are in the order already; their second mention must not move or double them.
  order += "<string>g007</string><string>absent</string><string>g014</string>";
  std::map<std::string, std::string> files;
  std::string contents = "<dict>";
  int k = 0;
  for (const auto& [g, body] : background) {
    const std::string file = "b" + std::to_string(k++) + ".glif";
    contents += "<key>" + g + "</key><string>" + file + "</string>";
    // Background files are numbered on their own, so b1.glif holds g003, not g001.
    files["glyphs.public.background/" + file] = testing::glif(g, body);
  }
  files["glyphs.public.background/contents.plist"] = plist(contents + "</dict>");
  files["layercontents.plist"] = plist(
      "<array><array><string>public.default</string><string>glyphs</string></array>"
      "<array><string>public.background</string><string>glyphs.public.background</string></array></array>");
  files["lib.plist"] = plist("<dict><key>public.glyphOrder</key><array>" + order + "</array></dict>");

  TempDir dir;
  const std::filesystem::path large = write_ufo(dir.path() / "large.ufo", glyphs, files);
  // The default layer may itself be called "public.background": it is then
  // its own background.
  const std::filesystem::path own = write_ufo(
      dir.path() / "own.ufo", {{"a", glyphs["g001"]}, {"b", glyphs["g002"]}},
      {{"layercontents.plist",
        plist("<array><array><string>public.background</string><string>glyphs</string></array></array>")}});

  std::vector<std::filesystem::path> folders = {large, own, edge};
  const std::filesystem::path defcon = "/usr/lib/python3/dist-packages/defcon/test/testdata";
  for (const auto& entry : std::filesystem::directory_iterator(defcon)) {
    if (entry.path().extension() == ".ufo") folders.push_back(entry.path());
  }
  for (const std::filesystem::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    Result<Font> loaded = load_ufo(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    // Both routes read the same folder, so the expected font need not be written out by hand.
    const Font expected = imported_after_reading(folder);
    EXPECT_EQ(names(*loaded), names(expected));
    // Compared with a plain test for truth, so a failure does not print two whole glyph lists; the
    // line above already shows any difference in names.
    EXPECT_TRUE(loaded->glyphs == expected.glyphs);
    EXPECT_EQ(loaded->groups, expected.groups);
  }
  // The sample is what it claims to be.
  Result<Font> loaded = load_ufo(large);
  ASSERT_TRUE(loaded.ok());
  ASSERT_EQ(loaded->glyphs.size(), 700u);
  EXPECT_EQ(loaded->glyphs[0].name, "g693");  // the last in the order first
  // g003 is a multiple of 3 and above 0, so it has both a background and a component. The glyph
  // order has moved it, hence the lookup by name.
  const Layer& l = loaded->glyphs[glyph_index_by_name(*loaded, "g003").value()].layers.at("m01");
  EXPECT_EQ(l.background.size(), 1u);
  EXPECT_EQ(l.components.size(), 1u);
  EXPECT_EQ(l.anchors.size(), 1u);
  EXPECT_EQ(l.lsb_key, "=g000");
  EXPECT_EQ(loaded->glyphs[glyph_index_by_name(*loaded, "g003").value()].note, "note 3");
  Result<Font> self = load_ufo(own);
  ASSERT_TRUE(self.ok());
  // The contours of the glyph serve as its background too, as both come from the one layer.
  EXPECT_FALSE(self->glyphs[0].layers.at("m01").background.empty());
}


// The lib keys the model holds elsewhere stay out of what the master and
// the layer keep for the compiler; the others, and the glyph lib's keys of
// the compiler's namespaces, are kept.
TEST(LoadUfo, KeepsTheLibKeysTheModelDoesNotHold) {
  TempDir dir;
  // Of the four font keys, the filters alone should remain; of the two glyph keys, the vertical
  // origin should remain and com.example.state should go.
  write_ufo(dir.path() / "L.ufo",
            {{"a", "<advance width=\"500\"/><lib><dict><key>public.verticalOrigin</key><integer>880</integer>"
                   "<key>com.example.state</key><string>x</string></dict></lib>"}},
            {{"lib.plist", plist("<dict><key>com.github.googlei18n.ufo2ft.filters</key><array/>"
                                 "<key>public.glyphOrder</key><array><string>a</string></array>"
                                 "<key>public.skipExportGlyphs</key><array/>"
                                 "<key>public.openTypeCategories</key><dict/></dict>")}});
  Result<Font> f = load_ufo(dir.path() / "L.ufo");
  ASSERT_TRUE(f.ok()) << f.message();
  // The master keeps its lib as plist text, so the text is parsed again and the check does not
  // depend on how it is laid out.
  Result<ufo::PlistValue> lib = ufo::parse_plist(f->masters.at(0).lib);
  ASSERT_TRUE(lib.ok() && lib->dict()) << f->masters.at(0).lib;
  // The size shows that the other three keys are gone, and the lookup after it that the right one
  // stayed.
  EXPECT_EQ(lib->dict()->size(), 1u);
  EXPECT_NE(lib->dict()->find("com.github.googlei18n.ufo2ft.filters"), nullptr);
  Result<ufo::PlistValue> glyph_lib = ufo::parse_plist(f->glyphs.at(0).layers.at("m01").lib);
  ASSERT_TRUE(glyph_lib.ok() && glyph_lib->dict());
  EXPECT_EQ(glyph_lib->dict()->size(), 1u);
  EXPECT_NE(glyph_lib->dict()->find("public.verticalOrigin"), nullptr);
}

}  // namespace
}  // namespace ufo_import_test
}  // namespace tv

namespace tv {
namespace ufo_import_test {
namespace {

// A glyph drawn in quadratics keeps the points read beside the raised cubic
// contours, with a fingerprint of those; a cubic glyph keeps nothing, nor
// one of which a contour was dropped.
TEST(LayerFromUfoGlyph, KeepsTheQuadraticContoursAsRead) {
  // Three kinds of contour in one glyph: quadratic with a straight part, controls alone, and lines
  // alone. The last has no curve of its own but must be kept with the others, since the glyph is
  // kept as a whole.
  const char* body =
      "<outline><contour><point x='0' y='90' type='qcurve'/><point x='0' y='0' type='line'/>"
      "<point x='30' y='60'/><point x='90' y='0' type='qcurve' smooth='yes'/></contour>"
      "<contour><point x='200' y='0'/><point x='300' y='0'/><point x='300' y='100'/></contour>"
      "<contour><point x='0' y='0' type='line'/><point x='5' y='0' type='line'/>"
      "<point x='5' y='5' type='line'/></contour></outline>";
  Result<UfoGlyph> g = parse_glif(testing::glif("q", body));
  ASSERT_TRUE(g.ok()) << g.message();
  Layer layer = layer_from_ufo_glyph(*g);
  // Fatal, because the next line dereferences it.
  ASSERT_NE(layer.source_quadratics.kept, nullptr);
  const SourceQuadratics& kept = *layer.source_quadratics.kept;
  using T = SourcePointType;
  // The points as written, in their order: a point without a type is Off, also where the contour
  // has no on-curve point at all.
  const std::vector<std::vector<T>> types{
      {T::QCurve, T::Line, T::Off, T::QCurve}, {T::Off, T::Off, T::Off}, {T::Line, T::Line, T::Line}};
  // The sizes are checked before the loops index both lists side by side; a shorter one would
  // otherwise be read past its end.
  ASSERT_EQ(kept.contours.size(), g->contours.size());
  for (std::size_t c = 0; c < kept.contours.size(); ++c) {
    ASSERT_EQ(kept.contours[c].size(), g->contours[c].points.size()) << c;
    for (std::size_t i = 0; i < kept.contours[c].size(); ++i) {
      const UfoPoint& read = g->contours[c].points[i];
      const SourcePoint& k = kept.contours[c][i];
      EXPECT_EQ(k.x, read.x) << c << " " << i;
      EXPECT_EQ(k.y, read.y) << c << " " << i;
      EXPECT_EQ(k.smooth, read.smooth) << c << " " << i;
      EXPECT_EQ(k.type, types[c][i]) << c << " " << i;
    }
  }
  // The one smooth point of the glyph, checked directly so that a flag lost as early as the
  // parsing is noticed: the loop above compares with what was parsed.
  EXPECT_TRUE(kept.contours[0][3].smooth);
  // The fingerprint ties the kept points to the cubic contours made from them, so it has to be
  // that of the layer's contours as they now stand.
  EXPECT_EQ(kept.drawn_as, contours_fingerprint(layer.contours));

  Result<Font> edge_font = load_ufo(edge);
  ASSERT_TRUE(edge_font.ok()) << edge_font.message();
  auto kept_of = [&](const char* name) {
    // The index is dereferenced without a check, so the name must be one the fixture has.
    return edge_font->glyphs[*glyph_index_by_name(*edge_font, name)].layers.at("m01").source_quadratics.kept;
  };
  EXPECT_EQ(kept_of("a"), nullptr);  // cubic
  EXPECT_EQ(kept_of("q"), nullptr);  // its open contour ends on a control point: dropped
}


}  // namespace
}  // namespace ufo_import_test
}  // namespace tv
