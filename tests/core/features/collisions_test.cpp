/*
 * Checks the feature text that generate_collisions_block writes for a font's fixes, and the
 * functions that recognise a dotted i in a glyph name and cut marked blocks out of feature text.
 * Most tests build a small Font from glyph names, set its fixes and sometimes its features, then
 * compare the result with the exact text expected, so order and indentation count too. Nothing is
 * compiled here, and the tests share no state.
 */
#include "core/features/collisions.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support.h"

namespace tv {
namespace collisions_test {
namespace {

using test::font_of;
using test::font_of_names;
using test::lines_of;

// Only the two parts are stored: the ligature's own name is made by joining them with an
// underscore, so f and i need a glyph f_i.
Fix lig(std::string a, std::string b) { return Fix{std::move(a), std::move(b), FixKind::Ligature}; }
Fix alt(std::string a, std::string b) { return Fix{std::move(a), std::move(b), FixKind::Alternate}; }

TEST(CollisionsBlock, TheReviewersFixesBecomeLigaturesAndShortForms) {
  Font f = font_of_names({"f", "i", "f_i", "f_f", "f_f_i", "r", "r.short", "a", "e"});
  // f_f + i comes last here yet its rule is expected first, since the longer match has to be tried
  // before f f and f i.
  f.fixes = {lig("f", "i"), lig("f", "f"), lig("f_f", "i"), alt("r", "a"), alt("r", "e")};
  std::vector<std::string> expected = {
      "languagesystem DFLT dflt;",
      "languagesystem latn dflt;",
      "languagesystem latn TRK;",
      "languagesystem latn AZE;",
      "languagesystem latn CRT;",
      "languagesystem latn KAZ;",
      "languagesystem latn TAT;",
      "",
      "feature liga {",
      "    lookup liga_collisions {",
      "        sub f_f i by f_f_i;",
      // "f f" alone in the lookup would take the letters before "f_f i"
      // could match them.
      "        sub f f i by f_f_i;",
      "        sub f f by f_f;",
      "        sub f i by f_i;",
      "    } liga_collisions;",
      "    # i et ı sont deux lettres dans ces langues : pas de ligature avec i",
      "    lookup liga_collisions_dotless {",
      "        sub f f by f_f;",
      "    } liga_collisions_dotless;",
      "    script latn;",
  };
  // exclude_dflt keeps the default rules of liga out of these languages, so f i stays unjoined
  // there. The rules without i must then be called back by name, or f f would be lost as well.
  for (const char* tag : {"TRK", "AZE", "CRT", "KAZ", "TAT"}) {
    expected.push_back(std::string("    language ") + tag + " exclude_dflt;");
    expected.push_back("    lookup liga_collisions_dotless;");
  }
  for (const char* line : {"} liga;", "", "feature calt {", "    sub r' [a e] by r.short;", "} calt;"}) {
    expected.push_back(line);
  }
  std::string text = generate_collisions_block(f);
  EXPECT_EQ(lines_of(text), expected);
  EXPECT_FALSE(text.ends_with("\n"));
}

// A ligature of ligatures is also written from its letters, once, in each
// lookup that holds it.
TEST(CollisionsBlock, SpellsOutLigaturesOfLigatures) {
  struct Case {
    std::vector<std::string> glyphs;
    std::vector<Fix> fixes;
    std::vector<std::string> rules;  // of liga_collisions
  };
  // Longer letter sequences come first, and a rule spelled in letters follows the one it was made
  // from. In the second case f_f_l + l opens into f f l l, while both f + f_l and f_f + l open
  // into f f l, which appears once.
  const std::vector<Case> cases = {
      {{"f", "l", "f_f", "f_f_l"}, {lig("f_f", "l"), lig("f", "f")},
       {"sub f_f l by f_f_l;", "sub f f l by f_f_l;", "sub f f by f_f;"}},
      // f_f_l + l from f_f + l from f + f; f + f_l gives the same letters.
      {{"f", "l", "f_f", "f_l", "f_f_l", "f_f_l_l"},
       {lig("f", "f"), lig("f_f", "l"), lig("f_f_l", "l"), lig("f", "f_l"), lig("f", "l")},
       {"sub f_f_l l by f_f_l_l;", "sub f f l l by f_f_l_l;", "sub f f_l by f_f_l;", "sub f f l by f_f_l;",
        "sub f_f l by f_f_l;", "sub f f by f_f;", "sub f l by f_l;"}},
      // A ligature part that is no fix's ligature stays as it is.
      {{"f", "l", "f_f", "f_f_l"}, {lig("f_f", "l")}, {"sub f_f l by f_f_l;"}},
  };
  for (const Case& c : cases) {
    Font f = font_of_names(c.glyphs);
    f.fixes = c.fixes;
    std::vector<std::string> lines = lines_of(generate_collisions_block(f));
    auto begin = std::find(lines.begin(), lines.end(), "    lookup liga_collisions {");
    auto end = std::find(lines.begin(), lines.end(), "    } liga_collisions;");
    ASSERT_NE(begin, lines.end());
    std::vector<std::string> rules;
    // Rules are indented by eight blanks, which substr takes off; it throws on a shorter line, so
    // the range must stop at the lookup's closing line.
    for (auto it = begin + 1; it < end; ++it) rules.push_back(it->substr(8));
    EXPECT_EQ(rules, c.rules);
  }
  // The lookup of the languages where i is a letter of its own gets them too.
  Font f = font_of_names({"f", "i", "l", "f_f", "f_f_l", "f_i"});
  f.fixes = {lig("f", "f"), lig("f_f", "l"), lig("f", "i")};
  const std::string text = generate_collisions_block(f);
  const std::size_t dotless = text.find("lookup liga_collisions_dotless {");
  ASSERT_NE(dotless, std::string::npos);
  const std::string lookup = text.substr(dotless, text.find("} liga_collisions_dotless;") - dotless);
  EXPECT_NE(lookup.find("sub f f l by f_f_l;"), std::string::npos) << lookup;
  // The blanks around i match it as a glyph in a rule such as sub f i by f_i, and not as a letter
  // inside liga or collisions.
  EXPECT_EQ(lookup.find(" i "), std::string::npos) << lookup;
}

TEST(CollisionsBlock, EdgeCases) {
  struct Case {
    const char* what;
    std::vector<std::string> glyphs;
    std::vector<Fix> fixes;
    std::string features;
    std::string expected;
  };
  // A fix whose ligature or short form is absent gives nothing, not even language lines. The same
  // alternate given twice is written twice in the class. Rules of equal length do not keep the
  // order of the fixes: T h is expected before f l. When each ligature holds an i, no dotless
  // lookup is written and the five languages are left with exclude_dflt alone.
  const std::vector<Case> cases = {
      {"no fix", {"f", "i", "f_i"}, {}, "", ""},
      {"ligature glyph missing", {"f", "i"}, {lig("f", "i")}, "", ""},
      {"short form missing", {"r", "a"}, {alt("r", "a")}, "", ""},
      {"a name the syntax refuses", {"f", "by", "f_by"}, {lig("f", "by")}, "", ""},
      {"alternates only",
       {"r", "r.short", "a"},
       {alt("r", "a"), alt("r", "a")},
       "",
       "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n\nfeature calt {\n"
       "    sub r' [a a] by r.short;\n} calt;"},
      {"no dotted i, DFLT already declared",
       {"f", "l", "f_l", "T", "h", "T_h"},
       {lig("f", "l"), lig("T", "h")},
       "languagesystem DFLT dflt;\n",
       "languagesystem latn dflt;\n\nfeature liga {\n    lookup liga_collisions {\n"
       "        sub T h by T_h;\n        sub f l by f_l;\n    } liga_collisions;\n} liga;"},
      {"every ligature has a dotted i",
       {"f", "i", "f_i"},
       {lig("f", "i")},
       "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n",
       "languagesystem latn TRK;\nlanguagesystem latn AZE;\nlanguagesystem latn CRT;\n"
       "languagesystem latn KAZ;\nlanguagesystem latn TAT;\n\nfeature liga {\n"
       "    lookup liga_collisions {\n        sub f i by f_i;\n    } liga_collisions;\n"
       "    # i et ı sont deux lettres dans ces langues : pas de ligature avec i\n"
       "    script latn;\n    language TRK exclude_dflt;\n    language AZE exclude_dflt;\n"
       "    language CRT exclude_dflt;\n    language KAZ exclude_dflt;\n"
       "    language TAT exclude_dflt;\n} liga;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Font f = font_of_names(c.glyphs);
    f.fixes = c.fixes;
    f.features = c.features;
    EXPECT_EQ(generate_collisions_block(f), c.expected);
  }
}

TEST(CollisionsBlock, AGlyphLeftOutOfTheBuildGivesNoRule) {
  // The glyph f_i exists, but its third field, false, keeps it out of the build, so a rule must
  // not name it.
  Font f = font_of({{"f", {}, true}, {"i", {}, true}, {"f_i", {}, false}});
  f.fixes = {lig("f", "i")};
  EXPECT_EQ(generate_collisions_block(f), "");
}

TEST(CollisionsBlock, LanguageLinesOfAnEarlierCollisionsBlockDoNotCount) {
  Font f = font_of_names({"r", "r.short", "a"});
  f.fixes = {alt("r", "a")};
  // The old block's DFLT line must not count as declared by the designer: it goes when that block
  // is removed, so the new block has to write its own.
  f.features = std::string(collisions_begin_marker) + "\nlanguagesystem DFLT dflt;\n" +
               std::string(collisions_end_marker) + "\n";
  EXPECT_TRUE(generate_collisions_block(f).starts_with("languagesystem DFLT dflt;\n"));
}

TEST(DottedIPart, ByName) {
  // i must be a whole part between underscores, with a suffix after the dot set aside: f_i.alt
  // counts, ij and idotless do not. Case matters.
  const std::pair<const char*, bool> cases[] = {
      {"i", true},         {"f_i", true},     {"i.sc", true},      {"f_i.alt", true},
      {"idotless", false}, {"ij", false},     {"dotlessi", false}, {"f_l", false},
      {"I", false},        {"i_j", true},     {"", false},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(has_dotted_i_part(name), expected);
  }
}

TEST(RemoveMarkedBlock, Cases) {
  const std::string b = "<<", e = ">>";
  struct Case {
    const char* text;
    const char* expected;
  };
  // The cut runs from the begin marker through the line feed after the end marker, if there is
  // one. Text without a complete pair in the right order comes back unchanged.
  const Case cases[] = {
      {"A\n<<\nx\n>>\nB", "A\nB"},
      {"A\n<<\nx\n>>", "A\n"},           // no line feed after the end marker
      {"<<\nx\n>>\n\nB", "\nB"},          // only one line feed goes
      {"A\n<<\nx", "A\n<<\nx"},          // no end marker
      {"A\n>>\n<<\nx", "A\n>>\n<<\nx"},  // end before begin
      {"<<1>>\n<<2>>\n", "<<2>>\n"},     // one block only
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(remove_marked_block(c.text, b, e), c.expected);
  }
}

TEST(StripCollisionsBlock, TheEarlierFormGoesFirst) {
  const std::string earlier = std::string(earlier_collisions_begin_marker) + "\nold\n" +
                              std::string(earlier_collisions_end_marker) + "\n";
  const std::string current = std::string(collisions_begin_marker) + "\nnew\n" +
                              std::string(collisions_end_marker) + "\n";
  Font f;
  // The earlier block stands second in the text yet is the one removed. One call takes out one
  // form, so the current block stays.
  f.features = current + earlier + "user";
  EXPECT_EQ(strip_collisions_block(f), current + "user");
  f.features = current + "user";
  EXPECT_EQ(strip_collisions_block(f), "user");
}

}  // namespace
}  // namespace collisions_test
}  // namespace tv
