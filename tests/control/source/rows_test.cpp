#include "control/source/rows.h"

#include <gtest/gtest.h>

namespace tv {
namespace rows_test {
namespace {

std::vector<std::string> names_of(const GlyphRows& r) {
  std::vector<std::string> out;
  for (const SessionItem& i : r.rows) out.push_back(i.name);
  return out;
}

const SessionItem& row(const GlyphRows& r, const std::string& name) {
  return r.rows.at(r.by_name.at(name));
}

TEST(BuildGlyphRows, OrderByGroupEncodingCodePointAndName) {
  const GlyphList list = {
      {"zeta.unknown", {}}, {"a.sc", {}},         {"b", {0x62}},      {"alpha", {0x3B1}},
      {"a", {0x61}},        {"f_f_i", {}},        {"A", {0x41}},      {"a.alt", {}},
      {"eacute", {0xE9}},   {"uni0041.alt", {}},  {"space", {0x20}},  {"qqq", {}},
      {"arrowright", {0x2192}}, {"", {}},
  };
  const GlyphRows r = build_glyph_rows(list);
  EXPECT_EQ(names_of(r), (std::vector<std::string>{
                             "space", "A", "a", "b",    // group 0, encoded, by code point
                             "uni0041.alt",             // group 0 unencoded at U+0041
                             "a.alt", "a.sc",           // at U+0061, by name
                             "f_f_i",                   // at U+0066 through its parts
                             "eacute",                  // group 1
                             "alpha",                   // group 4
                             "arrowright",              // group 13
                             "", "qqq", "zeta.unknown"  // group 20 at U+10FFFF, by name
                         }));
}

TEST(MakeGlyphRow, FieldsOfUnencodedGlyphs) {
  const NameCodePoints names = {{"a", 0x61}, {"ka-deva", 0x915}, {"ssa-deva", 0x937}, {"f", 0x66}};
  struct Case {
    const char* name;
    std::vector<std::uint32_t> components;
    std::optional<char32_t> base_char;
    const char* suffix;
    GlyphGroup group;
    std::uint32_t key_cp;
  };
  const Case cases[] = {
      {"a.sc", {}, U'a', "sc", 0, 0x61},
      {"uni0041.alt", {}, U'A', "alt", 0, 0x41},
      {"f_f_i", {0x66, 0x66, 0x69}, U'f', "", 0, 0x66},
      {"f_xyz_i", {}, std::nullopt, "", 20, 0x10FFFF},
      {"f_i.liga.ss01", {0x66, 0x69}, U'f', "liga.ss01", 0, 0x66},
      {"ka_ssa-deva", {0x915, 0x937}, U'\u0915', "", 9, 0x915},
      {"_a-deva", {}, std::nullopt, "", 20, 0x10FFFF},  // empty part: "-deva" unknown
      {"", {}, std::nullopt, "", 20, 0x10FFFF},
      {"x_.sc", {}, std::nullopt, "sc", 20, 0x10FFFF},  // an empty part spoils the ligature
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [key, item] = make_glyph_row(c.name, {}, names);
    EXPECT_EQ(item.name, c.name);
    EXPECT_EQ(item.components, c.components);
    EXPECT_EQ(item.base_char, c.base_char);
    EXPECT_EQ(item.suffix, c.suffix);
    EXPECT_EQ(item.group, c.group);
    EXPECT_FALSE(item.pair);
    EXPECT_TRUE(key.unencoded);
    EXPECT_EQ(key.code_point, c.key_cp);
  }
}

TEST(MakeGlyphRow, EncodedGlyphsKeepTheirCodePointsAndNoBaseChar) {
  auto [key, item] = make_glyph_row("f_i", {0xFB01, 0x66}, {});
  EXPECT_FALSE(key.unencoded);
  EXPECT_EQ(key.code_point, 0xFB01u);
  EXPECT_EQ(item.group, 2u);
  EXPECT_EQ(item.code_points, (std::vector<std::uint32_t>{0xFB01, 0x66}));
  EXPECT_TRUE(item.components.empty());  // only unencoded glyphs get them
  EXPECT_FALSE(item.base_char);
}

TEST(MakeGlyphRow, PartOfScriptLigatureFoundAsItIsFirst) {
  // ka alone is a glyph here, so ka-deva is not consulted.
  auto [key, item] = make_glyph_row("ka_ssa-deva", {}, {{"ka", 0x1000}, {"ka-deva", 0x915},
                                                       {"ssa-deva", 0x937}});
  EXPECT_EQ(item.components, (std::vector<std::uint32_t>{0x1000, 0x937}));
  // A part with its own "-" is not given the script again.
  auto [k2, i2] = make_glyph_row("ka-deva_zz-deva", {}, {{"ka-deva", 0x915}});
  EXPECT_TRUE(i2.components.empty());
}

TEST(BuildGlyphRows, CharacterMapAndNameMap) {
  const GlyphList list = {
      {"A", {0x41, 0x391}},  // Latin A doubling as Alpha
      {"Alpha", {0x391}},
      {"a.sc", {}},
      {"a", {0x61}},
      {"dup", {0x100, 0x101}},
      {"dup", {0x100, 0x102}},
  };
  const GlyphRows r = build_glyph_rows(list);
  EXPECT_EQ(r.rows[r.by_char.at(0x41)].name, "A");
  // A sorts before Alpha, so it keeps the shared code point.
  EXPECT_EQ(r.rows[r.by_char.at(0x391)].name, "A");
  EXPECT_EQ(r.by_char.count(0x61), 1u);
  // Only own code points are mapped, never a base character.
  EXPECT_EQ(row(r, "a.sc").base_char, U'a');
  EXPECT_EQ(r.by_char.size(), 6u);
  // Rows of the same name keep list order; the name map keeps the later.
  // Order: A, a, a.sc, dup, dup (Latin Extended), Alpha (Greek).
  ASSERT_EQ(r.by_name.at("dup"), 4u);
  EXPECT_EQ(r.rows[3].code_points, (std::vector<std::uint32_t>{0x100, 0x101}));
  EXPECT_EQ(r.rows[4].code_points, (std::vector<std::uint32_t>{0x100, 0x102}));
  EXPECT_EQ(r.by_char.at(0x100), 3u);
  EXPECT_EQ(r.by_char.at(0x102), 4u);
}

TEST(BuildGlyphRows, EmptyList) {
  const GlyphRows r = build_glyph_rows({});
  EXPECT_TRUE(r.rows.empty());
  EXPECT_TRUE(r.by_name.empty());
  EXPECT_TRUE(r.by_char.empty());
}

TEST(BuildGlyphRows, LaterGlyphOfTheSameNameGivesTheNameItsCodePoint) {
  // x.alt takes the code point of the last encoded glyph named x.
  const GlyphList list = {{"x", {0x78}}, {"x", {0x3C7}}, {"x.alt", {}}};
  const GlyphRows r = build_glyph_rows(list);
  EXPECT_EQ(row(r, "x.alt").base_char, U'\u03C7');
  EXPECT_EQ(row(r, "x.alt").group, 4u);
}

TEST(RowChar, PairThenCodePointThenBase) {
  SessionItem item;
  EXPECT_EQ(row_char(item), std::nullopt);
  item.base_char = U'b';
  EXPECT_EQ(row_char(item), U'b');
  item.code_points = {0x61};
  EXPECT_EQ(row_char(item), U'a');
  item.pair = std::pair{U'n', U'o'};
  EXPECT_EQ(row_char(item), U'n');
}

}  // namespace
}  // namespace rows_test
}  // namespace tv
