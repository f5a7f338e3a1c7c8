/*
 * Opens font sessions from compiled fonts, web fonts and editable sources, and checks the masters,
 * rows, metrics, names and error texts that come out. Compiled fonts fill the session's fonts and
 * leave its model null; sources set the model. Masters point into fonts by font_index, and
 * row_by_name and row_by_char hold indexes into rows. Files made during a test go to the scratch
 * or generated folder, which may still hold those of an earlier run, so the set-up steps must cope
 * with leftovers. The last test covers the naming of glyphs on its own.
 */
#include "control/source/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>

#include "control/source/font_tables.h"
#include "core/base/message.h"
#include "core/ufo/ufo_import.h"
#include "support.h"

namespace tv {
namespace session_open_test {
namespace {

namespace fs = std::filesystem;

fs::path gen(const char* name) { return test::generated_dir() / name; }
fs::path fixture(const char* name) { return fs::path(TV_FIXTURES) / "source" / name; }

using test::open_ok;

// Keeps the order of the masters, so comparing the result checks their sorting as well as their
// names.
std::vector<std::string> master_names(const FontSession& s) {
  std::vector<std::string> out;
  for (const SessionMaster& m : s.masters) out.push_back(m.name);
  return out;
}

TEST(OpenFontSession, EveryErrorText) {
  const fs::path dir = test::scratch_dir() / "errors";
  // A folder with a font's extension passes the extension check, so the refusal has to come from
  // looking at the file system.
  fs::create_directories(dir / "folder.ttf");
  const std::string missing = (dir / "missing.ttf").string();
  struct Case {
    std::vector<fs::path> paths;
    std::string message;
  };
  // The order of the checks shows in the cases with two faults. A source among several paths is
  // reported before an unknown extension, as with y.pdf and x.glyphs, and an unknown extension
  // before a missing file. In the last case the first font is good, and the message names the
  // second, which is not.
  const std::vector<Case> cases = {
      {{}, "no_file"},
      {{"x.ufo", "y.ttf"}, "one_source_at_a_time"},
      {{"y.ttf", "x.designspace"}, "one_source_at_a_time"},
      {{"y.pdf", "x.glyphs"}, "one_source_at_a_time"},
      {{"noext"}, "noext : unknown_format"},
      {{"dir/.ttf"}, "dir/.ttf : unknown_format"},
      {{gen("collection.ttc")}, gen("collection.ttc").string() + " : unknown_format"},
      // Every extension is checked before any file is read.
      {{missing, "b.pdf"}, "b.pdf : unknown_format"},
      {{missing}, missing + " : system_missing"},
      {{dir / "folder.ttf"}, (dir / "folder.ttf").string() + " : system_is_a_folder"},
      {{gen("junk.woff")}, gen("junk.woff").string() + " : woff_not_woff"},
      {{gen("junk.woff2")}, gen("junk.woff2").string() + " : woff_not_woff2"},
      {{gen("junk.ttf")}, gen("junk.ttf").string() + " : sfnt_bad_version(0x74686973)"},
      {{test::DEJAVU_SANS, gen("junk.ttf")}, gen("junk.ttf").string() + " : sfnt_bad_version(0x74686973)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Result<FontSession> r = open_font_session(c.paths, false);
    // A session that did open has no error text to compare, so the test stops here.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), c.message);
  }
}

// A device would be read without end and a FIFO would hold the opening
// until a writer came: both are refused at once, whatever the extension.
TEST(OpenFontSession, RefusesDevicesAndFifos) {
  const fs::path dir = test::scratch_dir() / "special";
  // Creating a symlink or a FIFO fails when the name is taken, so what an earlier run left must go
  // first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_symlink("/dev/zero", dir / "zero.ttf");
  fs::create_symlink("/dev/zero", dir / "zero.tarvenel");
  ASSERT_EQ(::mkfifo((dir / "fifo.otf").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo.tarvenel").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo.glyphs").c_str(), 0600), 0);
  // Compiled fonts put the path before the reason.
  for (const char* name : {"zero.ttf", "fifo.otf"}) {
    Result<FontSession> r = open_font_session({dir / name}, false);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(message_outline(r.message()), (dir / name).string() + " : not_a_regular_file");
  }
  // For sources the loop asks just for a refusal, as the wording depends on the format's reader.
  // The native one is checked below and gives the reason without the path.
  for (const char* name : {"zero.tarvenel", "fifo.tarvenel", "fifo.glyphs"}) {
    Result<FontSession> r = open_font_session({dir / name}, false);
    ASSERT_FALSE(r.ok()) << name;
  }
  EXPECT_EQ(message_outline(open_font_session({dir / "fifo.tarvenel"}, false).message()), "not_a_regular_file");
}

// Reads the whole file in binary. A file that cannot be opened gives an empty vector, not an
// error.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The braces pick the vector's range constructor, since stream iterators do not convert to
  // bytes.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes form gives the session of the file, without reading it.
TEST(OpenFontSessionFromBytes, GivesTheSessionOfTheFile) {
  // Two sources, a good compiled font and two broken files, so that both success and failure are
  // compared between the two ways of opening.
  const std::vector<fs::path> files = {fixture("two_masters.tarvenel"),
                                       fs::path(TV_FIXTURES) / "glyphs" / "Pair3.glyphs",
                                       test::DEJAVU_SANS, gen("junk.ttf"), gen("junk.woff")};
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    Result<FontSession> file = open_font_session({path}, false);
    Result<FontSession> bytes = open_font_session_from_bytes(path, file_bytes(path), false);
    ASSERT_EQ(bytes.ok(), file.ok());
    // Here the full messages are compared, not their outlines. After a failure there is no session
    // to look into, so the rest of the loop is skipped.
    if (!file.ok()) {
      EXPECT_EQ(bytes.message(), file.message());
      continue;
    }
    EXPECT_EQ(bytes->family, file->family);
    EXPECT_EQ(master_names(*bytes), master_names(*file));
    EXPECT_EQ(bytes->rows.size(), file->rows.size());
    EXPECT_EQ(bytes->paths, file->paths);
    // The models are separate objects, so what can be compared is whether each session has one.
    EXPECT_EQ(bytes->model != nullptr, file->model != nullptr);
  }
  // Nothing is read: the name need not exist, and folders' formats are refused.
  const fs::path nowhere = test::scratch_dir() / "nowhere" / "Font.ttf";
  Result<FontSession> named = open_font_session_from_bytes(nowhere, file_bytes(test::DEJAVU_SANS), false);
  ASSERT_TRUE(named.ok()) << named.message();
  EXPECT_EQ(named->family, "DejaVu Sans");
  // modified still has its entry for the path, but an unset one, as there is no file to take a
  // time from.
  ASSERT_EQ(named->modified.size(), 1u);
  EXPECT_FALSE(named->modified[0]);
  // A UFO is a folder and a designspace refers to other files, so neither can be opened from the
  // bytes of one file. Both are refused by extension, even with no bytes given.
  EXPECT_EQ(message_outline(open_font_session_from_bytes("x.ufo", {}, false).message()),
            "x.ufo : unknown_format");
  EXPECT_EQ(message_outline(open_font_session_from_bytes("x.designspace", {}, false).message()),
            "x.designspace : unknown_format");
}

TEST(OpenFontSession, SourceReaderTextIsReturnedUnchanged) {
  // The extension in capitals still has to lead to the UFO reader.
  const fs::path missing = test::scratch_dir() / "Missing.UFO";
  Result<FontSession> r = open_font_session({missing}, false);
  ASSERT_FALSE(r.ok());
  // The expected text comes from the reader itself, so no path or other wording may be added on
  // the way. The next line rules out that both texts are merely empty.
  EXPECT_EQ(r.message(), load_ufo(missing).message());
  EXPECT_FALSE(r.message().empty());
}

// The bold font is given first on purpose. Sorting by weight moves the masters but not fonts or
// paths, so font_index is what leads from a master back to its file: Book is master 0 and font 1.
TEST(OpenFontSession, StaticFontsSortedByWeight) {
  const FontSession s = open_ok({test::DEJAVU_SANS_BOLD, test::DEJAVU_SANS});
  EXPECT_FALSE(s.model);
  EXPECT_EQ(master_names(s), (std::vector<std::string>{"Book", "Bold"}));
  EXPECT_EQ(s.masters[0].weight, 400.0f);
  EXPECT_EQ(s.masters[1].weight, 700.0f);
  EXPECT_EQ(s.masters[0].font_index, 1u);  // fonts stay in path order
  EXPECT_EQ(s.masters[1].font_index, 0u);
  // A static font has no axes to place it on and no master id from a source, so both stay empty.
  EXPECT_TRUE(s.masters[0].id.empty());
  EXPECT_TRUE(s.masters[0].location.empty());
  ASSERT_EQ(s.fonts.size(), 2u);
  EXPECT_EQ(s.paths, (std::vector<fs::path>{test::DEJAVU_SANS_BOLD, test::DEJAVU_SANS}));
  EXPECT_EQ(s.family, "DejaVu Sans");
  EXPECT_EQ(s.units_per_em, 2048.0);
  ASSERT_EQ(s.modified.size(), 2u);
  EXPECT_TRUE(s.modified[0] && s.modified[1]);
  EXPECT_EQ(poll_context_state(s).kind, ContextStatus::Kind::Ready);
  // DejaVu's metrics, as fontTools reads them.
  EXPECT_EQ(s.masters[0].ascender, 1901.0);
  EXPECT_EQ(s.masters[0].descender, -483.0);
  // Its OS/2 table is version 1: no x-height or cap height.
  EXPECT_EQ(s.masters[0].x_height, 1024.0);
  // The fallbacks are shares of the em: 0.5 * 2048 = 1024 for the x-height above and 0.7 * 2048 =
  // 1433.6 here.
  EXPECT_EQ(s.masters[0].cap_height, 0.7 * 2048);
}

TEST(OpenFontSession, EqualStylesGetTheFileStemAndKeepPathOrder) {
  const char* mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const FontSession s = open_ok({test::DEJAVU_SANS, mono});
  // The first font keeps the plain style name and the later one gets its file stem in brackets,
  // which keeps the two apart in a list of masters.
  EXPECT_EQ(master_names(s), (std::vector<std::string>{"Book", "Book (DejaVuSansMono)"}));
  // A single path keeps its name without suffix.
  EXPECT_EQ(master_names(open_ok({mono})), std::vector<std::string>{"Book"});
}

TEST(OpenFontSession, VariableFontOpensOneMasterPerNamedInstance) {
  const FontSession s = open_ok({test::KARLA_VARIABLE});
  EXPECT_EQ(master_names(s), (std::vector<std::string>{"ExtraLight", "Light", "Regular", "Medium",
                                                       "Bold", "ExtraBold"}));
  // The masters are places on the axis of one font, so each has its own wght value, which is also
  // its weight, and all share font_index 0.
  const float weights[] = {200, 300, 400, 500, 700, 800};
  for (std::size_t i = 0; i < s.masters.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(s.masters[i].location.size(), 1u);
    EXPECT_EQ(s.masters[i].location[0].tag, "wght");
    EXPECT_EQ(s.masters[i].location[0].value, weights[i]);
    EXPECT_EQ(s.masters[i].weight, weights[i]);
    EXPECT_EQ(s.masters[i].font_index, 0u);
  }
  EXPECT_EQ(s.family, "Karla");
}

TEST(OpenFontSession, VariableFontWithoutInstancesOpensAtItsDefault) {
  const FontSession s = open_ok({gen("noinstances.ttf")});
  EXPECT_EQ(master_names(s), std::vector<std::string>{"Regular"});
  // An empty location stands for the font's default, with no axis value spelled out.
  EXPECT_TRUE(s.masters[0].location.empty());
  EXPECT_EQ(s.masters[0].weight, 400.0f);
}

// The names are in glyph order, so an index into glyph_names is the glyph id. Encoded glyphs are
// named from a code point, and glyph 3, which has none, from its number padded to five digits.
TEST(OpenFontSession, UnnamedGlyphsGetGeneratedNames) {
  const FontSession s = open_ok({gen("unnamed.ttf")});
  ASSERT_EQ(s.fonts.size(), 1u);
  EXPECT_EQ(s.fonts[0].glyph_names,
            (std::vector<std::string>{".notdef", "A", "a", "glyph00003"}));
  EXPECT_EQ(s.fonts[0].gid_by_name.at("glyph00003"), 3u);
  // No name table: the file stem and "Regular"; no OS/2: weight 400.
  EXPECT_EQ(s.family, "unnamed");
  EXPECT_EQ(master_names(s), std::vector<std::string>{"Regular"});
  EXPECT_EQ(s.masters[0].weight, 400.0f);
  // No x-height or cap height in the font: half and seven tenths of the em.
  EXPECT_EQ(s.masters[0].x_height, 500.0);
  EXPECT_EQ(s.masters[0].cap_height, 700.0);
  // Code points of compiled glyphs come sorted.
  EXPECT_EQ(s.rows.at(s.row_by_name.at("a")).code_points, (std::vector<std::uint32_t>{0x61, 0x251}));
}

// The first glyph of a name keeps it and later ones are numbered from .001, so gid_by_name can
// hold every glyph and each gets its own row.
TEST(OpenFontSession, RepeatedGlyphNamesGetNumberedSuffixes) {
  const FontSession s = open_ok({gen("dupnames.ttf")});
  EXPECT_EQ(s.fonts[0].glyph_names, (std::vector<std::string>{".notdef", "a", "a.001", "a.002"}));
  EXPECT_EQ(s.fonts[0].gid_by_name.at("a.002"), 3u);
  EXPECT_EQ(s.rows.size(), 4u);
}

// Rows are joined by name: the first font has four glyphs, and b comes from the second, which
// makes five rows. The family is that of the first path.
TEST(OpenFontSession, GlyphNamesOfSeveralFontsAreUnited) {
  const FontSession s = open_ok({gen("unnamed.ttf"), gen("second.ttf")});
  EXPECT_EQ(master_names(s), (std::vector<std::string>{"Regular", "Bold"}));
  std::vector<std::string> names;
  for (const SessionItem& r : s.rows) names.push_back(r.name);
  // Rows are ordered by group and code point, so the names are sorted to compare just the set.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".notdef", "A", "a", "b", "glyph00003"}));
  // Unencoded in the first font, encoded in the second.
  EXPECT_EQ(s.rows.at(s.row_by_name.at("glyph00003")).code_points, std::vector<std::uint32_t>{0x2192});
  EXPECT_EQ(s.family, "unnamed");
}

// The same kind of file is refused under .ttc, so the extension decides whether a file is accepted
// at all, and its content how it is then read.
TEST(OpenFontSession, CollectionUnderTrueTypeNameOpensItsFirstFont) {
  const FontSession s = open_ok({gen("collection.ttf")});
  EXPECT_EQ(master_names(s), std::vector<std::string>{"Bold"});
  EXPECT_EQ(s.masters[0].weight, 700.0f);
  EXPECT_EQ(s.family, "DejaVu Sans");
}

TEST(OpenFontSession, WebFontsAreDecoded) {
  const FontSession s = open_ok({test::COMIC_NEUE_WOFF2, test::COMIC_NEUE_WOFF});
  EXPECT_EQ(master_names(s), (std::vector<std::string>{"Regular", "Bold"}));
  EXPECT_EQ(s.family, "Comic Neue");
  // Finding a character shows that the decoded tables were really read, not just the names.
  EXPECT_TRUE(s.row_by_char.contains('a'));
}

TEST(OpenFontSession, RowsOfDejaVuSans) {
  const FontSession s = open_ok({fs::path(test::DEJAVU_SANS)});
  ASSERT_EQ(s.fonts.size(), 1u);
  EXPECT_EQ(s.rows.size(), s.fonts[0].glyph_names.size());
  EXPECT_EQ(s.rows.front().name, "space");
  EXPECT_EQ(s.rows[s.row_by_char.at('A')].name, "A");
  // Rows follow code points within a group, so the row before a must be the one for U+0060.
  EXPECT_EQ(s.rows[s.row_by_char.at('a') - 1].name, "grave");  // U+0060 just before
  // Equal sizes mean that no two rows share a name, since a repeated name would have a single
  // entry in the map.
  EXPECT_EQ(s.row_by_name.size(), s.rows.size());
}

// ---------------------------------------------------------------- sources

TEST(OpenFontSession, NativeSourceMastersAndRows) {
  const FontSession s = open_ok({fixture("two_masters.tarvenel")});
  ASSERT_TRUE(s.model);
  EXPECT_EQ(master_names(s), (std::vector<std::string>{"Light", "Regular"}));
  const SessionMaster& light = s.masters[0];
  EXPECT_EQ(light.id, "m01");
  // The stored user value, not passed through the axis map again; the
  // missing axis at its default.
  ASSERT_EQ(light.location.size(), 2u);
  EXPECT_EQ(light.location[0].tag, "wght");
  EXPECT_EQ(light.location[0].value, 100.0f);
  EXPECT_EQ(light.location[1].tag, "wdth");
  EXPECT_EQ(light.location[1].value, 100.0f);
  EXPECT_EQ(light.weight, 100.0f);
  EXPECT_EQ(s.masters[1].location[0].value, 400.0f);
  EXPECT_EQ(s.masters[1].location[1].value, 75.0f);
  EXPECT_EQ(s.masters[1].weight, 400.0f);
  EXPECT_EQ(light.ascender, 780.0);
  EXPECT_EQ(light.descender, -220.0);
  EXPECT_EQ(light.x_height, 480.0);
  EXPECT_EQ(light.cap_height, 690.0);
  EXPECT_EQ(s.family, "Essai");
  EXPECT_EQ(s.units_per_em, 2048.0);
  // Opening a source compiles nothing, so there are no fonts even though masters and rows exist.
  EXPECT_TRUE(s.fonts.empty());
  EXPECT_FALSE(s.row_by_name.contains("hidden"));  // not exported
  EXPECT_TRUE(s.row_by_name.contains("a.sc"));
  EXPECT_EQ(s.rows.front().name, "A");
  ASSERT_EQ(s.modified.size(), 1u);
  EXPECT_TRUE(s.modified[0]);
  // A source opened without a build reports Failed with an empty text, not Ready, as there is no
  // compiled font behind it.
  EXPECT_EQ(poll_context_state(s), (ContextStatus{ContextStatus::Kind::Failed, ""}));
}

TEST(OpenFontSession, NativeExtensionsAndBlankFamily) {
  // Covers a second native extension, and in capitals. Overwriting lets the test run again over an
  // old copy.
  const fs::path copy = test::scratch_dir() / "Ancien.MONDREVEL";
  fs::copy_file(fixture("two_masters.tarvenel"), copy, fs::copy_options::overwrite_existing);
  EXPECT_EQ(open_ok({copy}).family, "Essai");
  const FontSession blank = open_ok({fixture("blank_family.tarvenel")});
  // A blank family name falls back to the file stem.
  EXPECT_EQ(blank.family, "blank_family");
  // No glyph is exported: all of them are rows.
  ASSERT_EQ(blank.rows.size(), 2u);
  EXPECT_EQ(blank.rows[0].name, "a");
}

// A build asked for later starts once, when asked; no other session has
// one to start.
TEST(OpenFontSession, ABuildWhenAskedStartsOnceWhenAsked) {
  const fs::path source = fixture("blank_family.tarvenel");  // fails before any compiler runs
  Result<FontSession> later = open_font_session({source}, ContextBuild::WhenAsked);
  ASSERT_TRUE(later.ok()) << later.message();
  EXPECT_EQ(poll_context_state(*later).kind, ContextStatus::Kind::Deferred);
  EXPECT_TRUE(start_context_build_now(*later));
  // The build may already have failed by this poll, so the test asks just that the state is no
  // longer Deferred.
  EXPECT_NE(poll_context_state(*later).kind, ContextStatus::Kind::Deferred);
  EXPECT_FALSE(start_context_build_now(*later));
  // AtOpening has nothing left to start and Never has nothing to start at all, so both answer
  // false.
  for (const ContextBuild build : {ContextBuild::AtOpening, ContextBuild::Never}) {
    Result<FontSession> s = open_font_session({source}, build);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_FALSE(start_context_build_now(*s));
  }
  EXPECT_EQ(poll_context_state(open_ok({source})).kind, ContextStatus::Kind::Failed);  // never built
  // A compiled font needs no build: WhenAsked changes nothing, and the session is Ready at once.
  Result<FontSession> compiled = open_font_session({test::DEJAVU_SANS}, ContextBuild::WhenAsked);
  ASSERT_TRUE(compiled.ok());
  EXPECT_FALSE(start_context_build_now(*compiled));
  EXPECT_EQ(poll_context_state(*compiled).kind, ContextStatus::Kind::Ready);
}

TEST(OpenFontSession, UfoAndDesignspace) {
  // The trailing slash is part of the test, as a UFO is a folder and its path may end that way.
  const FontSession ufo = open_ok({test::generated_dir() / "Light.ufo/"});
  ASSERT_TRUE(ufo.model);
  EXPECT_EQ(ufo.masters.size(), 1u);
  EXPECT_EQ(ufo.family, "Essai DS");

  // The copy has to stay in the same folder, because a designspace names its UFOs relative to
  // itself.
  const fs::path upper = test::generated_dir() / "Test.DesignSpace";
  fs::copy_file(test::generated_dir() / "Test.designspace", upper, fs::copy_options::overwrite_existing);
  const FontSession ds = open_ok({upper});
  ASSERT_TRUE(ds.model);
  EXPECT_EQ(ds.model->axes.size(), 1u);
  ASSERT_EQ(ds.masters.size(), 2u);
  // Masters at design 20 and 180 stand at user 100 and 900.
  EXPECT_EQ(ds.masters[0].location.at(0).value, 100.0f);
  EXPECT_EQ(ds.masters[1].location.at(0).value, 900.0f);
  EXPECT_EQ(ds.masters[1].weight, 900.0f);
  EXPECT_EQ(ds.rows.size(), 3u);
}

TEST(OpenFontSession, GlyphsFileAndPackage) {
  const std::string testdata = std::string(TV_FIXTURES) + "/glyphslib/";
  // The package is a folder and the other a single file; both have to give a model with several
  // masters.
  for (const char* name : {"GlyphsUnitTestSans3.glyphspackage", "GlyphsUnitTestSans.glyphs"}) {
    SCOPED_TRACE(name);
    const FontSession s = open_ok({testdata + name});
    ASSERT_TRUE(s.model);
    EXPECT_EQ(s.masters.size(), s.model->masters.size());
    EXPECT_GE(s.masters.size(), 2u);
    EXPECT_FALSE(s.rows.empty());
    // The session takes master ids over from the model, so a master can be found there by its id.
    EXPECT_EQ(s.masters[0].id, s.model->masters[0].id);
  }
}

// A code point wins over the glyph number, even for glyph 0, which is .notdef only without one.
// Five digits are a minimum width, so 42 is padded to 00042 and 123456 is not cut.
TEST(GeneratedGlyphName, Forms) {
  EXPECT_EQ(generated_glyph_name(0, std::nullopt), ".notdef");
  EXPECT_EQ(generated_glyph_name(42, std::nullopt), "glyph00042");
  EXPECT_EQ(generated_glyph_name(123456, std::nullopt), "glyph123456");
  EXPECT_EQ(generated_glyph_name(5, 0x41), "A");
  EXPECT_EQ(generated_glyph_name(0, 0xE9), "eacute");
}

}  // namespace
}  // namespace session_open_test
}  // namespace tv
