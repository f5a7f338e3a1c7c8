/*
 * Checks that generated feature code and the user's own code share one text without damage.
 * Stripping must give back the user's text, and updating must replace old blocks, so a second run
 * changes nothing. The tests wrap content in marker lines, set a font's fixes, auto_features and
 * features, run the update and compare the text. The last tests cover the reading of
 * languagesystem statements and the escaping of strings on their own.
 */
#include "core/features/generated.h"

#include <gtest/gtest.h>

#include "core/features/collisions.h"
#include "core/features/feature_text.h"
#include "support.h"

namespace tv {
namespace generated_test {
namespace {

using test::font_of_names;

// No line feed follows the end marker: each case adds its own, so a block can also end the text.
std::string collisions_block(const std::string& content) {
  return std::string(collisions_begin_marker) + "\n" + content + "\n" +
         std::string(collisions_end_marker);
}
std::string earlier_block(const std::string& content) {
  return std::string(earlier_collisions_begin_marker) + "\n" + content + "\n" +
         std::string(earlier_collisions_end_marker);
}
std::string auto_block(const std::string& content) {
  return std::string(auto_begin_marker) + "\n" + content + "\n" + std::string(auto_end_marker);
}

// Blocks are found by their markers, so text already holding a marker needs that spelling to stay
// known. These lengths, in bytes, catch an edit that lengthens or shortens one.
TEST(GeneratedBlocks, MarkersAreTheirExactBytes) {
  EXPECT_EQ(collisions_begin_marker.size(), 89u);
  EXPECT_EQ(collisions_end_marker.size(), 25u);
  EXPECT_EQ(earlier_collisions_begin_marker.size(), 90u);
  EXPECT_EQ(earlier_collisions_end_marker.size(), 26u);
  EXPECT_EQ(auto_begin_marker.size(), 86u);
  EXPECT_EQ(auto_end_marker.size(), 19u);
}

TEST(StripGeneratedBlocks, KeepsTheUserText) {
  struct Case {
    const char* what;
    std::string text;
    std::string user;
  };
  // The line feed after an end marker goes with its block: "A\n", a block and "\nB" give "A\nB". A
  // begin marker with no end after it removes nothing, so the user's text behind it survives. With
  // an earlier and a current collisions block, only the earlier goes.
  const std::vector<Case> cases = {
      {"no marker", "feature kern {\n} kern;\n", "feature kern {\n} kern;\n"},
      {"block between", "A\n" + collisions_block("x") + "\nB", "A\nB"},
      {"block at the end without a line feed", "A\n" + collisions_block("x"), "A\n"},
      {"begin without end", "A\n" + std::string(collisions_begin_marker) + "\nx\nB",
       "A\n" + std::string(collisions_begin_marker) + "\nx\nB"},
      {"end before begin",
       std::string(collisions_end_marker) + "\n" + std::string(collisions_begin_marker) + "\nB",
       std::string(collisions_end_marker) + "\n" + std::string(collisions_begin_marker) + "\nB"},
      {"earlier form", earlier_block("x") + "\nB", "B"},
      {"earlier and current: the current stays", earlier_block("x") + "\n" + collisions_block("y") + "\nB",
       collisions_block("y") + "\nB"},
      {"collisions then automatic", collisions_block("x") + "\n" + auto_block("y") + "\nB", "B"},
      {"automatic then collisions", auto_block("y") + "\n" + collisions_block("x") + "\nB", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Font f;
    f.features = c.text;
    EXPECT_EQ(strip_generated_blocks(f), c.user);
  }
}

TEST(UpdateGeneratedFeatures, PutsTheBlocksInFrontOfTheUserText) {
  const std::string user = "feature kern {\n  pos a a -10;\n} kern;\n";
  const std::string calt =
      "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n\nfeature calt {\n"
      "    sub r' [a] by r.short;\n} calt;";
  // Whichever block comes first carries the languagesystem lines. After the collisions block, smcp
  // therefore starts with just a blank line; alone, it declares DFLT and latn itself.
  const std::string smcp = "\nfeature smcp {\n    sub a by a.sc;\n} smcp;";
  const std::string smcp_alone =
      "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n\nfeature smcp {\n"
      "    sub a by a.sc;\n} smcp;";
  struct Case {
    const char* what;
    bool fixes;
    bool automatic;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"neither", false, false, user},
      {"fixes only", true, false, collisions_block(calt) + "\n" + user},
      {"automatic only", false, true, auto_block(smcp_alone) + "\n" + user},
      {"both", true, true, collisions_block(calt) + "\n" + auto_block(smcp) + "\n" + user},
  };
  // With both switches off, the stale blocks must still go, leaving exactly the user's text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Font f = font_of_names({"r", "r.short", "a", "a.sc"});
    if (c.fixes) f.fixes = {Fix{"r", "a", FixKind::Alternate}};
    f.auto_features = c.automatic;
    // An earlier generation in front, with a stale rule.
    f.features = collisions_block("stale") + "\n" + auto_block("stale") + "\n" + user;
    update_generated_features(f);
    EXPECT_EQ(f.features, c.expected);
    // Regenerating finds the same user text and writes the same blocks.
    std::string once = f.features;
    update_generated_features(f);
    EXPECT_EQ(f.features, once);
    EXPECT_EQ(strip_generated_blocks(f), user);
  }
}

// The line feed after the last end marker is written even with nothing behind it, and stripping
// takes it along, so the result is empty and not "\n".
TEST(UpdateGeneratedFeatures, AnEmptyUserTextLeavesAFinalLineFeed) {
  Font f = font_of_names({"r", "r.short", "a", "a.sc"});
  f.fixes = {Fix{"r", "a", FixKind::Alternate}};
  f.auto_features = true;
  update_generated_features(f);
  EXPECT_TRUE(f.features.ends_with(std::string(auto_end_marker) + "\n"));
  EXPECT_EQ(strip_generated_blocks(f), "");
}

TEST(UpdateGeneratedFeatures, AnEarlierFormBlockComesBackInTheCurrentForm) {
  Font f = font_of_names({"r", "r.short", "a"});
  f.fixes = {Fix{"r", "a", FixKind::Alternate}};
  f.features = earlier_block("old") + "\nuser";
  update_generated_features(f);
  EXPECT_TRUE(f.features.starts_with(std::string(collisions_begin_marker) + "\n"));
  EXPECT_EQ(f.features.find("mondrevel"), std::string::npos);
  EXPECT_TRUE(f.features.ends_with(std::string(collisions_end_marker) + "\nuser"));
}

TEST(UpdateGeneratedFeatures, EveryFeatureCountsUnderEveryLanguageSystem) {
  // The collisions block declares DFLT and latn; the automatic block adds
  // latn TRK (a localized form) and grek. A feature counts only under the
  // systems declared before it, each once, DFLT ones first: without the
  // designer's statements the blocks come first with every system at their
  // top, DFLT first; with them, the blocks follow the line of the
  // designer's last statement and declare what it lacks.
  std::vector<test::GlyphSpec> glyphs = {
      {"r", {0x72}}, {"r.short", {}}, {"a", {0x61}}, {"i", {0x69}}, {"i.loclTRK", {}}, {"alpha", {0x3B1}}};
  Font f = test::font_of(glyphs);
  f.fixes = {Fix{"r", "a", FixKind::Alternate}};
  f.auto_features = true;
  const std::string salt = "feature salt { sub a by r; } salt;\n";
  struct Case {
    const char* what;
    std::string user;
    std::string before;  // the designer's text in front of the blocks
    std::vector<std::string> systems;
  };
  // Where the user declares latn only, DFLT dflt is not expected among the additions: the feature
  // syntax wants it before every other languagesystem statement, and the blocks come after the
  // user's.
  const std::vector<Case> cases = {
      {"no declaration", salt, "", {"DFLT dflt", "latn dflt", "grek dflt", "latn TRK"}},
      {"a declaration in a comment only", "# languagesystem latn dflt;\n" + salt, "",
       {"DFLT dflt", "latn dflt", "grek dflt", "latn TRK"}},
      {"the user declares latn", "languagesystem latn dflt;\n" + salt, "languagesystem latn dflt;\n",
       {"grek dflt", "latn TRK"}},
      {"the user declares DFLT first", "# mine\nlanguagesystem DFLT dflt;\nlanguagesystem latn dflt; # Latin\n" + salt,
       "# mine\nlanguagesystem DFLT dflt;\nlanguagesystem latn dflt; # Latin\n", {"grek dflt", "latn TRK"}},
      {"a tab, a blank before the semicolon, a comment inside",
       "languagesystem\tDFLT dflt ;\nlanguagesystem latn # Latin\n dflt;\nlanguagesystem grek dflt;\n" + salt,
       "languagesystem\tDFLT dflt ;\nlanguagesystem latn # Latin\n dflt;\nlanguagesystem grek dflt;\n", {"latn TRK"}},
      {"the last statement ends the text", "languagesystem latn dflt;", "languagesystem latn dflt;",
       {"grek dflt", "latn TRK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The font is shared by all cases; only its feature text is reset, while the fix and
    // auto_features stay on.
    f.features = c.user;
    update_generated_features(f);
    ASSERT_TRUE(f.features.starts_with(c.before + std::string(collisions_begin_marker) + "\n")) << f.features;
    std::string generated = f.features.substr(c.before.size());
    std::vector<std::string> lines = test::lines_of(generated);
    std::vector<std::string> systems;
    for (std::size_t i = 1; i < lines.size() && lines[i].starts_with("languagesystem "); ++i) {
      systems.push_back(lines[i].substr(15, lines[i].size() - 16));
    }
    EXPECT_EQ(systems, c.systems);
    // No language system after the first feature, the designer's included.
    EXPECT_EQ(declared_language_systems(f.features.substr(f.features.find("feature "))), std::vector<std::string>{});
    EXPECT_EQ(strip_generated_blocks(f), c.user);
    std::string once = f.features;
    update_generated_features(f);
    EXPECT_EQ(f.features, once);
  }
}

TEST(LanguageSystems, AreReadAsTheFeatureSyntaxReadsThem) {
  struct Case {
    const char* text;
    std::vector<std::string> systems;
  };
  // Tabs, line breaks and comments inside a statement all reduce to one space between script and
  // language. The keyword counts only as a whole word, outside comments and quoted strings.
  const std::vector<Case> cases = {
      {"languagesystem DFLT dflt;", {"DFLT dflt"}},
      {"languagesystem\tDFLT\tdflt ;\r\nlanguagesystem latn TRK;", {"DFLT dflt", "latn TRK"}},
      {"languagesystem\n  cyrl # Cyrillic\n  dflt;", {"cyrl dflt"}},
      {"# languagesystem latn dflt;\n", {}},
      {"feature ss01 { featureNames { name \"languagesystem latn dflt;\"; }; } ss01;", {}},
      {"languagesystem latn dflt", {}},  // no semicolon: no statement
      {"xlanguagesystem latn dflt;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(declared_language_systems(c.text), c.systems);
  }
  // The offset lies just past the last statement's semicolon, before any comment on that line: 3
  // for "a;\n", 27 for the DFLT line and 25 for the latn statement make 55. Without a statement it
  // is 0, the start of the text.
  EXPECT_EQ(language_systems_end("a;\nlanguagesystem DFLT dflt ;\nlanguagesystem latn dflt; # x\nfeature"), 55u);
  EXPECT_EQ(language_systems_end("feature liga { sub f i by f_i; } liga;"), 0u);
  EXPECT_TRUE(declares_language_system("languagesystem DFLT dflt ;", "DFLT dflt"));
  EXPECT_FALSE(declares_language_system("languagesystem DFLT dflt ;", "latn dflt"));
}

// A double quote would close the string, so it becomes an apostrophe. A backslash before four hex
// digits is an escape in feature syntax, so it is written as \005c, which keeps "\0041" from
// reading as "A". Line feeds and the delete character become spaces; UTF-8 bytes pass unchanged.
TEST(FeatureStringText, NothingOutsideEndsTheString) {
  EXPECT_EQ(feature_string_text("Weight"), "Weight");
  EXPECT_EQ(feature_string_text("Gr\xC3\xA4sse"), "Gr\xC3\xA4sse");
  EXPECT_EQ(feature_string_text("a\"; } STAT; include(x); \""), "a'; } STAT; include(x); '");
  EXPECT_EQ(feature_string_text("a\\0041\nb\x7F"), "a\\005c0041 b ");
}

}  // namespace
}  // namespace generated_test
}  // namespace tv
