/*
 * Checks what load_compiled_font() accepts, what it reports when it refuses, and which names,
 * axes, feature tags and units it reads. Most inputs are small fonts assembled in memory, where
 * one table or a few bytes are altered so that a single rule decides the result. Refusals are
 * compared through message_outline(), which makes the test depend on message keys and values and
 * not on wording. The later tests open installed fonts and compare them with lists from the oracle
 * or with each other. Results are asserted to be ok before their fields are read, since a failed
 * one holds no font.
 */
#include "core/compiled/compiled_font.h"

#include <gtest/gtest.h>

#include <string>

#include "core/compiled/font_files.h"
#include "core/compiled/sfnt_directory.h"
#include "core/compiled/tag.h"
#include "core/woff/woff.h"
#include "core/base/message.h"

namespace tv {
namespace load_test {
namespace {

using namespace tv::testing;

// ---------------------------------------------------------------- refusals

Bytes collection_header(std::uint32_t fonts, std::vector<std::uint32_t> offsets) {
  // The count and the offsets are given separately, so that a header can announce more fonts than
  // it lists. With one offset the header is 16 bytes long.
  Bytes b;
  put_text(b, "ttcf");
  put_u32(b, 0x00010000);
  put_u32(b, fonts);
  for (std::uint32_t o : offsets) put_u32(b, o);
  return b;
}

TEST(LoadCompiledFont, RefusesWhatIsNotAFontWithTheReadersText) {
  const Bytes good = small_font({});
  Bytes woff = good;
  for (int i = 0; i < 4; ++i) woff[i] = static_cast<std::uint8_t>("wOFF"[i]);
  Bytes cut_directory = good;
  // A 12-byte offset table, one whole 16-byte record and 5 bytes of the second.
  cut_directory.resize(12 + 16 + 5);  // two records announced
  // Offset 16 is the first byte after this header, where the second ttcf tag lands. Only those
  // four bytes follow, so the expected bad version also shows that the tag is judged before the
  // rest of an offset table is needed.
  Bytes nested = collection_header(1, {16});
  put_text(nested, "ttcf");

  struct Case { const char* what; Bytes bytes; const char* message; };
  const Case cases[] = {
      {"empty", {}, "sfnt_out_of_bounds"},
      {"three bytes", {0, 1, 0}, "sfnt_out_of_bounds"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
       "sfnt_bad_version(0x68656C6C)"},
      {"undecoded WOFF", woff, "sfnt_bad_version(0x774F4646)"},
      {"offset table cut", Bytes(good.begin(), good.begin() + 8), "sfnt_out_of_bounds"},
      {"records cut", cut_directory, "sfnt_out_of_bounds"},
      {"empty collection", collection_header(0, {}), "sfnt_empty_collection"},
      {"collection offsets cut", collection_header(2, {12}), "sfnt_out_of_bounds"},
      {"collection font beyond", collection_header(1, {4000}), "sfnt_out_of_bounds"},
      {"collection in a collection", nested, "sfnt_bad_version(0x74746366)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<CompiledFont> r = load_compiled_font(c.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), c.message);
  }
}

TEST(LoadCompiledFont, NeedsHeadAndMaxpBeforeTheShaperIsAsked) {
  Bytes maxp_beyond = small_font({});
  // maxp is the second record; make its length reach past the file.
  maxp_beyond[12 + 16 + 12] = 0x7F;
  Bytes broken_maxp;  // a maxp that the shaper rejects, and no head
  put_u32(broken_maxp, 0x00010000);
  put_u16(broken_maxp, 3);

  struct Case { const char* what; Bytes bytes; const char* message; };
  // The order of the checks shows in the expected keys: with both tables gone, or with head gone
  // and maxp unusable, head is the one reported. The short tables are one byte under what is
  // needed, 53 of 54 for head and 5 of 6 for maxp.
  const Case cases[] = {
      {"no table", assemble_sfnt(0x00010000, {}), "sfnt_table_missing(head)"},
      {"no head", assemble_sfnt(0x00010000, {table("maxp", maxp_table(3))}),
       "sfnt_table_missing(head)"},
      {"no head, bad maxp", assemble_sfnt(0x00010000, {table("maxp", broken_maxp)}),
       "sfnt_table_missing(head)"},
      {"no maxp", assemble_sfnt(0x00010000, {table("head", head_table(1000))}),
       "sfnt_table_missing(maxp)"},
      {"short head", assemble_sfnt(0x00010000, {table("head", Bytes(53, 0)),
                                                table("maxp", maxp_table(3))}),
       "sfnt_out_of_bounds"},
      {"short maxp", assemble_sfnt(0x00010000, {table("head", head_table(1000)),
                                                table("maxp", {0, 0, 0x50, 0, 0})}),
       "sfnt_out_of_bounds"},
      {"maxp beyond the file", maxp_beyond, "sfnt_table_past_end(maxp)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<CompiledFont> r = load_compiled_font(c.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), c.message);
  }
}

// A real font cut short: the first table its directory places past the
// end is named, whichever it is.
TEST(LoadCompiledFont, RefusesAFileCutShortNamingTheTable) {
  const Bytes whole = read_file(kDejaVu);
  const Result<SfntDirectory> dir = read_sfnt_directory(whole);
  ASSERT_TRUE(dir.ok());
  // The last size removes a single byte, which must still be noticed. That works only when some
  // table reaches the very end of the file, and the assertion on first_past below makes sure of
  // it.
  for (std::size_t size : {std::size_t{3000}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(size);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    std::string first_past;
    for (const SfntRecord& r : dir->records) {
      // The sum is taken in 64 bits, because a 32-bit offset plus length could wrap round and look
      // as if it fitted.
      if (std::uint64_t{r.offset} + r.length > size) {
        first_past = tag_text(r.tag);
        break;
      }
    }
    ASSERT_FALSE(first_past.empty());
    Result<CompiledFont> r = load_compiled_font(cut);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), "sfnt_table_past_end(" + first_past + ")");
  }
  EXPECT_TRUE(load_compiled_font(whole).ok());
}

// The shaper refuses a font when it sees another glyph count than maxp
// gives: here maxp says version 1.0 but holds only the 6 bytes of version
// 0.5. We read the count; HarfBuzz rejects the table and sees no glyph.
TEST(LoadCompiledFont, FailsWhenTheShaperCannotUseTheFont) {
  const fs::path dir = fs::path(TV_FIXTURES) / "compiled";
  Result<CompiledFont> good = load_compiled_font(read_file(dir / "tiny.ttf"));
  ASSERT_TRUE(good.ok()) << good.message();
  EXPECT_EQ(good->glyph_names, (std::vector<std::string>{".notdef", "a"}));

  Result<CompiledFont> cut = load_compiled_font(read_file(dir / "maxp-cut.ttf"));
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(message_outline(cut.message()), "sfnt_unshapable");

  // The same maxp made by hand, in the smallest font that otherwise opens.
  Bytes v1_short;
  put_u32(v1_short, 0x00010000);
  put_u16(v1_short, 3);
  // The same small font with an unaltered maxp opens, so the refusal that follows can only come
  // from the maxp contents.
  EXPECT_TRUE(load_compiled_font(small_font({})).ok());
  Result<CompiledFont> r = load_compiled_font(
      assemble_sfnt(0x00010000, {table("head", head_table(1000)), table("maxp", v1_short)}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(message_outline(r.message()), "sfnt_unshapable");
}

// ---------------------------------------------------------------- small fonts

Bytes layout_table(const std::vector<std::string>& tags) {
  // The header takes 10 bytes, the feature count sits at bytes 10 and 11, and the records of 6
  // bytes each start at byte 12. The tests below patch bytes by these positions.
  Bytes t;
  put_u32(t, 0x00010000);
  put_u16(t, 0);   // ScriptList
  put_u16(t, 10);  // FeatureList
  put_u16(t, 0);   // LookupList
  put_u16(t, static_cast<std::uint16_t>(tags.size()));
  for (const std::string& tag : tags) {
    put_text(t, tag);
    put_u16(t, 0);
  }
  return t;
}

TEST(LoadCompiledFont, ListsFeatureTagsOfBothTablesSortedAndOnce) {
  Bytes odd = layout_table({"kern"});
  odd[12 + 3] = 0x01;  // "ker\x01"
  Bytes overlong = layout_table({"liga", "calt"});
  // This is the low byte of the count. The expected tags leave out liga and calt altogether, so a
  // list that runs past its table is dropped whole instead of being read as far as it goes.
  overlong[11] = 3;  // three records announced, two present
  Bytes no_list = layout_table({"liga"});
  no_list[7] = 0;  // FeatureList offset 0
  Bytes list_at_end = layout_table({});
  // The table is 12 bytes long, so offset 11 leaves one byte where the two-byte count should be.
  list_at_end[7] = 11;  // one byte left after the offset
  Bytes short_table = layout_table({"liga"});
  short_table.resize(9);

  struct Case { const char* what; std::vector<SfntTable> tables; std::vector<std::string> tags; };
  // Tags from both tables are merged, sorted by byte value and listed once, so SS02 comes before
  // aalt because capitals have lower codes. A damaged table costs only its own tags: kern from
  // GPOS remains when GSUB is unusable. None of these faults stops the font from loading.
  const Case cases[] = {
      {"none", {}, {}},
      {"kern and liga", {table("GPOS", layout_table({"kern"})), table("GSUB", layout_table({"liga"}))},
       {"kern", "liga"}},
      {"repeats",
       {table("GSUB", layout_table({"liga", "calt", "liga", "ss01"})),
        table("GPOS", layout_table({"kern", "liga", "mark"}))},
       {"calt", "kern", "liga", "mark", "ss01"}},
      {"bytes order", {table("GSUB", layout_table({"ss01", "SS02", "c2sc", "cv01", "aalt"}))},
       {"SS02", "aalt", "c2sc", "cv01", "ss01"}},
      {"odd byte", {table("GPOS", odd)}, {"ker{0x01}"}},
      {"records past the table", {table("GSUB", overlong), table("GPOS", layout_table({"kern"}))},
       {"kern"}},
      {"no FeatureList", {table("GSUB", no_list)}, {}},
      {"count past the table", {table("GSUB", list_at_end)}, {}},
      {"under 10 bytes", {table("GSUB", short_table)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<CompiledFont> r = load_compiled_font(small_font(c.tables));
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->feature_tags, c.tags);
  }
}

Bytes fvar_table(const std::vector<std::array<std::uint32_t, 4>>& axes, std::uint16_t count,
                 std::uint16_t first = 16) {
  // The count is separate from the axes given, so that a table can announce records it does not
  // hold. The header is 16 bytes and each record 20: tag, minimum, default and maximum at 4 bytes
  // each, then flags and a name id at 2 each.
  Bytes t;
  put_u32(t, 0x00010000);
  put_u16(t, first);
  put_u16(t, 2);
  put_u16(t, count);
  put_u16(t, 20);
  put_u16(t, 0);  // instances
  put_u16(t, 4 + 4 * count);
  t.resize(first, 0);
  for (const auto& a : axes) {
    for (std::uint32_t v : a) put_u32(t, v);
    put_u16(t, 0);
    put_u16(t, 256);
  }
  return t;
}

TEST(LoadCompiledFont, ReadsFvarAxesFromFixedNumbers) {
  const std::uint32_t wght = make_tag('w', 'g', 'h', 't');
  const std::uint32_t slnt = make_tag('s', 'l', 'n', 't');
  // 100.0, 400.5, 900.25; slnt −12.75 (0xFFF34000), 0, 0.
  Result<CompiledFont> r = load_compiled_font(small_font({table(
      "fvar", fvar_table({{wght, 100 << 16, (400 << 16) | 0x8000, (900 << 16) | 0x4000},
                          {slnt, 0xFFF34000, 0, 0}},
                         2))}));
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->axes.size(), 2u);
  EXPECT_EQ(r->axes[0].tag, "wght");
  // Exact comparison is right here, since the chosen fractions are sums of powers of two and a
  // float holds them without rounding. 0x8000 adds a half and 0x4000 a quarter.
  EXPECT_EQ(r->axes[0].min, 100.0f);
  EXPECT_EQ(r->axes[0].default_value, 400.5f);
  EXPECT_EQ(r->axes[0].max, 900.25f);
  EXPECT_EQ(r->axes[1].tag, "slnt");
  EXPECT_EQ(r->axes[1].min, -12.75f);

  // A third record announced but outside the table is skipped; a table under
  // 16 bytes gives no axis.
  Result<CompiledFont> cut = load_compiled_font(
      small_font({table("fvar", fvar_table({{wght, 0, 0, 1 << 16}, {slnt, 0, 0, 0}}, 3))}));
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut->axes.size(), 2u);
  Result<CompiledFont> tiny = load_compiled_font(small_font({table("fvar", Bytes(15, 0))}));
  ASSERT_TRUE(tiny.ok());
  EXPECT_TRUE(tiny->axes.empty());
}

TEST(LoadCompiledFont, KeepsTheBytesAndUnitsPerEm) {
  // Seven glyphs and 2048 units differ from the defaults of small_font(), so values that were
  // assumed and not read would show.
  const Bytes font = small_font({}, 7, 2048);
  Result<CompiledFont> r = load_compiled_font(font);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->bytes, font);
  EXPECT_EQ(r->units_per_em, 2048);
  // No post and no CFF: every glyph gets its id for a name.
  EXPECT_EQ(r->glyph_names,
            (std::vector<std::string>{"gid0", "gid1", "gid2", "gid3", "gid4", "gid5", "gid6"}));
}

// ---------------------------------------------------------------- glyph names

Bytes post_v2(const std::vector<std::uint16_t>& indices, const std::vector<std::string>& names,
              std::uint16_t count) {
  // The fixed header is 32 bytes, then come the glyph count, one index for each glyph, and the
  // stored names, each after a length byte. Indices below 258 choose from the standard Macintosh
  // list, and 258 is the first stored name.
  Bytes t;
  put_u32(t, 0x00020000);
  t.resize(32, 0);
  put_u16(t, count);
  for (std::uint16_t i : indices) put_u16(t, i);
  for (const std::string& n : names) {
    t.push_back(static_cast<std::uint8_t>(n.size()));
    put_text(t, n);
  }
  return t;
}

TEST(LoadCompiledFont, NamesGlyphsFromPostOrByTheirId) {
  const std::string long_name(70, 'x');
  const std::string accented = std::string(62, 'e') + "\xC3\xA9";  // é cut in two at 63
  const std::string fits = std::string(61, 'e') + "\xC3\xA9";      // 63 bytes exactly
  struct Case { const char* what; Bytes post; std::uint16_t glyphs; std::vector<std::string> names; };
  // In the first case 258 gives alpha.ss01, 259 an empty name and so gid3, and 68 the standard
  // name a. A glyph that post does not cover also gets its id. The accented name has 64 bytes, and
  // cutting it at 63 would split its last character, so the id is used there instead of broken
  // UTF-8.
  const Case cases[] = {
      {"version 2",
       post_v2({0, 258, 3, 259, 68}, {"alpha.ss01", ""}, 5), 5,
       {".notdef", "alpha.ss01", "space", "gid3", "a"}},  // an empty name gets the id
      {"post counts fewer glyphs", post_v2({0, 3}, {}, 2), 4, {".notdef", "space", "gid2", "gid3"}},
      {"names cut to 63 bytes",
       post_v2({258, 259, 260}, {long_name, accented, fits}, 3), 3,
       {std::string(63, 'x'), "gid1", fits}},
      {"version 3", [] { Bytes t; put_u32(t, 0x00030000); t.resize(32, 0); return t; }(), 3,
       {"gid0", "gid1", "gid2"}},
      {"version 1", [] { Bytes t; put_u32(t, 0x00010000); t.resize(32, 0); return t; }(), 4,
       {".notdef", ".null", "nonmarkingreturn", "space"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<CompiledFont> r = load_compiled_font(small_font({table("post", c.post)}, c.glyphs));
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->glyph_names, c.names);
  }
}

// ---------------------------------------------------------------- real fonts

TEST(RealCompiledFonts, NamesAndFeatureTagsMatchFontTools) {
  ASSERT_TRUE(oracle().ok) << "oracle.py failed";
  struct Case { const char* key; fs::path path; std::uint16_t upm; std::size_t axes; };
  const Case cases[] = {
      {"dejavu", kDejaVu, 2048, 0},    // TrueType, post 2.0 names
      {"karla", kKarla, 2000, 1},      // variable TrueType
      {"inter", kInter, 2816, 2},
      {"comic", kComic, 1000, 0},      // CFF, post 3.0: charset names
      {"cantarell", kCantarell, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Result<CompiledFont> r = load_compiled_font(read_file(c.path));
    ASSERT_TRUE(r.ok()) << r.message();
    // Whole lists are compared, so a name in the wrong place fails as much as a wrong name: the
    // position in the list is the glyph id.
    EXPECT_EQ(r->glyph_names, oracle().names(c.key));
    EXPECT_EQ(r->feature_tags, oracle().features(c.key));
    EXPECT_EQ(r->units_per_em, c.upm);
    EXPECT_EQ(r->axes.size(), c.axes);
  }
}

TEST(RealCompiledFonts, DejaVuSansHasItsNamesAndTags) {
  Result<CompiledFont> r = load_compiled_font(read_file(kDejaVu));
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->glyph_names.size(), 6253u);
  EXPECT_EQ(r->glyph_names[0], ".notdef");
  EXPECT_EQ(r->glyph_names[3], "space");
  EXPECT_EQ(r->glyph_names[68], "a");
  // The first tag really begins with a space. It is kept as it is and sorts first, because a space
  // has a lower code than any letter.
  EXPECT_EQ(r->feature_tags,
            (std::vector<std::string>{" RQD", "aalt", "case", "ccmp", "dlig", "fina", "hlig",
                                      "init", "kern", "liga", "locl", "mark", "medi", "mkmk",
                                      "rlig", "salt"}));
}

TEST(RealCompiledFonts, VariableFontsListTheirAxes) {
  Result<CompiledFont> karla = load_compiled_font(read_file(kKarla));
  ASSERT_TRUE(karla.ok()) << karla.message();
  ASSERT_EQ(karla->axes.size(), 1u);
  EXPECT_EQ(karla->axes[0].tag, "wght");
  // The drawing tests rely on this range when they expect weights above 800 or below 200 to draw
  // as the ends.
  EXPECT_EQ(karla->axes[0].min, 200.0f);
  EXPECT_EQ(karla->axes[0].max, 800.0f);
  Result<CompiledFont> inter = load_compiled_font(read_file(kInter));
  ASSERT_TRUE(inter.ok()) << inter.message();
  ASSERT_EQ(inter->axes.size(), 2u);
  EXPECT_EQ(inter->axes[1].tag, "slnt");
  EXPECT_EQ(inter->axes[1].min, -10.0f);
  EXPECT_EQ(inter->axes[1].max, 0.0f);
}

TEST(RealCompiledFonts, TrueTypeWithPostVersion3IsNamedByGlyphIds) {
  // A version 3 post table is only the 32-byte header and holds no names. Karla has TrueType
  // outlines, so there is no CFF charset to take names from, and the ids are all that is left.
  Bytes post3;
  put_u32(post3, 0x00030000);
  post3.resize(32, 0);
  Result<CompiledFont> r = load_compiled_font(with_table(read_file(kKarla), "post", post3));
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->glyph_names.size(), 455u);
  for (std::size_t i = 0; i < r->glyph_names.size(); ++i) {
    ASSERT_EQ(r->glyph_names[i], "gid" + std::to_string(i));
  }
}

TEST(RealCompiledFonts, PostNamesWinOverTheCffCharset) {
  // Comic Neue names its glyphs in CFF; a post 2.0 that covers three glyphs
  // names those, and the others get their ids.
  Result<CompiledFont> r =
      load_compiled_font(with_table(read_file(kComic), "post", post_v2({0, 258, 3}, {"hello"}, 3)));
  ASSERT_TRUE(r.ok()) << r.message();
  // The glyph count still comes from the font and not from the three entries in post. Glyph 3
  // would have a name in the CFF charset, but gid3 is expected: the two sources are not mixed once
  // post gives names.
  ASSERT_EQ(r->glyph_names.size(), 328u);
  EXPECT_EQ(r->glyph_names[1], "hello");
  EXPECT_EQ(r->glyph_names[2], "space");
  EXPECT_EQ(r->glyph_names[3], "gid3");
  EXPECT_EQ(r->glyph_names[327], "gid327");
}

TEST(RealCompiledFonts, DecodedWebFontsOpenLikeTheirOpenTypeFile) {
  Result<CompiledFont> otf = load_compiled_font(read_file(kComic));
  ASSERT_TRUE(otf.ok()) << otf.message();
  struct Case { const char* path; bool woff2; };
  const Case cases[] = {
      {"/usr/share/fonts-comic-neue/woff/ComicNeue-Regular.woff", false},
      {"/usr/share/fonts-comic-neue/woff2/ComicNeue-Regular.woff2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Bytes file = read_file(c.path);
    Result<Bytes> sfnt = c.woff2 ? decode_woff2(file) : decode_woff(file);
    ASSERT_TRUE(sfnt.ok()) << sfnt.message();
    Result<CompiledFont> r = load_compiled_font(std::move(sfnt).value());
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->glyph_names, otf->glyph_names);
    EXPECT_EQ(r->feature_tags, otf->feature_tags);
    // Equal names would not show damage to the glyph data, so three outlines are compared as well,
    // exactly, since both files should hold the same curves.
    for (std::uint32_t gid : {36u, 68u, 100u}) {
      EXPECT_EQ(draw_compiled_glyph(*r, gid, {}), draw_compiled_glyph(*otf, gid, {})) << gid;
    }
  }
}

TEST(RealCompiledFonts, ACollectionOpensAsItsFirstFont) {
  ASSERT_TRUE(oracle().ok) << "oracle.py failed";
  const Bytes ttc = read_file(oracle().dir / "collection.ttc");
  // Makes sure that the oracle wrote a real collection. A plain DejaVu file would pass the checks
  // on names and units below without testing anything about collections.
  ASSERT_EQ(std::string(ttc.begin(), ttc.begin() + 4), "ttcf");
  Result<CompiledFont> r = load_compiled_font(ttc);
  ASSERT_TRUE(r.ok()) << r.message();
  // The whole collection is kept, not just the part for its first font, while names, units and
  // axes describe that first font.
  EXPECT_EQ(r->bytes, ttc);
  EXPECT_EQ(r->glyph_names, oracle().names("dejavu"));
  EXPECT_EQ(r->units_per_em, 2048);
  EXPECT_TRUE(r->axes.empty());  // Karla, the second font, has the axis
}

}  // namespace
}  // namespace load_test
}  // namespace tv
