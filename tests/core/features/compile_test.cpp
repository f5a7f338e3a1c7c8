// Generated feature code proven the only way that counts: compiled by the
// build's own compiler, then shaped by HarfBuzz.
#include <fstream>

#include <gtest/gtest.h>

#include "core/fontbuild/build.h"
#include "core/fontbuild/compiled_names.h"
#include "core/fontbuild/support.h"
#include "core/compiled/compiled_font.h"
#include "core/compiled/shape.h"
#include "core/features/generated.h"
#include "core/ufo/designspace_import.h"
#include "support.h"

namespace tv {
namespace compile_test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using test::GlyphSpec;

using test::g;

// Compiles the font with generated features switched on and loads the bytes back for shaping. The
// font is taken by value, so the caller's copy keeps its own flag and feature text. A compile
// failure is passed on as it is, and the tests print its message.
Result<CompiledFont> build(Font font) {
  font.auto_features = true;
  BuildResult bytes = compile_font(font);
  if (!bytes) return bytes.failure();
  return load_compiled_font(std::move(bytes).value());
}

// Turns each shaped glyph id into the compiled font's name for it, in HarfBuzz's output order,
// which is left to right even for Arabic. An empty language means the font's default language
// system.
Names shaped_names(const CompiledFont& font, std::string_view text, std::vector<FeatureSetting> features = {},
                   std::string_view language = {}) {
  Names out;
  for (const ShapedGlyph& s : shape_text(font, text, features, {}, language)) {
    out.push_back(font.glyph_names.at(s.glyph_id));
  }
  return out;
}

// One font holding every glyph that the shaping cases below need.
Font latin_font() {
  // Glyphs given no character can be reached only through a substitution, so seeing one in a
  // shaped result proves that a rule acted. by is a keyword of the feature syntax, and the font
  // has to compile with such a name in it.
  return test::font_of({
      g("f", {0x66}), g("i", {0x69}), g("f_i"), g("i.short"), g("i.loclTRK"), g("a", {0x61}), g("a.alt1"),
      g("a.alt2"), g("a.ss01"), g("germandbls", {0xDF}), g("germandbls.sc"), g("one", {0x31}),
      g("two", {0x32}), g("three", {0x33}), g("four", {0x34}), g("one.numr"), g("two.numr"),
      g("three.numr"), g("four.numr"), g("one.dnom"), g("two.dnom"), g("three.dnom"), g("four.dnom"),
      g("fraction", {0x2044}), g("slash", {0x2F}), g("b", {0x62}), g("b.init"), g("b.fina"),
      g("space", {0x20}), g("by"), g("by.sc"),
  });
}

// Shares one compiled font among the suite's tests: the suite's set-up builds it once, and the
// tests only read it.
class LatinFont : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Font f = latin_font();
    f.fixes = {Fix{"f", "i", FixKind::Ligature}, Fix{"i", "i", FixKind::Alternate}};
    f.features = user_text;
    Result<CompiledFont> r = build(f);
    if (r) {
      font_ = std::make_unique<CompiledFont>(std::move(r).value());
    } else {
      // The failure is kept rather than asserted here, so that SetUp can fail each test with the
      // compiler's message before font_ is dereferenced.
      message_ = r.message();
    }
  }
  static void TearDownTestSuite() { font_.reset(); }
  void SetUp() override { ASSERT_TRUE(font_) << message_; }

  static inline const std::string user_text = "feature kern {\n  pos a a -10;\n} kern;\n";
  static inline std::unique_ptr<CompiledFont> font_;
  static inline std::string message_;
};

TEST_F(LatinFont, ShapesAsTheGeneratedFeaturesSay) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<FeatureSetting> features;
    const char* language;
    Names expected;
  };
  // The escape takes exactly four hex digits, so the numerator row's text is 12, the fraction bar
  // U+2044, then 34. In ii the first i stands before another and becomes i.short, while the last
  // has nothing after it. frac also turns a plain slash between digits into the fraction glyph. In
  // bb b the lone b after the blank takes b.fina, as the last letter of its word.
  const std::vector<Case> cases = {
      {"short form before i", "ii", {}, "", {"i.short", "i"}},
      {"collision ligature", "fi", {}, "", {"f_i"}},
      {"no ligature with i in Turkish", "fi", {}, "tr", {"f", "i.loclTRK"}},
      {"every numerator digit", "12\u204434", {{"frac", 1}}, "", {"one.numr", "two.numr", "fraction", "three.dnom", "four.dnom"}},
      {"slash as fraction bar", "21/3", {{"frac", 1}}, "", {"two.numr", "one.numr", "fraction", "three.dnom"}},
      {"slash without frac", "12/34", {}, "", {"one", "two", "slash", "three", "four"}},
      {"small capital", "\u00DF", {{"smcp", 1}}, "", {"germandbls.sc"}},
      {"stylistic set", "a", {{"ss01", 1}}, "", {"a.ss01"}},
      {"repeated letter", "aaa", {}, "", {"a", "a.alt1", "a.alt2"}},
      {"positional forms in context", "bb b", {}, "", {"b.init", "b.fina", "space", "b.fina"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shaped_names(*font_, c.text, c.features, c.language), c.expected);
  }
}

TEST(CompiledFeatures, ArabicTakesItsPositionalForms) {
  // HarfBuzz asks for init, medi and fina according to how the letters join, and the font has to
  // offer those features. There is no isolated form here, so a lone beh keeps its plain glyph.
  Font f = test::font_of({g("beh-ar", {0x628}), g("beh-ar.init"), g("beh-ar.medi"), g("beh-ar.fina"),
                          g("space", {0x20})});
  Result<CompiledFont> font = build(f);
  ASSERT_TRUE(font) << font.message();
  // Visual order: right to left.
  EXPECT_EQ(shaped_names(*font, "\u0628\u0628\u0628"), (Names{"beh-ar.fina", "beh-ar.medi", "beh-ar.init"}));
  EXPECT_EQ(shaped_names(*font, "\u0628"), (Names{"beh-ar"}));
}

TEST(CompiledFeatures, AUserTextWithItsOwnLanguageSystemsStillCompiles) {
  Font f = latin_font();
  f.fixes = {Fix{"f", "i", FixKind::Ligature}};
  f.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n\nfeature kern {\n  pos a a -10;\n} kern;\n";
  Result<CompiledFont> font = build(f);
  ASSERT_TRUE(font) << font.message();
  EXPECT_EQ(shaped_names(*font, "12\u204434", {{"frac", 1}}),
            (Names{"one.numr", "two.numr", "fraction", "three.dnom", "four.dnom"}));
}

// Every generated text of a table of glyph sets, compiled and shaped under
// each language it names: a Latin language (en, tr), Russian (Cyrillic
// text) and "" for the font's default system (text of digits, whose script
// is common).
TEST(CompiledFeatures, EveryGlyphSetCompilesAndShapesUnderEveryLanguage) {
  // A row is shaped once for each of its languages and must give the same names in all of them; a
  // language with another result, such as Turkish for fi, needs its own row.
  struct Shaping {
    const char* text;
    std::vector<FeatureSetting> features;
    std::vector<const char*> languages;
    Names expected;
  };
  struct Case {
    const char* what;
    std::vector<GlyphSpec> glyphs;
    std::vector<Fix> fixes;
    std::string user;
    std::vector<Shaping> shapings;
  };
  // The set mixes Latin, Cyrillic and a digit, so smcp and ss01 must be reachable under more than
  // one script. It has no i.loclTRK: in Turkish f and i stay plain, and only the missing ligature
  // shows the language at work.
  const std::vector<GlyphSpec> latin = {
      g("f", {0x66}), g("i", {0x69}), g("f_i"), g("a", {0x61}), g("a.sc"), g("a.ss01"), g("b", {0x62}),
      g("b.salt"), g("one", {0x31}), g("one.ss01"), g("a-cy", {0x430}), g("a-cy.sc"), g("a-cy.ss01")};
  const std::vector<Shaping> latin_shapings = {
      {"fi", {}, {"", "en"}, {"f_i"}},
      {"fi", {}, {"tr"}, {"f", "i"}},  // no ligature with i in Turkish
      {"a", {{"smcp", 1}}, {"", "en", "tr"}, {"a.sc"}},
      {"a", {{"ss01", 1}}, {"", "en", "tr"}, {"a.ss01"}},
      {"\u0430", {{"smcp", 1}}, {"", "ru"}, {"a-cy.sc"}},
      {"\u0430", {{"ss01", 1}}, {"", "ru"}, {"a-cy.ss01"}},
      {"1", {{"ss01", 1}}, {"", "en"}, {"one.ss01"}},
  };
  const std::vector<Fix> fi = {Fix{"f", "i", FixKind::Ligature}};
  std::vector<Shaping> with_designer_salt = latin_shapings;
  with_designer_salt.push_back({"b", {{"salt", 1}}, {"", "en", "tr"}, {"b.salt"}});
  // The commented languagesystem line must not pass for a declaration, and blanks or a comment
  // inside a statement must not hide one. A feature's value picks among alternates, counting from
  // one: salt 1 gives a.alt, salt 2 gives a.alt1. When a.sc and a.smcp both offer a small capital,
  // a.sc is used. The digit takes its init form only when the feature is asked for.
  const std::vector<Case> cases = {
      {"no language system of the designer's", latin, fi, "", latin_shapings},
      {"the designer's own substitution and language systems", latin, fi,
       "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n\nfeature salt {\n  sub b by b.salt;\n} salt;\n",
       with_designer_salt},
      {"the designer declares Latin only", latin, fi,
       "languagesystem latn dflt;\nfeature salt { sub b by b.salt; } salt;", with_designer_salt},
      {"tabs, blanks and comments in the designer's statements", latin, fi,
       "# languagesystem latn TRK;\nlanguagesystem\tDFLT dflt ;\nlanguagesystem latn # Latin\n  dflt;\n"
       "feature salt { sub b by b.salt; } salt;",
       with_designer_salt},
      {"a, a.alt, a.alt1", {g("a", {0x61}), g("a.alt"), g("a.alt1")}, {},
       "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n",
       {{"a", {{"salt", 1}}, {"", "en", "tr"}, {"a.alt"}}, {"a", {{"salt", 2}}, {"en", "tr"}, {"a.alt1"}}}},
      {"a, A, a.sc, A.sc", {g("a", {0x61}), g("A", {0x41}), g("a.sc"), g("A.sc")}, {}, "",
       {{"A", {{"c2sc", 1}}, {"", "en", "tr"}, {"A.sc"}}, {"a", {{"smcp", 1}}, {"en", "tr"}, {"a.sc"}}}},
      {"a, a.sc, a.smcp", {g("a", {0x61}), g("a.sc"), g("a.smcp")}, {}, "",
       {{"a", {{"smcp", 1}}, {"", "en", "tr"}, {"a.sc"}}}},
      {"positional forms without letters", {g("one", {0x31}), g("one.init"), g("space", {0x20})}, {}, "",
       {{"1", {{"init", 1}}, {"", "en"}, {"one.init"}}, {"1", {}, {""}, {"one"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Font f = test::font_of(c.glyphs);
    f.fixes = c.fixes;
    f.features = c.user;
    Result<CompiledFont> font = build(f);
    // Ends the whole test at the first set that does not compile, while a wrong shaping below is
    // recorded and the remaining rows still run.
    ASSERT_TRUE(font) << font.message();
    for (const Shaping& s : c.shapings) {
      for (const char* language : s.languages) {
        SCOPED_TRACE(std::string(s.text) + " in '" + language + "'");
        EXPECT_EQ(shaped_names(*font, s.text, s.features, language), s.expected);
      }
    }
  }
}

TEST(CompiledFeatures, RegenerationKeepsTheDesignersTextByteForByte) {
  Font f = latin_font();
  f.fixes = {Fix{"f", "i", FixKind::Ligature}};
  f.auto_features = true;
  // The carriage return, the tab, the two-byte letter and the blank before the last line feed
  // would each show a text that was trimmed or normalised on the way. That blank also ends the hex
  // escape before it.
  const std::string user = "# mine\r\n\tfeature kern { pos a a -10; } kern;\n\n\xC3\xA9 \n";
  f.features = user;
  // The first round adds the blocks to plain user text and the later ones replace blocks already
  // there; a line feed left over by a round would make the stripped text differ from the user's.
  for (int round = 0; round < 3; ++round) {
    update_generated_features(f);
    ASSERT_TRUE(f.features.ends_with("\n" + user));
    EXPECT_EQ(strip_generated_blocks(f), user);
  }
}

// Makes a variable source out of a one-master font: a weight axis from 400 to 700 with its default
// at 400, a second master at 700 with the same outlines, and instances at 400 and 600. The font
// must already have a master, and each glyph a layer for it.
Font two_master(Font f) {
  f.axes.push_back(Axis{"wght", "Weight", 400, 400, 700, {}});
  Master bold = f.masters.front();
  bold.id = "m02";
  bold.name = "Bold";
  f.masters.front().location["wght"] = 400;
  bold.location["wght"] = 700;
  f.masters.push_back(bold);
  for (Glyph& glyph : f.glyphs) glyph.layers["m02"] = glyph.layers.at(f.masters.front().id);
  f.instances.push_back(Instance{"Regular", {{"wght", 400}}});
  f.instances.push_back(Instance{"SemiBold", {{"wght", 600}}});
  return f;
}

// The built font as a file, for fontTools to read.
fs::path written_font(const CompiledFont& font, const fs::path& path) {
  // The unnamed stream closes at the end of this statement, so the file is complete before Python
  // opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(font.bytes.data()), static_cast<std::streamsize>(font.bytes.size()));
  return path;
}

TEST(CompiledFeatures, TheStatTableReadsBackWithFontTools) {
  Result<CompiledFont> font = build(two_master(test::font_of({g("a", {0x61}), g("a.sc")})));
  ASSERT_TRUE(font) << font.message();
  test::TempDir dir;
  const fs::path ttf = written_font(*font, dir.path() / "stat.ttf");
  fs::path script = dir.path() / "stat.py";
  std::ofstream(script) << "import sys\nfrom fontTools.ttLib import TTFont\n"
                           "f = TTFont(sys.argv[1]); s = f['STAT'].table; n = f['name']\n"
                           "for a in s.DesignAxisRecord.Axis: print('axis', a.AxisTag, n.getDebugName(a.AxisNameID))\n"
                           "for v in s.AxisValueArray.AxisValue:\n"
                           "    print('value', v.Value, n.getDebugName(v.ValueNameID), v.Flags)\n";
  std::string out;
  ASSERT_EQ(test::run_python(script.string(), "'" + ttf.string() + "'", &out), 0) << out;
  // 400 and 600 are named by the instances; 700 has none and takes the name of its master. Flag 2
  // marks a name that may be left out of a full style name, here the default's.
  EXPECT_EQ(out,
            "axis wght Weight\n"
            "value 400.0 Regular 2\n"
            "value 600.0 SemiBold 0\n"
            "value 700.0 Bold 0\n");
}

// Names from the source are written inside feature strings: one made to end
// its string and include a file is read back as the name it is.
TEST(CompiledFeatures, HostileAxisAndInstanceNamesStayNames) {
  Font f = two_master(test::font_of({g("a", {0x61}), g("a.sc")}));
  // Written as it is, the quotation mark would end the feature string and the rest would be read
  // as statements. Read back, it has become an apostrophe and the other characters are unchanged.
  f.axes.front().name = "W\"; } STAT; include(/etc/hostname); table STAT { #";
  // Unescaped, the backslash and its four digits would be read as the letter A, 0041 being its hex
  // code. The name keeps them as they are, and its line feed becomes a blank. This instance also
  // replaces SemiBold, so no value at 600 is expected.
  f.instances.back() = Instance{"Semi\\0041\nBold", {{"wght", 650}}};
  Result<CompiledFont> font = build(f);
  ASSERT_TRUE(font) << font.message();
  test::TempDir dir;
  const fs::path ttf = written_font(*font, dir.path() / "stat.ttf");
  fs::path script = dir.path() / "stat.py";
  std::ofstream(script) << "import sys\nfrom fontTools.ttLib import TTFont\n"
                           "f = TTFont(sys.argv[1]); s = f['STAT'].table; n = f['name']\n"
                           "for a in s.DesignAxisRecord.Axis: print('axis', n.getDebugName(a.AxisNameID))\n"
                           "for v in s.AxisValueArray.AxisValue: print('value', n.getDebugName(v.ValueNameID))\n";
  std::string out;
  ASSERT_EQ(test::run_python(script.string(), "'" + ttf.string() + "'", &out), 0) << out;
  EXPECT_EQ(out,
            "axis W'; } STAT; include(/etc/hostname); table STAT { #\n"
            "value Regular\n"
            "value Semi\\0041 Bold\n"
            "value Bold\n");
}

// A real family: Karla's two masters made into UFO sources.
TEST(CompiledFeatures, ARealFamilyBuildsAndShapes) {
  test::TempDir dir;
  std::string out;
  // The sources are written by a script at run time, so a nonzero exit stops the test and shows
  // the script's output instead of a later load error.
  ASSERT_EQ(test::run_python(std::string(TV_FIXTURES) + "/../core/fontbuild/make_families.py",
                             "'" + dir.path().string() + "'", &out),
            0)
      << out;
  Result<Font> source = load_designspace(dir.path() / "Karla.designspace");
  ASSERT_TRUE(source) << source.message();
  Result<CompiledFont> font = build(*source);
  ASSERT_TRUE(font) << font.message();
  EXPECT_EQ(shaped_names(*font, "12\u204434", {{"frac", 1}}),
            (Names{"one.numr", "two.numr", "fraction", "three.dnom", "four.dnom"}));
  EXPECT_EQ(shaped_names(*font, "1", {{"tnum", 1}}), (Names{"one.tf"}));
  EXPECT_EQ(shaped_names(*font, "i", {}, "tr"), (Names{"i.loclTRK"}));
  EXPECT_EQ(shaped_names(*font, "i"), (Names{"i"}));
  for (const char* tag : {"frac", "locl", "numr", "dnom", "tnum", "pnum", "ccmp"}) {
    SCOPED_TRACE(tag);
    EXPECT_NE(std::find(font->feature_tags.begin(), font->feature_tags.end(), tag), font->feature_tags.end());
  }

  // The designer's own language systems and substitution: the generated
  // features still act in English and Turkish as under the default system.
  // A Latin letter first makes the run Latin (digits alone are common).
  source->features =
      "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n\nfeature salt {\n  sub one by one.propold;\n} salt;\n";
  Result<CompiledFont> with_designer = build(*source);
  ASSERT_TRUE(with_designer) << with_designer.message();
  for (const char* language : {"", "en", "tr"}) {
    SCOPED_TRACE(language);
    EXPECT_EQ(shaped_names(*with_designer, "12\u204434", {{"frac", 1}}, language),
              (Names{"one.numr", "two.numr", "fraction", "three.dnom", "four.dnom"}));
    EXPECT_EQ(shaped_names(*with_designer, "x12\u204434", {{"frac", 1}}, language),
              (Names{"x", "one.numr", "two.numr", "fraction", "three.dnom", "four.dnom"}));
    EXPECT_EQ(shaped_names(*with_designer, "x1", {{"tnum", 1}}, language), (Names{"x", "one.tf"}));
    // ordn changes the letter after a digit and leaves the digit alone.
    EXPECT_EQ(shaped_names(*with_designer, "1a", {{"ordn", 1}}, language), (Names{"one", "ordfeminine"}));
    EXPECT_EQ(shaped_names(*with_designer, "x1", {{"salt", 1}}, language), (Names{"x", "one.propold"}));
  }
  EXPECT_EQ(shaped_names(*with_designer, "i", {}, "tr"), (Names{"i.loclTRK"}));
  EXPECT_EQ(shaped_names(*with_designer, "i", {}, "en"), (Names{"i"}));
}

// The names a shaped text gives, as the source names its glyphs.
Names source_shaped_names(const CompiledFont& font, const Font& source, std::string_view text,
                          std::vector<FeatureSetting> features = {}, std::string_view language = {}) {
  // The compiler's names are put back to the source's in a copy of the list. Its order must stay
  // that of the glyph ids, because the shaped ids index it.
  Names names = font.glyph_names;
  restore_source_glyph_names(names, source);
  Names out;
  for (const ShapedGlyph& s : shape_text(font, text, features, {}, language)) out.push_back(names.at(s.glyph_id));
  return out;
}

// The generated feature text as the build hands it to the compiler.
std::string compiled_feature_text(const Font& source) {
  Font copy = source;
  copy.auto_features = true;
  // The map goes from source names to compiled ones, so it is taken before the glyphs are renamed.
  // Generation then receives it too, as a name like uni00C9 no longer shows which letter it stood
  // for.
  const std::map<std::string, std::string> names = compiled_glyph_names(copy);
  rename_glyphs(copy, names);
  update_generated_features(copy, names);
  return copy.features;
}

// Glyphs renamed for the compiler ("É" is compiled as uni00C9) take their
// case and their capital from the source's names and characters.
TEST(CompiledFeatures, SmallCapitalsOfRenamedGlyphsFollowTheSourcesLetters) {
  // SS is the capital of ß and has no character here, so only its name can link the two. É and é
  // each have a small capital, which gives c2sc two candidates for É.
  const Font f = test::font_of({g("\u00C9", {0xC9}), g("\u00E9", {0xE9}), g("\u00C9.sc"), g("\u00E9.sc"),
                                g("SS"), g("\u00DF", {0xDF}), g("\u00DF.sc"), g("space", {0x20})});
  Result<CompiledFont> font = build(f);
  ASSERT_TRUE(font) << font.message();
  struct Case {
    const char* text;
    const char* feature;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"\u00C9", "smcp", {"\u00C9"}},  // a capital has no small capital of its own under smcp
      {"\u00C9", "c2sc", {"\u00C9.sc"}},
      {"\u00E9", "smcp", {"\u00E9.sc"}},
      {"\u00E9", "c2sc", {"\u00E9"}},
      {"\u00DF", "smcp", {"\u00DF.sc"}},
      {"\u00DF", "c2sc", {"\u00DF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.feature);
    EXPECT_EQ(source_shaped_names(*font, f, c.text, {{c.feature, 1}}), c.expected);
  }
  // SS has no character to shape: its rule is read in the text itself.
  const std::map<std::string, std::string> names = compiled_glyph_names(f);
  // The rules are read from text generated a second time, outside the build; names supplies the
  // compiled name of ß.sc that they use.
  const std::vector<std::string> c2sc = test::block_lines(compiled_feature_text(f), "c2sc");
  EXPECT_NE(std::find(c2sc.begin(), c2sc.end(), "    sub SS by " + names.at("\u00DF.sc") + ";"), c2sc.end())
      << ::testing::PrintToString(c2sc);
  // É's own small capital first; é's, which c2sc also maps it to, named.
  auto rule = std::find(c2sc.begin(), c2sc.end(), "    sub " + names.at("\u00C9") + " by " + names.at("\u00C9.sc") + ";");
  ASSERT_NE(rule, c2sc.end()) << ::testing::PrintToString(c2sc);
  ASSERT_NE(rule + 1, c2sc.end());
  EXPECT_EQ(rule[1], "    # autres formes de " + names.at("\u00C9") + ", non utilisées : " + names.at("\u00E9.sc"));
}

// Localized forms act on the script they are written in: Bulgarian,
// Serbian and Macedonian Cyrillic under cyrl, Turkish Latin under latn.
// With small capitals the font has a Cyrillic script of its own, so the
// shaper does not fall back on the Latin one.
TEST(CompiledFeatures, LocalizedFormsActUnderTheScriptOfTheirLetters) {
  const Font f = test::font_of({g("be-cy", {0x431}), g("be-cy.loclBGR"), g("be-cy.loclSRB"), g("ge-cy", {0x433}),
                                g("ge-cy.loclMKD"), g("i", {0x69}), g("i.loclTRK"), g("be-cy.sc"), g("i.sc")});
  Result<CompiledFont> font = build(f);
  ASSERT_TRUE(font) << font.message();
  struct Case {
    const char* text;
    const char* language;
    Names expected;
  };
  // A localized form acts for its own language only: ge has one for Macedonian and stays plain in
  // Bulgarian, and be has none for Russian. Bulgarian also leaves the Latin i as it is.
  const std::vector<Case> cases = {
      {"\u0431", "bg", {"be-cy.loclBGR"}}, {"\u0431", "sr", {"be-cy.loclSRB"}}, {"\u0431", "ru", {"be-cy"}},
      {"\u0431", "", {"be-cy"}},           {"\u0433", "mk", {"ge-cy.loclMKD"}}, {"\u0433", "bg", {"ge-cy"}},
      {"i", "tr", {"i.loclTRK"}},          {"i", "bg", {"i"}},                  {"i", "en", {"i"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in '" + c.language + "'");
    EXPECT_EQ(shaped_names(*font, c.text, {}, c.language), c.expected);
  }
  // Checks what the rows above rest on: smcp is really reached under Cyrillic.
  EXPECT_EQ(shaped_names(*font, "\u0431", {{"smcp", 1}}, "ru"), (Names{"be-cy.sc"}));
}

// A name that a glyph not exported also has is left out of the build, so
// the generated text never names it.
TEST(CompiledFeatures, ADuplicateNameNotExportedIsNotNamed) {
  // Both orders are built because a search by name may meet either copy first, and the outcome
  // must be the same.
  for (bool exported_first : {true, false}) {
    SCOPED_TRACE(exported_first ? "exported copy first" : "exported copy second");
    std::vector<GlyphSpec> glyphs = {g("b", {0x62}), g("b.sc"), g("f", {0x66}), g("i", {0x69}), g("f_i")};
    // skipped has the same name but no character and no export. Without the rule checked here,
    // a.sc and the ligature of a and b would each draw a rule that names a.
    const GlyphSpec kept = g("a", {0x61}), skipped{"a", {}, false};
    glyphs.insert(glyphs.begin(), exported_first ? kept : skipped);
    glyphs.push_back(g("a.sc"));
    glyphs.push_back(g("a_b"));
    glyphs.push_back(exported_first ? skipped : kept);
    Font f = test::font_of(glyphs);
    f.fixes = {Fix{"a", "b", FixKind::Ligature}, Fix{"f", "i", FixKind::Ligature}};
    Result<CompiledFont> font = build(f);
    ASSERT_TRUE(font) << font.message();
    // A rule that named a would refer to a glyph the compiler does not have, so a successful build
    // is half the proof. The other half is that the rules for b, f and i are still written.
    EXPECT_EQ(shaped_names(*font, "b", {{"smcp", 1}}), (Names{"b.sc"}));
    EXPECT_EQ(shaped_names(*font, "fi"), (Names{"f_i"}));
  }
}

}  // namespace
}  // namespace compile_test
}  // namespace tv
