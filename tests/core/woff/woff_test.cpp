/*
 * Checks the decoding of WOFF 1.0 and WOFF2 files into sfnt bytes, from the variable-length
 * integers up to whole fonts. The first tests build tiny files by hand, break them at one place
 * and compare the outline of the error message, or decode them and compare table contents. The
 * RealWebFonts tests decode installed fonts and compare the result with external decoders, the
 * source fonts or fontTools. They share one temporary folder, reached through made(), which is
 * filled on first use and in which they write further files, so file names there must not clash.
 */
#include "core/woff/woff.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "core/woff/sfnt.h"
#include "core/woff/woff_files.h"
#include "core/base/message.h"

namespace tv {
namespace woff_test {
namespace {

namespace fs = std::filesystem;
using namespace tv::testing;

// Installed system fonts. read_file turns a missing file into empty bytes, while fs::copy_file
// throws, so an absent font shows up differently depending on how a test uses it.
const fs::path kComicWoff = "/usr/share/fonts-comic-neue/woff/ComicNeue-Regular.woff";
const fs::path kComicWoff2 = "/usr/share/fonts-comic-neue/woff2/ComicNeue-Regular.woff2";
const fs::path kComicOtf = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf";
const fs::path kFiraWoff = "/usr/share/fonts-firacode/woff/FiraCode-Regular.woff";
const fs::path kFiraWoff2 = "/usr/share/fonts-firacode/woff2/FiraCode-Regular.woff2";
const fs::path kKarla = "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf";
const fs::path kFiraTtf = "/usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf";

// Expected outline of the error for a table whose transform version is not supported, with the
// table's tag as the argument.
std::string transformed(const std::string& tag) { return "woff2_transformed(" + tag + ")"; }

// ---------------------------------------------------------------- UIntBase128

TEST(ReadUintBase128, ReadsOneToFiveBytes) {
  struct Case { Bytes data; std::uint32_t value; std::size_t end; };
  // Each byte adds seven bits, highest first: 0x81 0x00 is 1·128 + 0 = 128. Five bytes carry 35
  // bits, so 0x8F at the front gives just the four bits that still fit in 32.
  const Case cases[] = {
      {{0x00}, 0, 1},
      {{0x3F, 0x99}, 63, 1},                          // stops at the first clear high bit
      {{0x80, 0x01}, 1, 2},                           // a leading zero is accepted
      {{0x81, 0x00}, 128, 2},
      {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFFu, 5},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFFu, 5},  // bits above 32 dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.data));
    std::size_t pos = 0;
    Result<std::uint32_t> r = read_uint_base128(c.data, pos);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(*r, c.value);
    EXPECT_EQ(pos, c.end);
  }
}

TEST(ReadUintBase128, FailsAndStillMovesThePosition) {
  struct Case { Bytes data; std::size_t start; const char* message; std::size_t end; };
  // `end` counts the bytes consumed before the failure. The reader gives up after the fifth byte
  // with its high bit set, so the last case ends at 5 although a sixth byte would close the
  // number.
  const Case cases[] = {
      {{}, 0, "woff_base128_cut", 0},
      {{0x01}, 1, "woff_base128_cut", 1},
      {{0x80}, 0, "woff_base128_cut", 1},
      {{0x81, 0x82, 0x83}, 0, "woff_base128_cut", 3},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0, "woff_base128_too_long", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.data));
    std::size_t pos = c.start;
    Result<std::uint32_t> r = read_uint_base128(c.data, pos);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), c.message);
    EXPECT_EQ(pos, c.end);
  }
}

// ---------------------------------------------------------------- WOFF 1.0

Bytes zlib(const Bytes& data) {
  // compressBound gives an upper bound for the buffer; compress2 then stores the real length in
  // `size`, and the resize drops the unused end.
  uLongf size = compressBound(data.size());
  Bytes out(size);
  compress2(out.data(), &size, data.data(), data.size(), 9);
  out.resize(size);
  return out;
}

TEST(DecodeWoff, RefusesBrokenFiles) {
  // The layout the edits below rely on: a 44-byte header, one 20-byte entry (tag, offset,
  // compLength, origLength, checksum) and four data bytes, 68 in all.
  Bytes good = woff1_file({{"cmap", {1, 2, 3, 4}, 4}});
  Bytes no_signature = good;
  no_signature[0] = 'W';
  Bytes short_directory = woff1_file({{"cmap", {1, 2, 3, 4}, 4}, {"head", {5}, 1}});
  // Two entries need 44 + 40 = 84 bytes; this leaves 83, so the second entry lacks its last byte.
  short_directory.resize(44 + 20 + 19);
  Bytes beyond = good;
  beyond[44 + 8 + 3] = 9;  // compLength 9 from offset 64 in a 68-byte file
  Bytes wrapping = good;   // offset + compLength overflows 32 bits
  // Sets the offset to 0xFFFFFFFF, and the next line the length to 2. Added in 32 bits they give
  // 1, which would look like a place inside the file.
  for (int i = 4; i < 8; ++i) wrapping[44 + i] = 0xFF;
  wrapping[44 + 11] = 2;
  Bytes text(200, 'x');
  // An origLength above the stored size marks the table as compressed. The first two bytes are a
  // valid zlib header, so the failure comes from the block after it, whose type bits are the
  // reserved value 3.
  Bytes damaged = woff1_file({{"name", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}, 200}});
  // Half a stream never reaches its end marker and is an error, unlike a complete stream that
  // merely holds less than origLength.
  Bytes cut = zlib(text);
  cut.resize(cut.size() / 2);
  Bytes truncated = woff1_file({{"name", cut, 200}});
  // 0x1122 is not a multiple of 31, so the zlib header itself fails.
  Bytes bad_check = woff1_file({{"name", {0x11, 0x22, 0x33}, 200}});

  struct Case { const char* what; Bytes file; const char* message; };
  const Case cases[] = {
      {"empty", {}, "woff_not_woff"},
      {"43 bytes", Bytes(good.begin(), good.begin() + 43), "woff_not_woff"},
      {"signature", no_signature, "woff_not_woff"},
      {"WOFF2 signature", woff2_file(0, {}, {0x06}), "woff_not_woff"},
      {"directory", short_directory, "woff_directory_cut"},
      {"table beyond", beyond, "woff_table_outside"},
      {"offset overflow", wrapping, "woff_table_outside"},
      {"damaged stream", damaged, "woff_invalid_data"},
      {"cut stream", truncated, "woff_unexpected_end"},
      {"header check", bad_check, "woff_invalid_data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Bytes> r = decode_woff(c.file);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), c.message);
  }
}

TEST(DecodeWoff, WithoutTablesGivesTheOffsetTableAlone) {
  // With no table to hold, the flavor given here must still come through as the first four bytes.
  Result<Bytes> r = decode_woff(woff1_file({}, 0x4F54544F));
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->size(), 12u);
  EXPECT_EQ(u32_at(*r, 0), 0x4F54544Fu);
  EXPECT_EQ(u16_at(*r, 4), 0);
  EXPECT_EQ(u16_at(*r, 6), 16);
  EXPECT_EQ(u16_at(*r, 8), 0);
}

TEST(DecodeWoff, InflatesStoresAndSortsTables) {
  Bytes text;
  for (int i = 0; i < 500; ++i) text.push_back(static_cast<std::uint8_t>('a' + i % 7));
  const Bytes five = {1, 2, 3, 4, 5};
  // A stream that ends early still gives what it holds: origLength is a hint.
  const Bytes short_text(text.begin(), text.begin() + 300);
  // Tables are given out of order and take both paths: post and the first name are smaller than
  // origLength and get inflated, while the others are copied as stored.
  Result<Bytes> r = decode_woff(woff1_file({
      {"post", zlib(text), 500},
      {"name", zlib(short_text), 500},
      {"cmap", five, 5},
      {"OS/2", {9, 9, 9}, 2},  // longer than origLength: copied as stored
      {"cvt ", {}, 0},
      {"cmap", {7}, 1},        // a repeated tag stays, after the first
  }));
  ASSERT_TRUE(r.ok()) << r.message();
  const Bytes& sfnt = *r;
  ASSERT_EQ(u16_at(sfnt, 4), 6);
  // Byte order of the tags. The two cmap tables keep their given order, five bytes before one,
  // which `contents` tells apart.
  const char* order[] = {"OS/2", "cmap", "cmap", "cvt ", "name", "post"};
  const Bytes contents[] = {{9, 9, 9}, five, {7}, {}, short_text, text};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(order[i]);
    const std::size_t rec = 12 + 16 * i;
    EXPECT_EQ(std::string(sfnt.begin() + rec, sfnt.begin() + rec + 4), order[i]);
    const std::uint32_t off = u32_at(sfnt, rec + 8);
    const std::uint32_t len = u32_at(sfnt, rec + 12);
    EXPECT_EQ(Bytes(sfnt.begin() + off, sfnt.begin() + off + len), contents[i]);
  }
  // The 5-byte cmap is padded with three zeros.
  const std::uint32_t cmap_at = u32_at(sfnt, 12 + 16 + 8);
  EXPECT_EQ(Bytes(sfnt.begin() + cmap_at + 5, sfnt.begin() + cmap_at + 8), Bytes(3, 0));
  EXPECT_EQ(u32_at(sfnt, 12 + 32 + 8), cmap_at + 8);
}

// ---------------------------------------------------------------- WOFF2

Bytes entry(std::uint8_t flags, std::uint32_t length) {
  // A directory entry with a known tag: the low six bits of `flags` are the tag's index, the top
  // two the transform version. No transform length is written, so callers append it where the
  // version calls for one.
  Bytes d = {flags};
  put_base128(d, length);
  return d;
}

Bytes explicit_entry(const std::string& tag, std::uint8_t version, std::uint32_t length) {
  // Index 63 says that the four tag bytes follow in the entry itself.
  Bytes d = {static_cast<std::uint8_t>(63 | (version << 6))};
  put_text(d, tag);
  put_base128(d, length);
  return d;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(DecodeWoff2, RefusesBrokenFiles) {
  const Bytes four = {1, 2, 3, 4};
  const Bytes cmap = entry(0, 4);  // index 0: cmap
  // A stored stream is used so that single bytes can be broken with a known effect.
  Bytes damaged = brotli_stored(four);
  damaged[0] = 0xFF;  // WBITS and a reserved meta-block length
  Bytes cut_stream = brotli_stored(four);
  // Drops the closing empty meta-block: the four data bytes are complete, but the stream never
  // says that it ends.
  cut_stream.pop_back();
  Bytes stream_beyond = woff2_file(1, cmap, brotli_stored(four));
  // The header still states the full compressed size, so the stream now reaches one byte past the
  // end of the file.
  stream_beyond.pop_back();

  // The message is a std::string because transformed() returns a temporary; a pointer into it
  // would dangle once the table is built.
  struct Case { const char* what; Bytes file; std::string message; };
  // Version 0 means transformed for glyf and loca but plain for other tables, so entries 10 and 11
  // need a transform length while entry 0 does not. In "short stream" the directory asks for 4 + 5
  // = 9 bytes and the stream gives 6. In "bytes of no text" 0xFF and the lone 0xC3 each become a
  // replacement character in the message.
  const Case cases[] = {
      {"empty", {}, "woff_not_woff2"},
      {"47 bytes", Bytes(woff2_file(0, {}, {}).size() - 1, 0), "woff_not_woff2"},
      {"WOFF signature", woff1_file({}), "woff_not_woff2"},
      {"no flags", woff2_file(2, cmap, {}), "woff2_directory_cut"},
      {"cut explicit tag", woff2_file(1, {63, 'Z', 'z'}, {}), "woff2_directory_cut"},
      {"cut length", woff2_file(1, {0, 0x81}, {}), "woff_base128_cut"},
      {"long length", woff2_file(1, {0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, {}),
       "woff_base128_too_long"},
      // The known transforms are read past; their stream is empty here.
      {"glyf transform", woff2_file(1, join({entry(10, 100), {0x20}}), {}), "woff_invalid_data"},
      {"loca transform", woff2_file(1, join({entry(11, 100), {0x00}}), {}), "woff_invalid_data"},
      {"hmtx version 1", woff2_file(2, join({cmap, entry(3 | 0x40, 100), {0x20}}), {}),
       "woff_invalid_data"},
      {"cmap version 3", woff2_file(1, join({entry(0xC0, 4), {4}}), {}), transformed("cmap")},
      {"bytes of no text", woff2_file(1, join({explicit_entry("\xFF" "a\xC3(", 2, 4), {4}}), {}),
       transformed("\xEF\xBF\xBD" "a\xEF\xBF\xBD(")},
      {"cut transform length", woff2_file(1, entry(10, 100), {}), "woff_base128_cut"},
      // A transform length is read as such: the next entry is then missing.
      {"transform first", woff2_file(3, join({entry(10, 100), {0x20}}), {}),
       "woff2_directory_cut"},
      {"lengths past the limit", woff2_file(2, join({entry(0, 0xFFFFFFFF), entry(1, 0xFFFFFFFF)}), {}),
       "woff_too_large(256)"},
      {"stream beyond", stream_beyond, "woff2_data_outside"},
      {"damaged stream", woff2_file(1, cmap, damaged), "woff_invalid_data"},
      {"cut stream", woff2_file(1, cmap, cut_stream), "woff_invalid_data"},
      {"short stream", woff2_file(2, join({cmap, entry(1, 5)}), brotli_stored({1, 2, 3, 4, 5, 6})),
       "woff2_stream_short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Bytes> r = decode_woff2(c.file);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), c.message);
  }
}

TEST(DecodeWoff2, CutsUntransformedTablesFromTheStream) {
  const Bytes glyf = {1, 2, 3, 4, 5, 6};
  const Bytes loca = {0, 0, 0, 6};
  const Bytes zzzz = {0xEE, 0xEE};
  // The tables lie in the stream back to back in directory order, without padding: glyf at 0, loca
  // at 6, Zzzz at 10, and the empty cmap takes nothing.
  const Bytes stream = brotli_stored(join({glyf, loca, zzzz}));
  // 0xC0 sets version 3, which for glyf and loca means stored as they are.
  const Bytes directory = join({entry(10 | 0xC0, 6), entry(11 | 0xC0, 4),
                                explicit_entry("Zzzz", 0, 2), entry(0, 0)});
  Result<Bytes> r = decode_woff2(woff2_file(4, directory, stream, 0x00010000));
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(u32_at(*r, 0), 0x00010000u);
  std::map<std::string, Bytes> tables = sfnt_tables(*r);
  // Must come before the lookups below: operator[] adds an empty table for a missing tag, so only
  // this count shows that the empty cmap was really written.
  EXPECT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables["glyf"], glyf);
  EXPECT_EQ(tables["loca"], loca);
  EXPECT_EQ(tables["Zzzz"], zzzz);
  EXPECT_EQ(tables["cmap"], Bytes{});
}

TEST(DecodeWoff2, StopsAStreamThatWouldGrowPastTheLimit) {
  const Bytes bomb = read_file(fs::path(TV_FIXTURES) / "woff/zeros-300M.br");
  ASSERT_LT(bomb.size(), 1000u);
  // The directory asks for just 100 bytes, so the lengths it states cannot trigger the limit; the
  // output of the stream has to.
  Result<Bytes> r = decode_woff2(woff2_file(1, entry(0, 100), bomb));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(message_outline(r.message()), "woff_too_large(256)");
}

// ---------------------------------------------------------------- real fonts

// Oracle outputs and fonts made once from the installed fonts.
struct Made {
  // Owned by this object: the destructor deletes the folder with whatever the tests have added to
  // it.
  fs::path dir;
  Bytes comic_woff2_oracle;  // woff2_decompress
  Bytes fira_woff_oracle;    // woff2sfnt
  Bytes karla_plain_woff2;   // fontTools, no table transformed
  Bytes karla_hmtx_woff2;    // fontTools, glyf, loca and hmtx transformed
  ~Made() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void make(Made& m) {
  // Exit codes of the tools are not looked at here. A tool that fails leaves no output or a
  // useless one; a missing file reads as empty bytes, which the tests reject before or while
  // comparing.
  m.dir = temp_folder("tv-woff");
  // woff2_decompress writes its output beside its input, under the same stem with .ttf, so it
  // works on a copy in the temporary folder.
  fs::copy_file(kComicWoff2, m.dir / "comic.woff2");
  run("woff2_decompress '" + (m.dir / "comic.woff2").string() + "' >/dev/null 2>&1");
  m.comic_woff2_oracle = read_file(m.dir / "comic.ttf");
  run("woff2sfnt '" + kFiraWoff.string() + "' > '" + (m.dir / "fira.ttf").string() + "'");
  m.fira_woff_oracle = read_file(m.dir / "fira.ttf");
  // Saves the font named first twice, once with no table transformed and once with three.
  // Switching off the recalculations keeps fontTools from changing the timestamp and bounding
  // boxes, which would make tables differ from the source font.
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "from fontTools.ttLib.woff2 import WOFF2FlavorData\n"
      "for out, transformed in ((sys.argv[2], ()), (sys.argv[3], ('glyf', 'loca', 'hmtx'))):\n"
      "    f = TTFont(sys.argv[1], recalcTimestamp=False, recalcBBoxes=False)\n"
      "    f.flavor = 'woff2'\n"
      "    f.flavorData = WOFF2FlavorData(transformedTables=transformed)\n"
      "    f.save(out)\n";
  write_file(m.dir / "make.py", Bytes(script.begin(), script.end()));
  // The single quotes also matter for Karla's path: without them the shell would read [wght] as a
  // pattern.
  run("/usr/bin/python3 '" + (m.dir / "make.py").string() + "' '" + kKarla.string() + "' '" +
      (m.dir / "plain.woff2").string() + "' '" + (m.dir / "hmtx.woff2").string() + "'");
  m.karla_plain_woff2 = read_file(m.dir / "plain.woff2");
  m.karla_hmtx_woff2 = read_file(m.dir / "hmtx.woff2");
}

const Made& made() {
  // A function-local static, so the folder lives until the program ends and its destructor then
  // removes it.
  static Made m;
  // Runs make() once, on the first call. If it throws, `done` stays uninitialised and the next
  // call tries again.
  static const bool done = (make(m), true);
  (void)done;
  return m;
}

bool sanitizes(const Bytes& font, const std::string& name) {
  // Calling made() here means that the folder exists even when a test has not touched the shared
  // data before.
  const fs::path p = made().dir / name;
  write_file(p, font);
  // Only the exit status counts; a sanitizer that is not installed therefore gives false too.
  return run("ots-sanitize '" + p.string() + "' >/dev/null 2>&1") == 0;
}

// Equal table by table; head may differ only in checkSumAdjustment. The
// `skipped` tables are not compared.
void expect_same_tables(const Bytes& got, const Bytes& want,
                        const std::vector<std::string>& skipped = {}) {
  // sfnt_tables returns copies, so tables can be erased and bytes cleared below without changing
  // the caller's fonts.
  std::map<std::string, Bytes> a = sfnt_tables(got);
  std::map<std::string, Bytes> b = sfnt_tables(want);
  for (const std::string& tag : skipped) {
    a.erase(tag);
    b.erase(tag);
  }
  // Without this, a reference file that was never made would leave the loop with nothing to
  // compare. A failed ASSERT leaves this function but not the calling test.
  ASSERT_FALSE(b.empty());
  // Equal counts, together with the lookup of each wanted tag, prove that both files have the same
  // set of tags.
  ASSERT_EQ(a.size(), b.size());
  for (auto& [tag, data] : b) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(a.count(tag));
    if (tag == "head" && data.size() >= 12 && a[tag].size() == data.size()) {
      // Clears bytes 8 to 11 on both sides. The adjustment depends on the whole file, including
      // table offsets, so it may differ between files with equal tables.
      for (int i = 8; i < 12; ++i) a[tag][i] = data[i] = 0;
    }
    EXPECT_TRUE(a[tag] == data);
  }
}

TEST(RealWebFonts, ComicNeueWoffDecodesToItsOpenTypeFile) {
  Result<Bytes> r = decode_woff(read_file(kComicWoff));
  ASSERT_TRUE(r.ok()) << r.message();
  // woff2sfnt gives this file byte for byte; its tables lie in another order.
  const Bytes otf = read_file(kComicOtf);
  // Table order does not change the size, since each table is padded on its own.
  EXPECT_EQ(r->size(), otf.size());
  expect_same_tables(*r, otf);
  // expect_same_tables ignores the adjustment in head, so this sum is what checks it.
  EXPECT_EQ(sfnt_checksum(*r), 0xB1B0AFBAu);
}

TEST(RealWebFonts, FiraCodeWoffMatchesTheReferenceDecoder) {
  Result<Bytes> r = decode_woff(read_file(kFiraWoff));
  ASSERT_TRUE(r.ok()) << r.message();
  // The reference was decoded from the same WOFF file, so table contents must agree exactly.
  expect_same_tables(*r, made().fira_woff_oracle);
  EXPECT_EQ(sfnt_checksum(*r), 0xB1B0AFBAu);
  EXPECT_TRUE(sanitizes(*r, "fira-ours.ttf"));
}

TEST(RealWebFonts, ComicNeueWoff2MatchesTheReferenceDecoder) {
  Result<Bytes> r = decode_woff2(read_file(kComicWoff2));
  ASSERT_TRUE(r.ok()) << r.message();
  // Here the reference is woff2_decompress run on a copy of this same file.
  expect_same_tables(*r, made().comic_woff2_oracle);
  EXPECT_EQ(sfnt_checksum(*r), 0xB1B0AFBAu);
  EXPECT_TRUE(sanitizes(*r, "comic-ours.otf"));
}

TEST(RealWebFonts, UntransformedTrueTypeWoff2GivesBackItsTables) {
  // Stops with a clear reason when the Python script failed, instead of an error from decoding
  // empty bytes.
  ASSERT_FALSE(made().karla_plain_woff2.empty()) << "fontTools made no WOFF2";
  Result<Bytes> r = decode_woff2(made().karla_plain_woff2);
  ASSERT_TRUE(r.ok()) << r.message();
  // The new stem makes the tool write plain-copy.ttf, which no other step in this folder uses.
  write_file(made().dir / "plain-copy.woff2", made().karla_plain_woff2);
  run("woff2_decompress '" + (made().dir / "plain-copy.woff2").string() + "' >/dev/null 2>&1");
  // Compares head as well, which the comparison with the source font below has to leave out.
  expect_same_tables(*r, read_file(made().dir / "plain-copy.ttf"));
  // The encoder drops the signature and flags head as converted; the rest
  // is the original font's.
  const Bytes karla = read_file(kKarla);
  expect_same_tables(*r, karla, {"DSIG", "head"});
  EXPECT_TRUE(sanitizes(*r, "karla-ours.ttf"));
}

// Web fonts whose glyf, loca (and hmtx) are transformed, as the standard
// encoder makes them: Debian's Karla compressed now, Debian's own Fira Code
// WOFF2 and a fontTools file. fontTools reads the decoded font and its TTF
// and compares every glyph's points, contour ends and flags, and the
// advance widths.
TEST(RealWebFonts, TransformedWoff2HasTheOutlinesOfItsTtf) {
  const fs::path dir = made().dir;
  // woff2_compress also writes beside its input, so the font is copied in first; the result is
  // karla.woff2.
  fs::copy_file(kKarla, dir / "karla.ttf", fs::copy_options::overwrite_existing);
  // Must succeed before the cases are built, because the first of them reads karla.woff2 right
  // away.
  ASSERT_EQ(run("woff2_compress '" + (dir / "karla.ttf").string() + "' >/dev/null 2>&1"), 0);
  struct Case {
    const char* what;
    Bytes file;
    fs::path ttf;
  };
  const Case cases[] = {
      {"Karla through woff2_compress", read_file(dir / "karla.woff2"), kKarla},
      {"Fira Code (glyf)", read_file(kFiraWoff2), kFiraTtf},
      {"Karla through fontTools (hmtx too)", made().karla_hmtx_woff2, kKarla},
  };
  // Compares outlines, not glyf bytes, because the same points can be packed in more than one way.
  // Bit 0 of a flag tells on-curve points from control points and is the one bit compared. An hmtx
  // entry is a pair, so the left side bearing is compared along with the advance. A failed assert
  // ends Python with a non-zero status.
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "a, b = TTFont(sys.argv[1]), TTFont(sys.argv[2])\n"
      "ga, gb = a['glyf'], b['glyf']\n"
      "assert a.getGlyphOrder() == b.getGlyphOrder()\n"
      "for name in b.getGlyphOrder():\n"
      "    ca, ea, fa = ga[name].getCoordinates(ga)\n"
      "    cb, eb, fb = gb[name].getCoordinates(gb)\n"
      "    assert list(ca) == list(cb) and ea == eb, name\n"
      "    assert [f & 1 for f in fa] == [f & 1 for f in fb], name\n"
      "    assert a['hmtx'][name] == b['hmtx'][name], name\n"
      "print(len(b.getGlyphOrder()))\n";
  write_file(dir / "same.py", Bytes(script.begin(), script.end()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // More than the 48-byte header, which catches a font file that is missing and was read as
    // empty.
    ASSERT_GT(c.file.size(), 48u);
    Result<Bytes> r = decode_woff2(c.file);
    ASSERT_TRUE(r.ok()) << r.message();
    const fs::path ours = dir / "decoded.ttf";
    // Overwritten for each case, so it must be written before the script runs on it.
    write_file(ours, *r);
    // Only standard output is discarded; the name of the first differing glyph still reaches the
    // log through standard error.
    EXPECT_EQ(run("/usr/bin/python3 '" + (dir / "same.py").string() + "' '" + ours.string() +
                  "' '" + c.ttf.string() + "' >/dev/null"),
              0);
    EXPECT_TRUE(sanitizes(*r, "transformed-ours.ttf"));
  }
}

}  // namespace
}  // namespace woff_test
}  // namespace tv
