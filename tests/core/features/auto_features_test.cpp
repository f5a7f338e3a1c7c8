/*
 * Checks the OpenType feature text that generate_auto_features derives from a font's glyph names,
 * code points, axes and instances. Most tests build a small font, generate the text and compare
 * the lines of one feature block, so a missing, extra or misplaced rule fails alike. The feature
 * groups share one parameterized test fed by tables, while separate tests cover the prelude, the
 * order of blocks, the helpers for letters and alternates, and the STAT table. Names and tags that
 * the feature syntax could misread get cases in both the feature and the STAT tests.
 */
#include "core/features/auto_features.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/features/contextual.h"
#include "support.h"

namespace tv {
namespace auto_features_test {
namespace {

using test::block_lines;
using test::font_of;
using test::font_of_names;
using test::GlyphSpec;
using Lines = std::vector<std::string>;

TEST(AutoFeatures, SmallCapitalOfAGivesSixLines) {
  Font f = font_of_names({"a", "a.sc"});
  // The second argument is feature text that exists already. In the second call it declares DFLT,
  // so just the latn line is added. Without a glyph A there is no c2sc block.
  EXPECT_EQ(generate_auto_features(f, ""),
            "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n\nfeature smcp {\n"
            "    sub a by a.sc;\n} smcp;");
  EXPECT_EQ(generate_auto_features(f, "x\nlanguagesystem DFLT dflt;\n"),
            "languagesystem latn dflt;\n\nfeature smcp {\n    sub a by a.sc;\n} smcp;");
}

// Case and capital from the letter a base stands for: its glyph's
// character, the one its name spells, else the name's first character.
TEST(AutoFeatures, SmallCapitalsTakeCaseAndCapitalFromTheLetter) {
  struct Case {
    const char* what;
    std::vector<GlyphSpec> glyphs;
    Lines smcp, c2sc;
  };
  // Each row checks both directions: smcp starts from the small letter, c2sc from its capital. For
  // uni00E9, U+00E9 has the capital U+00C9, which the glyph Eacute carries, hence "sub Eacute by
  // uni00E9.sc". In the last row the base is itself a capital, so smcp stays empty.
  const Case cases[] = {
      {"a, A, a.sc", {{"a", {0x61}}, {"A", {0x41}}, {"a.sc", {}}}, {"    sub a by a.sc;"}, {"    sub A by a.sc;"}},
      {"the capital found by its name alone", {{"a", {}}, {"A", {}}, {"a.sc", {}}}, {"    sub a by a.sc;"},
       {"    sub A by a.sc;"}},
      {"a code-point name and the capital's glyph",
       {{"uni00E9", {0xE9}}, {"Eacute", {0xC9}}, {"uni00E9.sc", {}}},
       {"    sub uni00E9 by uni00E9.sc;"}, {"    sub Eacute by uni00E9.sc;"}},
      {"a name that spells its character", {{"ae", {}}, {"AE", {0xC6}}, {"ae.sc", {}}}, {"    sub ae by ae.sc;"},
       {"    sub AE by ae.sc;"}},
      {"germandbls with SS", {{"germandbls", {0xDF}}, {"SS", {}}, {"germandbls.sc", {}}},
       {"    sub germandbls by germandbls.sc;"}, {"    sub SS by germandbls.sc;"}},
      {"a ligature: its first letter's capital by name", {{"f_i", {}}, {"F", {0x46}}, {"F_i", {}}, {"f_i.sc", {}}},
       {"    sub f_i by f_i.sc;"}, {"    sub F_i by f_i.sc;"}},
      {"a capital by its character", {{"uni00C9", {0xC9}}, {"uni00C9.sc", {}}}, {},
       {"    sub uni00C9 by uni00C9.sc;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = generate_auto_features(font_of(c.glyphs), "");
    EXPECT_EQ(block_lines(text, "smcp"), c.smcp);
    EXPECT_EQ(block_lines(text, "c2sc"), c.c2sc);
  }
}

TEST(AutoFeatures, NothingToGenerateGivesAnEmptyText) {
  // The Greek and Arabic code points would add languagesystem lines to a font with rules, but they
  // do not call for any text by themselves. The name a.sc.ss01 has two suffixes and gives no rule.
  Font f = font_of({{"alpha", {0x3B1}}, {"alef-ar", {0x627}}, {"A", {0x41}}, {"a.sc.ss01", {}}});
  EXPECT_EQ(generate_auto_features(f, ""), "");
}

TEST(AutoFeatures, ScriptsFollowTheCodePointsInByteOrder) {
  struct Case {
    std::vector<std::uint32_t> unicodes;
    Lines systems;
  };
  const Case cases[] = {
      {{0x3B1, 0x627}, {"DFLT dflt", "latn dflt", "arab dflt", "grek dflt"}},
      {{0x915}, {"DFLT dflt", "latn dflt", "deva dflt", "dev2 dflt"}},
      {{0xA8E0}, {"DFLT dflt", "latn dflt", "dev2 dflt"}},
      {{0x41, 0x1F00}, {"DFLT dflt", "latn dflt", "grek dflt"}},  // any code point counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.systems.back());
    // a and a.sc are there to give one rule, without which no languagesystem line is written; x
    // carries the code points under test.
    Font f = font_of({{"a", {}}, {"a.sc", {}}, {"x", c.unicodes}});
    Lines got;
    for (const std::string& line : test::lines_of(generate_auto_features(f, ""))) {
      // "languagesystem " is 15 characters long, and taking 16 off the length also drops the final
      // semicolon, which leaves "grek dflt".
      if (line.starts_with("languagesystem ")) got.push_back(line.substr(15, line.size() - 16));
    }
    Lines expected = c.systems;
    // DFLT and latn keep their places at the front; the rest goes in byte order, where "dev2"
    // comes before "deva" because the digit sorts before the letter.
    std::sort(expected.begin() + 2, expected.end());
    EXPECT_EQ(got, expected);
  }
}

TEST(AutoFeatures, BlocksComeInTheirFixedOrder) {
  // These glyphs call for nine features at once, and a.alt1 feeds both calt and salt. No glyph A
  // is present, so c2sc does not appear.
  Font f = font_of({{"a", {0x61}}, {"gravecomb", {0x300}}, {"agrave", {0xE0}}, {"a.sc", {}},
                    {"f", {}}, {"i", {}}, {"f_i", {}}, {"i.loclTRK", {}}, {"a.ss01", {}},
                    {"a.alt1", {}}, {"one", {}}, {"one.osf", {}}});
  std::string text = generate_auto_features(f, "");
  std::vector<std::string> tags;
  for (const std::string& line : test::lines_of(text)) {
    if (line.starts_with("feature ")) tags.push_back(line.substr(8, 4));
  }
  EXPECT_EQ(tags, (Lines{"ccmp", "locl", "liga", "smcp", "lnum", "onum", "calt", "salt", "ss01"}));
}

// One table for the feature groups: the glyphs, and the lines the block
// of that tag must hold (empty: no such block).
struct BlockCase {
  const char* what;
  std::vector<GlyphSpec> glyphs;
  const char* tag;
  Lines lines;
  // Passed on to block_lines; the tables below leave it at 0.
  int n = 0;
};

class Blocks : public ::testing::TestWithParam<BlockCase> {};

// The whole list is compared, so a case also fails on an extra line or another order. A case with
// no lines checks that nothing is written for its tag.
TEST_P(Blocks, HoldTheirRules) {
  const BlockCase& c = GetParam();
  Font f = font_of(c.glyphs);
  EXPECT_EQ(block_lines(generate_auto_features(f, ""), c.tag, c.n), c.lines);
}

using test::g;
// A glyph that is in the font but not exported: no rule may name it, since the compiled font will
// not hold it.
GlyphSpec hidden(const char* name) { return {name, {}, false}; }

// Aring and Angstrom both decompose to A and ring, and U+00C5 wins over U+212B. The glyph
// udieresisacute is taken apart completely, into u, dieresiscomb and acutecomb, not into udieresis
// and an accent. For locl, the suffix must end in three capitals, as in TRK; languages are written
// in alphabetical order, whatever the glyph order.
INSTANTIATE_TEST_SUITE_P(
    Composition, Blocks,
    ::testing::Values(
        BlockCase{"a and grave", {g("a", {0x61}), g("gravecomb", {0x300}), g("agrave", {0xE0})}, "ccmp",
                  {"    sub a gravecomb by agrave;"}},
        BlockCase{"the lower code point wins",
                  {g("A", {0x41}), g("ringcomb", {0x30A}), g("Aring", {0xC5}), g("Angstrom", {0x212B})},
                  "ccmp", {"    sub A ringcomb by Aring;"}},
        BlockCase{"three components first",
                  {g("a", {0x61}), g("acutecomb", {0x301}), g("aacute", {0xE1}), g("u", {0x75}),
                   g("dieresiscomb", {0x308}), g("udieresis", {0xFC}), g("udieresisacute", {0x1D8})},
                  "ccmp",
                  {"    sub u dieresiscomb acutecomb by udieresisacute;", "    sub a acutecomb by aacute;",
                   "    sub u dieresiscomb by udieresis;"}},
        BlockCase{"a component missing", {g("a", {0x61}), g("agrave", {0xE0})}, "ccmp", {}},
        BlockCase{"i.loclTRK", {g("i"), g("i.loclTRK")}, "locl",
                  {"    script latn;", "    language TRK;", "        sub i by i.loclTRK;"}},
        BlockCase{"AZE before TRK", {g("i"), g("i.loclTRK"), g("i.loclAZE")}, "locl",
                  {"    script latn;", "    language AZE;", "        sub i by i.loclAZE;", "    language TRK;",
                   "        sub i by i.loclTRK;"}},
        BlockCase{"suffixes that are no language", {g("i"), g("i.loclTR"), g("i.locltrk"), g("i.loclTURK"), g("i.locl")},
                  "locl", {}},
        BlockCase{"base not exported", {hidden("i"), g("i.loclTRK")}, "locl", {}}));

INSTANTIATE_TEST_SUITE_P(
    Ligatures, Blocks,
    ::testing::Values(
        BlockCase{"f_i", {g("f"), g("i"), g("f_i")}, "liga", {"    sub f i by f_i;"}},
        BlockCase{"more parts first",
                  {g("f"), g("i"), g("f_f"), g("f_i"), g("f_f_i")}, "liga",
                  {"    sub f f i by f_f_i;", "    sub f f by f_f;", "    sub f i by f_i;"}},
        BlockCase{"dlig", {g("f"), g("i"), g("f_i.dlig"), g("f_i.alt"), g("f_i.ss01.dlig")}, "dlig",
                  {"    sub f i by f_i.dlig;"}},
        BlockCase{"f_i.alt is no ligature", {g("f"), g("i"), g("f_i.alt")}, "liga", {}},
        BlockCase{"broken names", {g("f"), g("i"), g("f__i"), g("_f"), g("f_"), g("f_x")}, "liga", {}},
        BlockCase{"components not exported", {hidden("f"), hidden("i"), g("f_i")}, "liga", {}}));

INSTANTIATE_TEST_SUITE_P(
    SuffixFeatures, Blocks,
    ::testing::Values(
        BlockCase{"a.sc smcp", {g("a"), g("A"), g("a.sc")}, "smcp", {"    sub a by a.sc;"}},
        BlockCase{"a.sc c2sc", {g("a"), g("A"), g("a.sc")}, "c2sc", {"    sub A by a.sc;"}},
        BlockCase{"A.sc only c2sc", {g("A"), g("A.sc")}, "smcp", {}},
        // One rule per glyph in a one-to-one feature, the glyph's own form
        // first: two would make the compiler refuse the whole file.
        BlockCase{"both capitals", {g("a"), g("A"), g("a.sc"), g("A.sc")}, "c2sc",
                  {"    sub A by A.sc;", "    # autres formes de A, non utilis\xC3\xA9" "es : a.sc"}},
        BlockCase{"sc and smcp: first in glyph order", {g("a"), g("a.smcp"), g("a.sc")}, "smcp",
                  {"    sub a by a.smcp;", "    # autres formes de a, non utilis\xC3\xA9" "es : a.sc"}},
        BlockCase{"c2sc suffix", {g("a"), g("a.c2sc")}, "c2sc", {"    sub a by a.c2sc;"}},
        BlockCase{"germandbls", {g("germandbls"), g("Germandbls"), g("germandbls.sc")}, "c2sc",
                  {"    sub Germandbls by germandbls.sc;"}},
        BlockCase{"names the syntax refuses", {g("\xC3\x9F"), g("\xC3\x9F.sc"), g("SS")}, "c2sc", {}},
        BlockCase{"salt takes alt and alt1", {g("a"), g("a.alt"), g("a.alt1"), g("a.salt")}, "salt",
                  {"    sub a from [a.alt a.alt1 a.salt];"}},
        BlockCase{"one alternate is a single rule", {g("a"), g("a.alt"), g("b"), g("b.salt"), g("b.alt")},
                  "salt", {"    sub a by a.alt;", "    sub b from [b.alt b.salt];"}},
        BlockCase{"ss03", {g("a"), g("a.ss03"), g("a.ss21"), g("a.cv01")}, "ss03", {"    sub a by a.ss03;"}},
        BlockCase{"no ss21", {g("a"), g("a.ss21")}, "ss21", {}},
        BlockCase{"sups", {g("one"), g("one.sups")}, "sups", {"    sub one by one.sups;"}},
        BlockCase{"numr", {g("one"), g("one.numr")}, "numr", {"    sub one by one.numr;"}},
        BlockCase{"two full stops", {g("a"), g("a.sc.ss01")}, "ss01", {}}));

// lnum and onum swap one.tosf and one.tf, so neither falls back to plain one. In frac, "12/21"
// first gets its fraction glyph; rsub then works from the right, so 2 changes beside the fraction
// and 1 beside the changed 2. The denominators follow from the left in the same way. One missing
// .dnom drops the whole feature, which would otherwise convert some figures and leave others.
INSTANTIATE_TEST_SUITE_P(
    Figures, Blocks,
    ::testing::Values(
        BlockCase{"one tf tosf lnum", {g("one"), g("one.tf"), g("one.tosf")}, "lnum", {"    sub one.tosf by one.tf;"}},
        BlockCase{"one tf tosf onum", {g("one"), g("one.tf"), g("one.tosf")}, "onum", {"    sub one.tf by one.tosf;"}},
        BlockCase{"one tf tosf pnum", {g("one"), g("one.tf"), g("one.tosf")}, "pnum", {"    sub one.tf by one;"}},
        BlockCase{"one tf tosf tnum", {g("one"), g("one.tf"), g("one.tosf")}, "tnum", {"    sub one by one.tf;"}},
        BlockCase{"osf", {g("two"), g("two.osf"), g("one"), g("one.osf")}, "onum",
                  {"    sub one by one.osf;", "    sub two by two.osf;"}},
        BlockCase{"frac with fraction",
                  {g("one"), g("two"), g("one.numr"), g("two.numr"), g("one.dnom"), g("two.dnom"), g("fraction"),
                   g("slash")},
                  "frac",
                  {"    sub slash by fraction;", "    rsub @FIG' fraction by @FIG_NUMR;",
                   "    rsub @FIG' @FIG_NUMR by @FIG_NUMR;", "    sub fraction @FIG' by @FIG_DNOM;",
                   "    sub @FIG_DNOM @FIG' by @FIG_DNOM;"}},
        BlockCase{"frac with slash",
                  {g("one"), g("one.numr"), g("one.dnom"), g("slash")},
                  "frac",
                  {"    rsub @FIG' slash by @FIG_NUMR;", "    rsub @FIG' @FIG_NUMR by @FIG_NUMR;",
                   "    sub slash @FIG' by @FIG_DNOM;", "    sub @FIG_DNOM @FIG' by @FIG_DNOM;"}},
        BlockCase{"a dnom missing", {g("one"), g("two"), g("one.numr"), g("two.numr"), g("one.dnom"), g("fraction")},
                  "frac", {}},
        BlockCase{"ordinals", {g("one"), g("a"), g("o"), g("ordfeminine"), g("ordmasculine")}, "ordn",
                  {"    sub @FIG a' by ordfeminine;", "    sub @FIG o' by ordmasculine;"}},
        BlockCase{"no figure, no ordinal", {g("a"), g("ordfeminine")}, "ordn", {}}));

// In "aaa" the second a follows a and becomes a.alt1, and the third follows a.alt1 and becomes
// a.alt2. Alternates are ordered by number, so 2 precedes 10. An "ignore sub" line stops the rule
// after it: calt_init leaves a glyph alone when a letter stands before it, calt_fina when one
// follows. Arabic forms go into the init feature instead, which shaping engines apply by joining.
INSTANTIATE_TEST_SUITE_P(
    Contextual, Blocks,
    ::testing::Values(
        BlockCase{"repeated a", {g("a"), g("a.alt1"), g("a.alt2")}, "calt",
                  {"    lookup calt_repeat {", "        sub a a' by a.alt1;", "        sub a.alt1 a' by a.alt2;",
                   "    } calt_repeat;"}},
        BlockCase{"alt10 after alt2", {g("a"), g("a.alt10"), g("a.alt2")}, "calt",
                  {"    lookup calt_repeat {", "        sub a a' by a.alt2;", "        sub a.alt2 a' by a.alt10;",
                   "    } calt_repeat;"}},
        BlockCase{"no numbered alternate", {g("a"), g("a.alt0"), g("a.alt"), g("a.altx")}, "calt", {}},
        BlockCase{"base not exported", {hidden("a"), g("a.alt1")}, "calt", {}},
        BlockCase{"b init and fina", {g("b", {0x62}), g("b.init"), g("b.fina")}, "calt",
                  {"    lookup calt_fina {", "        ignore sub @FINA_SRC' @LETTER;", "        sub @FINA_SRC' by @FINA_DST;",
                   "    } calt_fina;", "    lookup calt_init {", "        ignore sub @LETTER @INIT_SRC';",
                   "        sub @INIT_SRC' by @INIT_DST;", "    } calt_init;"}},
        BlockCase{"beh init: no contextual lookup", {g("beh-ar", {0x628}), g("beh-ar.init")}, "calt", {}},
        BlockCase{"beh init", {g("beh-ar", {0x628}), g("beh-ar.init")}, "init", {"    sub beh-ar by beh-ar.init;"}},
        // Rules in context need letters; the positional feature stands alone.
        BlockCase{"one.init without any letter", {g("one", {0x31}), g("one.init")}, "calt", {}},
        BlockCase{"one.init keeps its feature", {g("one", {0x31}), g("one.init")}, "init",
                  {"    sub one by one.init;"}},
        BlockCase{"x without code point counts as outside", {g("x"), g("x.medi")}, "calt",
                  {"    lookup calt_medi {", "        sub @LETTER @MEDI_SRC' @LETTER by @MEDI_DST;", "    } calt_medi;"}}));

TEST(PositionalForms, PreludeHoldsTheLetterAndPositionalClasses) {
  Font f = font_of({g("b", {0x62}), g("b.init"), g("b.fina"), g("one", {0x31})});
  Lines prelude;
  for (const std::string& line : test::lines_of(generate_auto_features(f, ""))) {
    if (line.starts_with("@")) prelude.push_back(line);
  }
  // @LETTER must hold the substituted forms too. In "bbb" the first b becomes b.init, and the
  // second has to see a letter before it, or it would turn into b.init as well. The figure one
  // stays out.
  EXPECT_EQ(prelude, (Lines{"@LETTER = [b b.init b.fina];", "@FINA_SRC = [b];", "@FINA_DST = [b.fina];",
                            "@INIT_SRC = [b];", "@INIT_DST = [b.init];"}));
}

TEST(PositionalForms, LetterGlyphs) {
  // A glyph without a code point is judged by its name, as a.sc and one show. A capital is
  // refused, and a private-use code point such as U+E000 does not keep x.init from being a letter.
  const std::pair<GlyphSpec, bool> cases[] = {
      {g("a.sc"), true}, {g("one"), false}, {g("A", {0x41}), false}, {g("alef-ar", {0x627}), true},
      {g("x.init", {0xE000}), true},
  };
  for (const auto& [spec, letter] : cases) {
    SCOPED_TRACE(spec.name);
    Font f = font_of({spec});
    EXPECT_EQ(features::is_letter_glyph(f.glyphs[0]), letter);
  }
}

TEST(PositionalForms, AltNumber) {
  // Just the last suffix is read, so a.alt1.alt5 gives 5. The result 0 means no usable number:
  // 4294967295 still fits in 32 bits, and one more gives 0 instead of wrapping round.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"a.alt2", 2}, {"a.alt12", 12}, {"a.alt", 0}, {"a.alt2x", 0}, {"a", 0}, {"a.alt+3", 3},
      {"a.alt4294967295", 4294967295u}, {"a.alt4294967296", 0}, {"a.alt1.alt5", 5},
  };
  for (const auto& [name, n] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(features::alt_number(name), n);
  }
}

TEST(FigureClasses, AreWrittenOnceWhenFractionsAndOrdinalsBothNeedThem) {
  Font f = font_of({g("one"), g("one.numr"), g("one.dnom"), g("a"), g("ordfeminine")});
  std::string text = generate_auto_features(f, "");
  // ordn needs @FIG, and the three classes are written even though no frac block follows.
  EXPECT_NE(text.find("@FIG = [one];\n@FIG_NUMR = [one.numr];\n@FIG_DNOM = [one.dnom];\n"), std::string::npos);
  // The search starts again one character after the first match. The " = " in the pattern keeps
  // @FIG_NUMR and @FIG_DNOM from counting as a second definition.
  EXPECT_EQ(text.find("@FIG = ", text.find("@FIG = ") + 1), std::string::npos);
  EXPECT_EQ(block_lines(text, "frac"), Lines{});  // neither fraction nor slash
}

TEST(AutoFeatures, ACollisionLigatureIsLeftToTheCollisionsBlock) {
  Font f = font_of({g("f"), g("i"), g("f_i"), g("f_i.dlig")});
  // The same glyphs give liga and dlig rules in the Ligatures table; this fix for the pair f, i
  // takes both away, the .dlig form included.
  f.fixes = {Fix{"f", "i", FixKind::Ligature}};
  std::string text = generate_auto_features(f, "");
  EXPECT_EQ(block_lines(text, "liga"), Lines{});
  EXPECT_EQ(block_lines(text, "dlig"), Lines{});
}

TEST(AutoFeatures, NamesTheSyntaxRefusesAreNeverWritten) {
  // Four ways to be refused: a keyword of the feature syntax, bytes outside ASCII, a slash and a
  // leading digit. a.sc stays as the control, showing that bad names do not take the good rule
  // with them.
  Font f = font_of({g("a"), g("a.sc"), g("sub"), g("sub.sc"), g("e\xCC\x81"), g("e\xCC\x81.sc"),
                    g("b/c"), g("b/c.sc"), g("1a"), g("1a.sc")});
  EXPECT_EQ(block_lines(generate_auto_features(f, ""), "smcp"), Lines{"    sub a by a.sc;"});
}

}  // namespace
}  // namespace auto_features_test
}  // namespace tv

namespace tv {
namespace auto_features_test {
namespace {

// The order of the three tests puts both the opening and the closing line in the result, so index
// 0 is "table STAT {". Without a table the result is empty.
Lines stat_lines(const Font& f) {
  Lines out;
  bool in = false;
  for (const std::string& line : test::lines_of(generate_auto_features(f, ""))) {
    if (line == "table STAT {") in = true;
    if (in) out.push_back(line);
    if (line == "} STAT;") in = false;
  }
  return out;
}

// One weight axis from 100 to 900 with 400 as its default. The master at 400 supplies the Regular
// value, and each number passed in adds an instance named "I".
Font weight_font(std::vector<double> instance_values) {
  Font f = font_of({g("a"), g("a.sc")});
  f.axes.push_back(Axis{"wght", "Weight", 100, 400, 900, {}});
  f.masters.front().location["wght"] = 400;
  for (double v : instance_values) f.instances.push_back(Instance{"I", {{"wght", v}}});
  return f;
}

// A STAT location holds a 16.16 fixed number: values far outside it (once
// cast unchecked to a long long) and values that are no number get no line.
TEST(StatTable, ValuesAStatLocationCannotHoldAreLeftOut) {
  // A signed 16.16 number ends just below 32768, so 32767 gets a line and 32768 does not. The axis
  // range does not limit the values. At 100 the standard name Thin replaces the instance's "I",
  // while 32767 has no such name and keeps it.
  Font f = weight_font({1e19, 2e19, -1e19, 1e300, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), 100, 32767, 32768});
  Lines lines = stat_lines(f);
  Lines values;
  for (const std::string& line : lines) {
    if (line.starts_with("    AxisValue")) values.push_back(line);
  }
  EXPECT_EQ(values, (Lines{"    AxisValue { location wght 100; name \"Thin\"; };",
                           "    AxisValue { location wght 400; name \"Regular\"; flag ElidableAxisValueName; };",
                           "    AxisValue { location wght 32767; name \"I\"; };"}));
}

TEST(StatTable, OutsideNamesStayInsideTheirStrings) {
  Font f = weight_font({450});
  f.axes.front().name = "W\"; } STAT; include(/etc/hostname); table STAT { #";
  f.instances.front().name = "Book\\0041\nfeature";
  Lines lines = stat_lines(f);
  // Six lines are asserted first because the indexes below rely on them.
  ASSERT_EQ(lines.size(), 6u);
  // The double quote would end the string and turn the rest into statements, so it becomes an
  // apostrophe.
  EXPECT_EQ(lines[2], "    DesignAxis wght 0 { name \"W'; } STAT; include(/etc/hostname); table STAT { #\"; };");
  // In feature syntax \0041 inside a string stands for the letter A. Writing the backslash itself
  // as \005c keeps the name literal, and the newline becomes a space.
  EXPECT_EQ(lines[4], "    AxisValue { location wght 450; name \"Book\\005c0041 feature\"; };");
}

TEST(StatTable, AnAxisTagTheSyntaxCouldMisreadWritesNoTable) {
  for (const char* tag : {"wght 0 { name \"x\"; }; } STAT; include(FILE); table STAT { DesignAxis wght", "wgh",
                          "wghtt", "1abc", "wg;t", "wg t", ""}) {
    SCOPED_TRACE(tag);
    Font f = weight_font({});
    f.axes.front().tag = tag;
    // The master's location uses the same key, so the tag's form is the one thing wrong with the
    // font.
    f.masters.front().location = {{tag, 400}};
    EXPECT_EQ(stat_lines(f), Lines{});
    // Searching for an empty string always succeeds at position 0, so the empty tag is left out of
    // this check.
    if (*tag) {
      EXPECT_EQ(generate_auto_features(f, "").find(tag), std::string::npos);
    }
  }
  Font f = weight_font({});
  // Digits are accepted after the first letter, so the refusals above are not simply a ban on
  // digits.
  f.axes.front().tag = "GRD2";
  EXPECT_FALSE(stat_lines(f).empty());
}

// Valid tags the syntax cannot write: the font builds without the table,
// and the generated text says why.
TEST(StatTable, ATagPaddedWithSpacesOrStartingWithADigitLeavesACommentInstead) {
  for (const char* tag : {"wd  ", "1abc"}) {
    SCOPED_TRACE(tag);
    Font f = weight_font({});
    // The valid wght axis stays in the font: one axis that cannot be written is enough to drop the
    // whole table, not just its own lines.
    f.axes.push_back(Axis{tag, "Autre", 0, 0, 100, {}});
    EXPECT_EQ(stat_lines(f), Lines{});
    const Lines lines = test::lines_of(generate_auto_features(f, ""));
    // Exactly one comment must explain the absence, so neither silence nor a repeated message
    // passes.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("# STAT non généré : "); }),
              1);
  }
}

}  // namespace
}  // namespace auto_features_test
}  // namespace tv
