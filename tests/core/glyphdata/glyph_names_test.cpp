/*
 * Checks the mapping between code points and glyph names in both directions, and the splitting of
 * accented characters into a base and its marks. The fixed STANDARD_NAMES list comes first; names
 * composed from a base and marks are looked up in glyph_name_table, a shared table that has to be
 * the same object for all callers, threads included.
 */
#include "core/glyphdata/glyph_names.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace tv {
namespace glyph_names_test {
namespace {

TEST(StandardNames, HoldUniqueEntriesInTheirOwnOrder) {
  std::set<std::uint32_t> code_points;
  std::set<std::string_view> names;
  int marks = 0;
  for (const StandardName& e : STANDARD_NAMES) {
    code_points.insert(e.code_point);
    names.insert(e.name);
    if (e.name.ends_with("comb")) ++marks;
  }
  // The sets drop repeats, so a duplicated code point or name would show up as a smaller count.
  EXPECT_EQ(code_points.size(), 146u);
  EXPECT_EQ(names.size(), 146u);
  EXPECT_EQ(marks, 15);
  EXPECT_EQ(STANDARD_NAMES.front().name, "space");
  // The list is not sorted by code point, so it cannot be binary searched by one.
  EXPECT_EQ(STANDARD_NAMES[135].name, "leftArrow");  // 2190 comes after 2212
  EXPECT_EQ(STANDARD_NAMES[135].code_point, 0x2190u);
  EXPECT_EQ(STANDARD_NAMES.back().name, "fl");
}

TEST(StandardGlyphName, NamesLettersEntriesCompositionsAndTheRest) {
  struct Case {
    std::uint32_t c;
    const char* name;
  };
  // Composed names stack their marks in order: 0x1D6 is u, dieresis, macron. The fallback is "uni"
  // with four digits, padded as in "uni0000", and "u" with five or six above 0xFFFF, even past the
  // end of Unicode.
  const Case cases[] = {
      {0x41, "A"},         {0x7A, "z"},           {0x2D, "hyphen"},
      {0xA0, "nbspace"},   {0x2190, "leftArrow"}, {0xC5, "Aring"},
      {0xE9, "eacute"},    {0x1D6, "udieresismacron"}, {0x1FA, "Aringacute"},
      {0x1E63, "sdotbelow"}, {0x1E09, "ccedillaacute"}, {0x0419, "uni0419"},
      {0x1EA2, "uni1EA2"},  // the hook above has no standard name
      {0x30, "zero"},      {0x0, "uni0000"},     {0x1D400, "u1D400"},
      {0xD800, "uniD800"}, {0x110000, "u110000"}, {0x10FFFF, "u10FFFF"},
      {0xE000, "uniE000"}, {0x0301, "acutecomb"}, {0x01E2, "AEmacron"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(standard_glyph_name(c.c), c.name);
  }
}

TEST(CodePointForGlyphName, FollowsTheStepsInOrder) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> c;
  };
  // The part from the first dot on is dropped before anything else, so "uni0041." still gives
  // 0x41. A plus sign may fill one of the digit places, as in "uni+41A". The value is not checked
  // against Unicode's range: "uFFFFFF" and the surrogate "uniD800" come back as written.
  const Case cases[] = {
      {"a.sc", 0x61},        {"a.alt", 0x61},       {"hyphen", 0x2D},
      {"uni00E9", 0xE9},     {"uni00e9.alt", 0xE9}, {"uni+41A", 0x41A},
      {"u1F600", 0x1F600},   {"u10FFFF", 0x10FFFF}, {"u+1F60", 0x1F60},
      {"uniD800", 0xD800},   {"uFFFFFF", 0xFFFFFF}, {"uniform", std::nullopt},
      {"uni00G9", std::nullopt},  // no later step after a failed uni
      {"eacute", 0xE9},      {"Eacute.alt", 0xC9},  {".notdef", std::nullopt},
      {".", std::nullopt},   {"", std::nullopt},    {"ydotbelow", 0x1EF5},
      {"Amacron", 0x100},    {"ccaron", 0x10D},     {"u0041", std::nullopt},  // 5 bytes: a name
      {"Hyphen", std::nullopt}, {"leftArrow", 0x2190}, {"AE", 0xC6},
      {"uni0041.", 0x41},    {"uni00E9comb", std::nullopt},
      // Six and seven bytes after "u" that are not hexadecimal are names.
      {"uacute", 0xFA},      {"ugrave", 0xF9},      {"utilde", 0x169},
      {"ubreve", 0x16D},     {"ucaron", 0x1D4},     {"umacron", 0x16B},
      {"uogonek", 0x173},    {"uacute.sc", 0xFA},   {"umacron.ss01", 0x16B},
      {"uzzzzz", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code_point_for_glyph_name(c.name), c.c);
  }
}

TEST(GlyphNameTable, KeepsTheLowestCodePointOfEachName) {
  const GlyphNameTable& t = glyph_name_table();
  EXPECT_EQ(&t, &glyph_name_table());
  EXPECT_EQ(t.at("Amacron"), 0x100u);
  EXPECT_EQ(t.at("ydotbelow"), 0x1EF5u);
  EXPECT_EQ(t.at("Aring"), 0xC5u);
  // Plain letters are not in the table, though code_point_for_glyph_name resolves them, as "a.sc"
  // shows.
  EXPECT_EQ(t.count("a"), 0u);
  // Every entry names its own code point or an earlier one of the same name.
  for (const auto& [name, c] : t) {
    EXPECT_EQ(standard_glyph_name(c), name);
    EXPECT_TRUE((c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF)) << name;
  }
  EXPECT_EQ(t.at("Scommaaccent"), 0x218u);
  EXPECT_EQ(t.at("uni1E9E"), 0x1E9Eu);  // no composition: the plain form
}

TEST(GlyphNameTable, IsBuiltOnceWhenThreadsAskTogether) {
  // The vector gets its full size before the threads start, so it never reallocates under them,
  // and each thread writes just its own slot without a lock.
  std::vector<const GlyphNameTable*> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] {
      seen[i] = &glyph_name_table();
      (void)code_point_for_glyph_name("ccaron");
    });
  }
  // Joining first makes the slots' writes visible to the comparison below.
  for (std::thread& t : threads) t.join();
  for (const GlyphNameTable* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(DecomposedGlyphNames, UseDotlessBasesUnderMarksAbove) {
  using Names = std::vector<std::string>;
  struct Case {
    std::uint32_t c;
    std::optional<Names> names;
  };
  // Marks above turn i and j into their dotless forms, while a dot below or an ogonek keeps the
  // plain i. Stacked marks are split fully, so 0x1D6 gives three names, and a base without a
  // standard name takes its uni form, as 0x419 does.
  const Case cases[] = {
      {0x65, std::nullopt},
      {0xE9, Names{"e", "acutecomb"}},
      {0xED, Names{"idotless", "acutecomb"}},
      {0xEE, Names{"idotless", "circumflexcomb"}},
      {0x1ECB, Names{"i", "dotbelowcomb"}},
      {0x12F, Names{"i", "ogonekcomb"}},
      {0x1F0, Names{"jdotless", "caroncomb"}},
      {0x105, Names{"a", "ogonekcomb"}},
      {0x1E09, Names{"c", "cedillacomb", "acutecomb"}},
      {0x1D6, Names{"u", "dieresiscomb", "macroncomb"}},
      {0x1EA2, std::nullopt},
      {0x419, Names{"uni0418", "brevecomb"}},
      {0x0130, Names{"I", "dotaccentcomb"}},
      {0xAC00, std::nullopt},  // Hangul decomposes into jamo, not marks
      {0xD800, std::nullopt},
      {0x110000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(decomposed_glyph_names(c.c), c.names);
  }
}

TEST(AppendMarkName, AppendsShortMarkNames) {
  std::string s = "o";
  // 0x41 is no mark and is skipped without ending the run; the others are added in the order
  // given, without "comb".
  const std::uint32_t marks[] = {0x0308, 0x0304, 0x41, 0x0323};
  append_mark_name(marks, s);
  EXPECT_EQ(s, "odieresismacrondotbelow");
}

}  // namespace
}  // namespace glyph_names_test
}  // namespace tv
