// The font the program builds shapes as fontmake's build of the same source,
// which is what the designer ships: every character of the font alone,
// marks after every composite, and words of several languages, at every
// master, shaped with HarfBuzz.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <hb.h>
#include <unicode/uchar.h>

#include "core/base/utf8.h"
#include "core/fontbuild/build.h"
#include "core/compiled/compiled_font.h"
#include "core/compiled/shape.h"
#include "core/glyphs/glyphs_import.h"
#include "core/ufo/designspace_import.h"
#include "core/ufo/ufo_import.h"
#include "support.h"

namespace tv {
namespace fontmake_comparison_test {
namespace {

namespace fs = std::filesystem;

struct FontmakeBuilds : test::ScriptFolder<FontmakeBuilds> {
  static std::string script() { return std::string(TV_FIXTURES) + "/../core/fontbuild/fontmake_builds.py"; }
  static std::string arguments(const fs::path& dir) {
    return "'" + std::string(TV_FIXTURES) + "' '" + dir.string() + "'";
  }
};

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string utf8(std::uint32_t cp) {
  std::string s;
  append_utf8(s, cp);
  return s;
}

std::vector<std::uint32_t> cmap_of(const CompiledFont& font) {
  hb_set_t* set = hb_set_create();
  hb_face_collect_unicodes(font.shaping.get(), set);
  std::vector<std::uint32_t> out;
  hb_codepoint_t cp = HB_SET_VALUE_INVALID;
  while (hb_set_next(set, &cp)) out.push_back(cp);
  hb_set_destroy(set);
  return out;
}

// The texts a proofreader sets: each character alone, each combining mark
// of the font after each encoded composite, words, and the source's own
// (separated by "|").
std::vector<std::string> texts_for(const Font& source, const CompiledFont& font, std::string_view own) {
  std::vector<std::string> texts;
  const std::vector<std::uint32_t> cmap = cmap_of(font);
  std::vector<std::uint32_t> marks;
  for (std::uint32_t cp : cmap) {
    texts.push_back(utf8(cp));
    if (u_charType(static_cast<UChar32>(cp)) == U_NON_SPACING_MARK && marks.size() < 12) marks.push_back(cp);
  }
  for (const Glyph& g : source.glyphs) {
    if (g.unicodes.empty() || !g.export_) continue;
    const auto layer = g.layers.find(source.masters.front().id);
    if (layer == g.layers.end() || layer->second.components.empty()) continue;
    for (std::uint32_t m : marks) texts.push_back(utf8(g.unicodes.front()) + utf8(m));
  }
  for (const char* word : {"Hamburgefonstiv", "Zürich naïve café", "İstanbul ılık", "Ελληνικά Ἀθῆναι",
                           "ΐ ΰ ῗ ῧ", "Москва Київ", "`ls -la` ~/", "To AV Wa", "Ǻǻ Ǿǿ", "ìíîï ÀÁÂÃÄÅ",
                           "fi fl ffi", "0123456789", "a\uFE00 a\uFE01", "\u0395\u1F18\u0395"}) {
    texts.push_back(word);
  }
  for (std::size_t at = 0; at < own.size();) {
    std::size_t end = own.find('|', at);
    if (end == std::string_view::npos) end = own.size();
    texts.emplace_back(own.substr(at, end - at));
    at = end + 1;
  }
  return texts;
}

std::string shaped_text(const std::vector<ShapedGlyph>& glyphs, bool offsets) {
  std::ostringstream out;
  for (const ShapedGlyph& g : glyphs) {
    out << g.glyph_id << "+" << g.advance;
    if (offsets && (g.offset.x != 0 || g.offset.y != 0)) out << "@" << g.offset.x << "," << g.offset.y;
    out << " ";
  }
  return out.str();
}

// The locations to shape at, in the font's own coordinates: every axis at
// its default, then each axis at its minimum and its maximum, where the
// masters of these sources lie (a source's axis mapping may give the two
// fonts different coordinates for the same master), and with `between` at
// a quarter, half and three quarters of each axis. None for a static font.
std::vector<std::vector<AxisSetting>> locations_of(const CompiledFont& font, bool between) {
  if (font.axes.empty()) return {{}};
  std::vector<AxisSetting> defaults;
  for (const CompiledAxis& a : font.axes) defaults.push_back(AxisSetting{a.tag, a.default_value});
  std::vector<std::vector<AxisSetting>> out{defaults};
  for (std::size_t i = 0; i < font.axes.size(); ++i) {
    const float lo = font.axes[i].min;
    const float hi = font.axes[i].max;
    std::vector<float> values{lo, hi};
    if (between) values.insert(values.end(), {lo + (hi - lo) / 4, lo + (hi - lo) / 2, lo + 3 * (hi - lo) / 4});
    for (float v : values) {
      std::vector<AxisSetting> at = defaults;
      at[i].value = v;
      out.push_back(std::move(at));
    }
  }
  return out;
}

// The font a reviewer fixed: f + i, f + f and f_f + i, its generated
// features made from the fixes.
Result<Font> load_with_ligature_fixes(const fs::path& path) {
  Result<Font> font = load_ufo(path);
  if (!font.ok()) return font;
  font->fixes = {Fix{"f", "i", FixKind::Ligature}, Fix{"f", "f", FixKind::Ligature},
                 Fix{"f_f", "i", FixKind::Ligature}};
  font->auto_features = true;
  return font;
}

struct Case {
  const char* name;    // fontmake's font is NAME.ttf
  const char* source;  // under the fixtures, or "@" and a path under the made folder
  Result<Font> (*load)(const fs::path&);
  // A difference explained: the font has no mark positioning, so the
  // shaper places a mark from the glyphs' boxes, and its mark glyphs hold
  // one-point contours for their hints, which the program leaves out of
  // the build as drawing nothing: their boxes, and with them the marks'
  // offsets, differ. Glyphs and advances must still agree.
  bool boxes_place_marks = false;
  // Texts of the source's own, separated by "|"; shaped between the
  // masters too.
  const char* texts = "";
  bool between = false;
  // Locations shaped beside the usual ones, in user coordinates (both
  // fonts take the source's own).
  std::vector<std::vector<AxisSetting>> locations = {};
};

bool holds_mark(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    if (u_charType(static_cast<UChar32>(next_utf8(text, at))) == U_NON_SPACING_MARK) return true;
  }
  return false;
}

fs::path source_path(const Case& c) {
  const std::string s = c.source;
  if (s.front() == '@') return FontmakeBuilds::path() / s.substr(1);
  return fs::path(TV_FIXTURES) / s;
}

class AsFontmakeBuilds : public ::testing::TestWithParam<Case> {};

TEST_P(AsFontmakeBuilds, SameGlyphsAdvancesAndPositions) {
  ASSERT_TRUE(FontmakeBuilds::made()) << FontmakeBuilds::output();
  const Case& c = GetParam();
  const fs::path error = FontmakeBuilds::path() / (std::string(c.name) + ".error");
  ASSERT_FALSE(fs::exists(error)) << text_of(error);
  Result<CompiledFont> theirs = load_compiled_font(test::read_bytes(FontmakeBuilds::path() / (std::string(c.name) + ".ttf")));
  ASSERT_TRUE(theirs.ok()) << theirs.message();

  Result<Font> source = c.load(source_path(c));
  ASSERT_TRUE(source.ok()) << source.message();
  BuildResult bytes = compile_font(*source);
  ASSERT_TRUE(bytes.ok()) << bytes.message();
  Result<CompiledFont> ours = load_compiled_font(*bytes);
  ASSERT_TRUE(ours.ok()) << ours.message();

  ASSERT_EQ(ours->glyph_names.size(), theirs->glyph_names.size());
  ASSERT_EQ(ours->axes.size(), theirs->axes.size());
  EXPECT_EQ(cmap_of(*ours), cmap_of(*theirs));
  const std::vector<std::string> texts = texts_for(*source, *theirs, c.texts);
  std::size_t differences = 0;
  std::string listed;
  std::vector<std::vector<AxisSetting>> our_locations = locations_of(*ours, c.between);
  std::vector<std::vector<AxisSetting>> their_locations = locations_of(*theirs, c.between);
  our_locations.insert(our_locations.end(), c.locations.begin(), c.locations.end());
  their_locations.insert(their_locations.end(), c.locations.begin(), c.locations.end());
  for (std::size_t k = 0; k < their_locations.size(); ++k) {
    const std::vector<AxisSetting>& at = their_locations[k];
    for (const std::string& text : texts) {
      const bool offsets = !(c.boxes_place_marks && holds_mark(text));
      const std::string a = shaped_text(shape_text(*ours, text, {}, our_locations[k]), offsets);
      const std::string b = shaped_text(shape_text(*theirs, text, {}, at), offsets);
      if (a == b) continue;
      if (++differences <= 12) {
        std::string where;
        for (const AxisSetting& a : at) where += " " + a.tag + "=" + std::to_string(a.value);
        listed += "\n  \"" + text + "\"" + where +
                  "\n    ours:     " + a + "\n    fontmake: " + b;
      }
    }
  }
  EXPECT_EQ(differences, 0u) << differences << " of " << texts.size() << " texts differ:" << listed;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, AsFontmakeBuilds,
    ::testing::Values(Case{"accents", "ufo/Accents.ufo", load_ufo},
                      Case{"includes", "ufo/includes/sub/Includes.ufo", load_ufo},
                      Case{"karla", "@Karla.designspace", load_designspace},
                      Case{"dejavu", "@DejaVuSans.ufo", load_ufo, true},
                      Case{"unittest", "glyphslib/GlyphsUnitTestSans3.glyphs", load_glyphs_file},
                      Case{"accents_glyphs", "@Accents.glyphs", load_glyphs_file},
                      // Anchors propagated by the lib's filter, a variation
                      // sequence, production names.
                      Case{"lib_keys", "@LibKeys.ufo", load_ufo},
                      // A mark on a named anchor, a prefix using a class.
                      Case{"attached", "glyphs/Attached.glyphs", load_glyphs_file},
                      Case{"default_source", "@Default.designspace", load_designspace},
                      // Filters that leave glyphs of contours alone, before
                      // and after the conversion, on a static and a variable
                      // family: a mirrored and a nested composite.
                      Case{"filters", "@Filters.ufo", load_ufo},
                      Case{"filtered_karla", "@FilteredKarla.designspace", load_designspace},
                      Case{"ligatures", "@Ligatures.ufo", load_with_ligature_fixes},
                      // Categories as the glyph data gives them: a base of
                      // unknown parts, an encoded ligature, a letter with a
                      // mark's name, a suffixed mark; a mark composite with
                      // a mark stacked on it.
                      Case{"mark_composites", "glyphs/MarkComposites.glyphs", load_glyphs_file, false,
                           "\uE000\u0301|\uE000\u0323|\uE001\u0301|\uE002\u0300|\u05F0\u05B8|"
                           "\u0E01\u0E48|\u0E01\u0E48\u0E01"},
                      // A number value in the features, alternate layers from
                      // and up to a value, "Propagate Anchors" 0.
                      Case{"number_bracket", "glyphs/NumberBracket.glyphs", load_glyphs_file, false,
                           "abc\u00E1\u0301|\u1E03\u0301|cab", true},
                      // The designspace's lib appends the kerning to the
                      // sources' own kern feature.
                      Case{"append_kern", "@AppendKern.designspace", load_designspace, false,
                           "AV|VA|AVATo"},
                      // A glyph renamed for the compiler, named by a
                      // variation sequence and a filter's include list.
                      Case{"renamed", "@Renamed.ufo", load_ufo, false, "a\uFE01|a\uFE01\u0308"},
                      // Rules of several conditions and sets, open bounds,
                      // a mapped axis: at both ends of every range (user
                      // 630.8 is design 150, 271.4 is 60, 357.1 is 80).
                      Case{"rules", "@Rules.designspace", load_designspace, false, "aos|sao", false,
                           {{{"wght", 640}, {"wdth", 89}}, {{"wght", 640}, {"wdth", 91}},
                            {{"wght", 620}, {"wdth", 89}}, {{"wght", 900}, {"wdth", 75}},
                            {{"wght", 265}}, {{"wght", 280}}, {{"wdth", 109}}, {{"wdth", 111}},
                            {{"wght", 350}}, {{"wght", 365}}, {{"wght", 625}}, {{"wght", 636}}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fontmake_comparison_test
}  // namespace tv

namespace tv {
namespace fontmake_comparison_test {
namespace {

std::vector<ShapedGlyph> shaped_with_ours(const fs::path& path, Result<Font> (*load)(const fs::path&),
                                          std::string_view text) {
  Result<Font> source = load(path);
  EXPECT_TRUE(source.ok()) << source.message();
  if (!source.ok()) return {};
  BuildResult bytes = compile_font(*source);
  EXPECT_TRUE(bytes.ok()) << bytes.message();
  if (!bytes.ok()) return {};
  Result<CompiledFont> font = load_compiled_font(*bytes);
  EXPECT_TRUE(font.ok()) << font.message();
  return font.ok() ? shape_text(*font, text, {}, {}) : std::vector<ShapedGlyph>{};
}

// What the reader of the context line sees, by number: the backtick of a
// monospaced font keeps its advance, the kerning of an included file acts,
// and a mark after a composite of a Glyphs source sits on the anchor its
// components give it.
TEST(AsFontmakeBuilds, WhatTheContextLineShows) {
  const fs::path fixtures(TV_FIXTURES);
  std::vector<ShapedGlyph> code = shaped_with_ours(fixtures / "ufo/Accents.ufo", load_ufo, "`ls");
  ASSERT_EQ(code.size(), 3u);
  for (const ShapedGlyph& g : code) EXPECT_EQ(g.advance, 600);

  std::vector<ShapedGlyph> kerned = shaped_with_ours(fixtures / "ufo/includes/sub/Includes.ufo", load_ufo, "To");
  ASSERT_EQ(kerned.size(), 2u);
  EXPECT_EQ(kerned[0].advance, 600 - 120);  // include(data/kern.fea) with include(../common.fea)'s class

  ASSERT_TRUE(FontmakeBuilds::made()) << FontmakeBuilds::output();
  // agrave composes a and gravecomb, whose "top" the dieresis takes: 760,
  // 200 above its own "_top".
  std::vector<ShapedGlyph> marked =
      shaped_with_ours(FontmakeBuilds::path() / "Accents.glyphs", load_glyphs_file, "\u00E0\u0308");
  ASSERT_EQ(marked.size(), 2u);
  EXPECT_EQ(marked[1].advance, 0);
  EXPECT_EQ(marked[1].offset.x, 0);
  EXPECT_EQ(marked[1].offset.y, 200);

  // The same composite in a UFO whose lib asks the compiler to propagate
  // its components' anchors, as a UFO exported from a Glyphs source does.
  std::vector<ShapedGlyph> propagated =
      shaped_with_ours(FontmakeBuilds::path() / "LibKeys.ufo", load_ufo, "\u00E0\u0308");
  ASSERT_EQ(propagated.size(), 2u);
  EXPECT_EQ(propagated[1].offset.x, 0);
  EXPECT_EQ(propagated[1].offset.y, 200);
}

// The compiler's filters that leave glyphs of contours alone (anchors
// propagated, composites decomposed or flattened) keep the conversion and
// compilation of those glyphs in C++, as the build's profile line says
// (TARVENEL_PROFILE, the switch of whoever times a build), and the font is
// the compiler's own build of the same source, byte for byte; a filter that
// may change contours leaves every glyph to the compiler.
TEST(AsFontmakeBuilds, FiltersThatKeepContoursKeepTheCppConversion) {
  ASSERT_TRUE(FontmakeBuilds::made()) << FontmakeBuilds::output();
  struct Row {
    const char* source;
    Result<Font> (*load)(const fs::path&);
    const char* other_filter;  // put in place of decomposeTransformedComponents, or none
  };
  // Each filtered source, then the same without filters, then with a filter
  // that sorts contours.
  const Row rows[] = {{"Filters.ufo", load_ufo, nullptr},
                      {"FilteredKarla.designspace", load_designspace, nullptr},
                      {"=ufo/Accents.ufo", load_ufo, nullptr},
                      {"Karla.designspace", load_designspace, nullptr},
                      {"Filters.ufo", load_ufo, "sortContours"},
                      {"FilteredKarla.designspace", load_designspace, "sortContours"}};
  std::vector<Font> fonts;
  std::vector<std::pair<std::size_t, std::size_t>> converted;  // glyphs converted in C++, of all
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.source) + (row.other_filter ? " with " + std::string(row.other_filter) : ""));
    const std::string named = row.source;
    Result<Font> font = row.load(named[0] == '=' ? fs::path(TV_FIXTURES) / named.substr(1)
                                                 : FontmakeBuilds::path() / named);
    ASSERT_TRUE(font.ok()) << font.message();
    if (row.other_filter) {
      for (Master& m : font->masters) {
        const std::size_t at = m.lib.find("decomposeTransformedComponents");
        ASSERT_NE(at, std::string::npos);
        m.lib.replace(at, std::strlen("decomposeTransformedComponents"), row.other_filter);
      }
    }
    ::setenv("TARVENEL_PROFILE", "1", 1);
    ::testing::internal::CaptureStderr();
    const BuildResult ours = compile_font(*font);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::unsetenv("TARVENEL_PROFILE");
    ASSERT_TRUE(ours.ok()) << ours.message();
    unsigned long in_cpp = 0, glyphs = 0;
    const std::size_t line = said.find("compilation · ");
    ASSERT_NE(line, std::string::npos) << said;
    ASSERT_EQ(std::sscanf(said.c_str() + line, "compilation · %lu glyphes sur %lu", &in_cpp, &glyphs), 2) << said;
    converted.emplace_back(in_cpp, glyphs);
    fonts.push_back(std::move(*font));
  }
  test::TempDir dir;
  std::string log;
  const std::vector<BuildResult> reference = test::reference_builds(fonts, dir.path(), &log);
  ASSERT_EQ(reference.size(), fonts.size()) << log;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(rows[i].source + std::string(rows[i].other_filter ? " with another filter" : ""));
    ASSERT_TRUE(reference[i].ok()) << reference[i].message();
    const BuildResult ours = compile_font(fonts[i]);
    ASSERT_TRUE(ours.ok()) << ours.message();
    EXPECT_TRUE(test::without_build_time(*ours) == test::without_build_time(*reference[i]));
    if (rows[i].other_filter) {
      EXPECT_EQ(converted[i].first, 0u);
    }
  }
  // As many as without filters, but for "a", which the static source's
  // mirrored "a" is decomposed from before the conversion.
  EXPECT_GT(converted[2].first, 5u);
  EXPECT_EQ(converted[0].first + 1, converted[2].first);
  EXPECT_GT(converted[3].first, 200u);
  EXPECT_EQ(converted[1].first, converted[3].first);
}

}  // namespace
}  // namespace fontmake_comparison_test
}  // namespace tv
