/*
 * Font tables are put together byte by byte in memory, and the readers of name, OS/2, fvar and
 * cmap data are checked against known answers. The integer writers feed the table builders, whose
 * bytes go straight to a reader or are first wrapped in a font file so that the table directory is
 * exercised too. Tables cut short must give an empty or absent result, or just the records that
 * are complete. The last tests read two real fonts from disk, one of them compared with the
 * mapping that fontTools reports. The tests share no state, so they can run in any order.
 */
#include "control/source/font_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "core/compiled/sfnt_directory.h"
#include "core/compiled/tag.h"
#include "support.h"

namespace tv {
namespace font_tables_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One entry for name_table(), which works out the length and offset fields itself. The text must
// already be in the encoding that platform and encoding announce, since it is copied unchanged.
struct NameRecord {
  std::uint16_t platform, encoding, language, name_id;
  Bytes text;  // as stored
};

// Font files are big-endian, so the high byte goes first. Bits above the low 16 are dropped, which
// lets callers pass wider values: 0x1F600 would be written as F6 00.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

// Code units are written one by one with no check of surrogates, so a test can store an unpaired
// one.
Bytes utf16(std::u16string_view s) {
  Bytes b;
  for (char16_t c : s) put16(b, c);
  return b;
}
Bytes ascii(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Layout: a 6-byte header, 12 bytes for each record, then the strings. Text offsets count from the
// start of the string storage and not from the start of the table, so the first record has offset
// 0 whatever the number of records.
Bytes name_table(const std::vector<NameRecord>& records) {
  Bytes t, storage;
  put16(t, 0);
  put16(t, static_cast<std::uint16_t>(records.size()));
  put16(t, static_cast<std::uint16_t>(6 + 12 * records.size()));
  for (const NameRecord& r : records) {
    put16(t, r.platform);
    put16(t, r.encoding);
    put16(t, r.language);
    put16(t, r.name_id);
    put16(t, static_cast<std::uint16_t>(r.text.size()));
    // Taken before this record's text is appended, so it is the place where that text will begin.
    put16(t, static_cast<std::uint16_t>(storage.size()));
    storage.insert(storage.end(), r.text.begin(), r.text.end());
  }
  t.insert(t.end(), storage.begin(), storage.end());
  return t;
}

// A font file holding the given tables, for the directory reader.
Bytes sfnt(const std::map<std::string, Bytes>& tables) {
  Bytes f;
  put32(f, 0x00010000);
  put16(f, static_cast<std::uint16_t>(tables.size()));
  put16(f, 0);
  put16(f, 0);
  put16(f, 0);
  // Table data starts after the 12-byte header and one 16-byte directory entry per table: with a
  // single table, at byte 28.
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  Bytes data;
  // The map iterates in tag order, which is the order the directory format asks for. A tag must
  // have exactly four characters, or the entries after it would shift.
  for (const auto& [tag, bytes] : tables) {
    f.insert(f.end(), tag.begin(), tag.end());
    // The checksum is left at zero, so these fonts suit just readers that do not verify it.
    put32(f, 0);
    put32(f, offset + static_cast<std::uint32_t>(data.size()));
    // The length is that of the table without the zero bytes that pad the data to a multiple of
    // four.
    put32(f, static_cast<std::uint32_t>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    while (data.size() % 4) data.push_back(0);
  }
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// Returns a view into the font's bytes, not a copy, so the font must outlive the result. A missing
// table gives an empty span.
std::span<const std::uint8_t> table_of(const Bytes& font, const char* tag) {
  Result<SfntDirectory> dir = read_sfnt_directory(font);
  EXPECT_TRUE(dir.ok());
  auto t = find_table(*dir, make_tag(tag[0], tag[1], tag[2], tag[3]));
  return t ? *t : std::span<const std::uint8_t>{};
}

// Pins the order of preference among records with the wanted id: Windows en-US, then plain
// English, then a language that is not recognised, then the first record. Position in the table
// matters just for that last step.
TEST(NameTableString, LanguageChoice) {
  const NameRecord mac_en{1, 0, 0, 1, ascii("MacEnglish")};
  const NameRecord mac_fr{1, 0, 1, 1, ascii("MacFrench")};
  const NameRecord win_us{3, 1, 0x0409, 1, utf16(u"WinUS")};
  const NameRecord win_gb{3, 1, 0x0809, 1, utf16(u"WinGB")};
  const NameRecord win_fr{3, 1, 0x040C, 1, utf16(u"WinFR")};
  const NameRecord win_odd{3, 1, 0x7777, 1, utf16(u"WinUnknown")};
  // Platform 0 has no language of its own here, so this record ranks as unknown: above French,
  // below plain English.
  const NameRecord unicode{0, 3, 0, 1, utf16(u"Unicode")};
  const NameRecord other_id{3, 1, 0x0409, 2, utf16(u"Style")};
  struct Case {
    const char* why;
    std::vector<NameRecord> records;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"en-US wins over an earlier en", {mac_en, win_fr, win_us}, "WinUS"},
      {"plain en before unknown and first", {win_fr, unicode, mac_en}, "MacEnglish"},
      {"en-GB is neither en-US nor plain en", {win_gb, unicode}, "Unicode"},
      {"unknown language before the first", {win_fr, mac_fr, win_odd}, "WinUnknown"},
      {"only known other languages: the first", {win_fr, mac_fr}, "WinFR"},
      {"another id is not considered", {other_id, win_fr}, "WinFR"},
      {"no record of the id", {other_id}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(name_string_in_table(name_table(c.records), 1), c.expected);
  }
}

TEST(NameTableString, Decoding) {
  struct Case {
    const char* why;
    NameRecord record;
    const char* expected;
  };
  // Expected strings are UTF-8. The Mac Roman bytes 8E, D0 and DB become é, an en dash and the
  // euro sign, and an unpaired surrogate becomes U+FFFD. An encoding the reader does not support
  // gives an empty string even where the bytes are plain ASCII.
  const Case cases[] = {
      {"Mac Roman upper half", {1, 0, 0, 1, {'C', 'a', 'f', 0x8E, ' ', 0xD0, ' ', 0xDB}},
       "Caf\xC3\xA9 \xE2\x80\x93 \xE2\x82\xAC"},
      {"UTF-16 with a surrogate pair", {3, 10, 0x0409, 1, utf16(u"a\U0001F600b")},
       "a\xF0\x9F\x98\x80" "b"},
      {"unpaired surrogate replaced", {3, 1, 0x0409, 1, utf16(u"x\xD800y")},
       "x\xEF\xBF\xBDy"},
      {"Windows symbol encoding is UTF-16", {3, 0, 0x0409, 1, utf16(u"Sym")}, "Sym"},
      {"Mac Japanese cannot be decoded", {1, 1, 0, 1, ascii("abc")}, ""},
      {"Windows Shift-JIS cannot be decoded", {3, 2, 0x0411, 1, ascii("abc")}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(name_string_in_table(name_table({c.record}), 1), c.expected);
  }
}

TEST(NameTableString, UnreadableChoiceIsNotReplacedByAnother) {
  // The chosen en record cannot be decoded; the Unicode one is not tried.
  const Bytes t = name_table({{0, 3, 0, 1, utf16(u"Unicode")}, {1, 1, 0, 1, ascii("x")}});
  EXPECT_EQ(name_string_in_table(t, 1), "");
}

TEST(NameTableString, ShortTables) {
  // The table is 26 bytes: 6 of header, 12 of record and 8 of text. The cuts below leave 5 bytes,
  // less than a header; 17, one short of the record's end; and 25, one short of the text's end.
  Bytes t = name_table({{3, 1, 0x0409, 1, utf16(u"Name")}});
  EXPECT_EQ(name_string_in_table(t, 1), "Name");
  EXPECT_EQ(name_string_in_table(Bytes(t.begin(), t.begin() + 5), 1), "");
  // Records cut short: the table has none.
  EXPECT_EQ(name_string_in_table(Bytes(t.begin(), t.begin() + 17), 1), "");
  // A string that lies outside the table reads as empty.
  EXPECT_EQ(name_string_in_table(Bytes(t.begin(), t.end() - 1), 1), "");
  // Through the table directory of a font file.
  EXPECT_EQ(name_table_string(sfnt({{"name", t}}), 1), "Name");
  // A font without a name table and bytes that are no font at all both read as an empty string, so
  // callers cannot tell them apart from a missing name.
  EXPECT_EQ(name_table_string(sfnt({{"head", Bytes(54, 0)}}), 1), "");
  EXPECT_EQ(name_table_string(Bytes{1, 2, 3}, 1), "");
}

TEST(Os2WeightClass, NeedsTheWholeVersion0Table) {
  Bytes os2(78, 0);
  os2[4] = 0x02, os2[5] = 0xBC;  // 700
  EXPECT_EQ(os2_weight_class(os2), 700.0f);
  // At 77 bytes the weight at offset 4 is still there, yet the table is refused because its length
  // is below that of version 0.
  os2.pop_back();
  EXPECT_EQ(os2_weight_class(os2), std::nullopt);
}

TEST(ReadFvar, AxesInstancesAndShortTables) {
  Bytes t;
  // The header puts the axes at byte 16, two of 20 bytes each. The two instances follow at bytes
  // 56 and 68, each 12 bytes: a name id, flags and one 4-byte coordinate per axis.
  put16(t, 1), put16(t, 0), put16(t, 16), put16(t, 2);
  put16(t, 2), put16(t, 20), put16(t, 2), put16(t, 4 + 2 * 4);
  for (const char* tag : {"wght", "wdth"}) {
    t.insert(t.end(), tag, tag + 4);
    put32(t, 100 << 16), put32(t, 400 << 16), put32(t, 900 << 16), put16(t, 0), put16(t, 256);
  }
  // Coordinates are signed 16.16 fixed point: 0x8000 in the low half adds 0.5 to 75, and
  // 0xFFFF0000 in the next instance is -1.
  put16(t, 258), put16(t, 0), put32(t, 700 << 16), put32(t, (75 << 16) | 0x8000);
  put16(t, 259), put16(t, 0), put32(t, 0xFFFF0000u), put32(t, 100 << 16);
  std::optional<Fvar> f = read_fvar(t);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->axis_tags, (std::vector<std::string>{"wght", "wdth"}));
  ASSERT_EQ(f->instances.size(), 2u);
  EXPECT_EQ(f->instances[0].subfamily_name_id, 258);
  EXPECT_EQ(f->instances[0].coordinates, (std::vector<float>{700.0f, 75.5f}));
  EXPECT_EQ(f->instances[1].coordinates, (std::vector<float>{-1.0f, 100.0f}));
  // The second instance cut off: only the first is read.
  Bytes cut(t.begin(), t.end() - 3);
  EXPECT_EQ(read_fvar(cut)->instances.size(), 1u);
  // One byte less than the 16-byte header gives no result at all, unlike the cut instance above.
  EXPECT_EQ(read_fvar(Bytes(t.begin(), t.begin() + 15)), std::nullopt);
}

TEST(UnicodeCmap, Format4WithRangeOffsetsAndFormat12Preferred) {
  // Format 4: 'A'..'C' by delta, 'x'..'y' through the glyph array.
  Bytes f4;
  const std::uint16_t seg = 3;
  // The length field and the search fields stay zero, and the mapping is still expected in full.
  put16(f4, 4), put16(f4, 0), put16(f4, 0), put16(f4, seg * 2), put16(f4, 0), put16(f4, 0), put16(f4, 0);
  put16(f4, 'C'), put16(f4, 'y'), put16(f4, 0xFFFF);  // ends
  put16(f4, 0);
  put16(f4, 'A'), put16(f4, 'x'), put16(f4, 0xFFFF);  // starts
  // Deltas are added modulo 65536: 10 - 'A' is stored as 65481, and 65 + 65481 wraps to 10. The
  // closing segment's delta of 1 takes 0xFFFF to glyph 0, the missing glyph, so it adds no pair.
  put16(f4, static_cast<std::uint16_t>(10 - 'A')), put16(f4, 0), put16(f4, 1);  // deltas
  // A range offset counts bytes from its own word. From segment 1, 4 bytes on passes segment 2's
  // word and lands on the first glyph array entry.
  put16(f4, 0), put16(f4, 4), put16(f4, 0);  // range offsets: segment 1 reads 2 words on
  put16(f4, 7), put16(f4, 0);                // glyph array: x -> 7, y -> missing
  Bytes cmap;
  put16(cmap, 0), put16(cmap, 1), put16(cmap, 3), put16(cmap, 1), put32(cmap, 12);
  cmap.insert(cmap.end(), f4.begin(), f4.end());
  using M = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(unicode_cmap(cmap, 100), (M{{'A', 10}, {'B', 11}, {'C', 12}, {'x', 7}}));

  // A (3, 10) format 12 subtable is preferred, whatever its position.
  Bytes f12;
  put16(f12, 12), put16(f12, 0), put32(f12, 28), put32(f12, 0), put32(f12, 1);
  put32(f12, 0x1F600), put32(f12, 0x1F601), put32(f12, 40);
  Bytes both;
  put16(both, 0), put16(both, 2);
  put16(both, 3), put16(both, 1), put32(both, 20);
  // The header and two 8-byte records take 20 bytes and the format 4 subtable 44, so format 12
  // starts at byte 64. The expected mapping holds none of the format 4 letters: one subtable is
  // chosen, and they are not merged.
  put16(both, 3), put16(both, 10), put32(both, static_cast<std::uint32_t>(20 + f4.size()));
  both.insert(both.end(), f4.begin(), f4.end());
  both.insert(both.end(), f12.begin(), f12.end());
  EXPECT_EQ(unicode_cmap(both, 100), (M{{0x1F600, 40}, {0x1F601, 41}}));

  EXPECT_TRUE(unicode_cmap(Bytes{0, 0, 0}, 100).empty());
}

// A cmap of one (3, 10) subtable.
Bytes cmap_of(const Bytes& subtable) {
  Bytes cmap;
  put16(cmap, 0), put16(cmap, 1), put16(cmap, 3), put16(cmap, 10), put32(cmap, 12);
  cmap.insert(cmap.end(), subtable.begin(), subtable.end());
  return cmap;
}

// The third field depends on the builder: the first glyph of a run in format 12, the one glyph
// shared by the whole range in format 13, and the delta in format 4.
struct Group {
  std::uint32_t start, end, gid;
};

// A format 12 or 13 subtable; `extra_count` claims groups that are not there.
Bytes groups_subtable(std::uint16_t format, const std::vector<Group>& groups, std::uint32_t extra_count = 0) {
  Bytes t;
  // The length covers just the groups really written, so a raised count contradicts it.
  put16(t, format), put16(t, 0), put32(t, static_cast<std::uint32_t>(16 + groups.size() * 12)), put32(t, 0);
  put32(t, static_cast<std::uint32_t>(groups.size()) + extra_count);
  for (const Group& g : groups) put32(t, g.start), put32(t, g.end), put32(t, g.gid);
  return t;
}

// Format 4 segments (start, end, delta), the closing 0xFFFF one added.
Bytes format4_subtable(std::vector<Group> segments) {
  // Taken by value because the closing segment is added here. Its delta of 1 maps 0xFFFF to glyph
  // 0, so it adds nothing to the mapping.
  segments.push_back({0xFFFF, 0xFFFF, 1});
  Bytes t;
  const auto seg = static_cast<std::uint16_t>(segments.size());
  put16(t, 4), put16(t, 0), put16(t, 0), put16(t, seg * 2), put16(t, 0), put16(t, 0), put16(t, 0);
  for (const Group& s : segments) put16(t, s.end);
  put16(t, 0);
  for (const Group& s : segments) put16(t, s.start);
  for (const Group& s : segments) put16(t, s.gid);
  for (std::size_t i = 0; i < segments.size(); ++i) put16(t, 0);
  return t;
}

// Crafted subtables of about 12 KB: whatever they claim, the mapping holds
// each code point once, only glyphs the font has, and only Unicode scalar
// values; a group that maps past the last glyph is dropped whole.
TEST(UnicodeCmap, HostileSubtablesStayWithinTheCodeSpaceAndTheFont) {
  using M = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  const std::vector<Group> whole_space(1000, Group{0, 0xFFFFFFFF, 1});
  const std::vector<Group> latin_again(1000, Group{'A', 'Z', 1});
  // With a delta of 1, code 0xFFFE maps to glyph 0xFFFF, one past the last glyph of a font with
  // 0xFFFF glyphs. In format 4 that single code is left out and the rest of the segment stays,
  // hence 0xFFFE codes less the 0x800 surrogates.
  const std::vector<Group> bmp_again(1000, Group{0, 0xFFFE, 1});
  struct Case {
    const char* what;
    Bytes subtable;
    std::uint32_t glyph_count;
    std::size_t size;  // of the mapping
    M head;            // its first pairs
  };
  // With 100 glyphs the last is 99, so 'x' to 'z' from 98 would reach 100 and the whole group
  // goes. In the overlap, d and e take 13 and 14 from the second group while f keeps 22 from the
  // first. Surrogates are left out but still advance the glyph: 0xE000 is 0x801 codes after
  // 0xD7FF, giving 1 + 2049 = 2050.
  const Case cases[] = {
      {"format 12, every group over the whole code space", groups_subtable(12, whole_space), 100, 0, {}},
      {"format 12, the same 26 letters again and again", groups_subtable(12, latin_again), 100, 26,
       {{'A', 1}, {'B', 2}}},
      {"format 12, one group past the last glyph among good ones",
       groups_subtable(12, {{'a', 'c', 10}, {'x', 'z', 98}, {0x1F600, 0x1F600, 5}}), 100, 4,
       {{'a', 10}, {'b', 11}, {'c', 12}, {0x1F600, 5}}},
      {"format 12, out of order and overlapping",
       groups_subtable(12, {{'d', 'f', 20}, {'a', 'e', 10}}), 100, 6,
       {{'a', 10}, {'b', 11}, {'c', 12}, {'d', 13}, {'e', 14}, {'f', 22}}},
      {"format 12, surrogates and beyond U+10FFFF left out",
       groups_subtable(12, {{0xD7FF, 0xE000, 1}, {0x10FFFF, 0x110005, 50}}), 3000, 3,
       {{0xD7FF, 1}, {0xE000, 2050}, {0x10FFFF, 50}}},
      {"format 12, more groups claimed than its bytes hold", groups_subtable(12, {{'a', 'c', 10}}, 1), 100, 0,
       {}},
      {"format 13, every group over the whole code space", groups_subtable(13, whole_space), 100,
       0x110000 - 0x800, {{0, 1}, {1, 1}}},
      {"format 13, a glyph the font lacks", groups_subtable(13, {{'a', 'z', 100}}), 100, 0, {}},
      {"format 4, the whole plane again and again", format4_subtable(bmp_again), 0xFFFF, 0xFFFE - 0x800,  // surrogates left out
       {{0, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes cmap = cmap_of(c.subtable);
    ASSERT_LT(cmap.size(), 13000u);
    const M got = unicode_cmap(cmap, c.glyph_count);
    EXPECT_EQ(got.size(), c.size);
    // Stops the case before the slice below could run past the end of a shorter mapping.
    ASSERT_GE(got.size(), c.head.size());
    if (c.size == c.head.size()) {
      EXPECT_EQ(got, c.head);
    } else {
      EXPECT_EQ(M(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
    }
  }
}

// The whole mapping of a real font against fontTools' best cmap.
TEST(UnicodeCmap, MatchesFontToolsOnDejaVuSans) {
  // Prints a code point and glyph index per line; the index is the glyph's position in the font's
  // glyph order, since fontTools maps to names.
  const std::string out = test::run_python(
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont('" + std::string(test::DEJAVU_SANS) + "')\n"
      "order = {n: i for i, n in enumerate(f.getGlyphOrder())}\n"
      "for cp, name in sorted(f.getBestCmap().items()):\n"
      "    print(cp, order[name])\n");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
  std::istringstream in(out);
  std::uint32_t cp, gid;
  while (in >> cp >> gid)
    if (gid != 0) expected.emplace_back(cp, gid);
  // A script that failed and printed nothing would leave this empty, so the comparison needs a
  // floor.
  ASSERT_GT(expected.size(), 5000u);
  const Bytes font = test::read_bytes(test::DEJAVU_SANS);
  const auto maxp = table_of(font, "maxp");
  // Bytes 4 and 5 of maxp hold the number of glyphs, which bounds what the mapping may refer to.
  auto got = unicode_cmap(table_of(font, "cmap"), static_cast<std::uint32_t>((maxp[4] << 8) | maxp[5]));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(name_table_string(font, 1), "DejaVu Sans");
  EXPECT_EQ(name_table_string(font, 2), "Book");
}

TEST(ReadFvar, KarlaNamedInstances) {
  const Bytes font = test::read_bytes(test::KARLA_VARIABLE);
  std::optional<Fvar> f = read_fvar(table_of(font, "fvar"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->axis_tags, std::vector<std::string>{"wght"});
  std::vector<std::string> names;
  // An instance stores just a name id, so its name has to be looked up in the name table of the
  // same font.
  for (const FvarInstance& i : f->instances) names.push_back(name_table_string(font, i.subfamily_name_id));
  EXPECT_EQ(names, (std::vector<std::string>{"ExtraLight", "Light", "Regular", "Medium", "Bold",
                                             "ExtraBold"}));
  EXPECT_EQ(f->instances[4].coordinates, std::vector<float>{700.0f});
}

}  // namespace
}  // namespace font_tables_test
}  // namespace tv
