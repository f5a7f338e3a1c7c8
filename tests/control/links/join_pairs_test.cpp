/*
 * Checks how letter pairs are listed, framed and laid out for a font, which is reduced here to a
 * predicate telling which characters exist. Each table test builds that predicate from a string,
 * calls one function and compares the whole result, so a wrong order, offset or group number fails
 * just like a missing pair. The expected groups are 21 for lowercase pairs, 22 for a capital then
 * a lowercase letter, 23 for an accented letter beside a plain one and 24 for Arabic.
 */
#include "control/links/join_pairs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tv {
namespace join_pairs_test {
namespace {

// The lambda holds its own copy of the string, so the predicate outlives the caller's temporary.
HasChar font_with(std::u32string chars) {
  return [chars](char32_t c) { return chars.find(c) != std::u32string::npos; };
}

TEST(ChooseContextLetter, LatinAndArabicSamples) {
  struct Case {
    const char* why;
    JoinPair pair;
    std::u32string font;
    // The three numbers are UTF-8 byte offsets: start of the pair, start of its second letter, end
    // of the pair. In "ménm" the é takes two bytes, hence 1, 3, 4.
    PairSample expected;
  };
  const Case cases[] = {
      {"n is in the pair, so m frames it", {21, U'n', U'a'}, U"nma", {"mnam", 1, 2, 3}},
      {"no leading letter before a capital", {22, U'A', U'b'}, U"nAb", {"Abn", 0, 1, 2}},
      {"no trailing letter after a digit", {21, U'a', U'1'}, U"na1", {"na1", 1, 2, 3}},
      {"no context letter at all", {21, U'a', U'b'}, U"ab", {"ab", 0, 1, 2}},
      {"accented letters are lowercase", {23, U'é', U'n'}, U"mn", {"m\xC3\xA9nm", 1, 3, 4}},
      {"alef does not join onwards", {24, U'ب', U'ا'}, U"بنا",
       {"\xD9\x86\xD8\xA8\xD8\xA7", 2, 4, 6}},
      {"beh joins on both sides", {24, U'ب', U'ب'}, U"بن",
       {"\xD9\x86\xD8\xA8\xD8\xA8\xD9\x86", 2, 4, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(choose_context_letter(c.pair, font_with(c.font)), c.expected);
  }
}

}  // namespace
}  // namespace join_pairs_test
}  // namespace tv

namespace tv {
namespace join_pairs_test {
namespace {

// The totals expected below depend on this exact set: 26 lowercase, 26 capitals, 90 accented and
// 29 Arabic letters.
std::u32string all_letters() {
  std::u32string s;
  for (char32_t c = U'a'; c <= U'z'; ++c) s += c;
  for (char32_t c = U'A'; c <= U'Z'; ++c) s += c;
  s += U"àáâãäåāăąçćĉċčďđèéêëēĕėęěĝğġģĥħìíîïĩīĭįıĵķĺļľŀłñńņňòóôõöøōŏőœŕŗřśŝşšţťŧùúûüũūŭůűųŵýÿŷźżžæß";
  s += U"ابتثجحخدذرزسشصضطظعغفقكلمنهويئ";
  return s;
}

std::map<GlyphGroup, std::size_t> count_by_group(const std::vector<JoinPair>& pairs) {
  std::map<GlyphGroup, std::size_t> n;
  for (const JoinPair& p : pairs) n[p.group] += 1;
  return n;
}

TEST(BuildJoinPairs, CountsForAFullFont) {
  const std::vector<JoinPair> pairs = build_join_pairs(font_with(all_letters()));
  // 676 is 26 × 26, and 180 is 90 accented letters placed once after and once before n. Of the 29
  // Arabic letters 23 join onwards and 28 come second (ئ is only a first letter): 23 × 28 = 644.
  EXPECT_EQ(count_by_group(pairs),
            (std::map<GlyphGroup, std::size_t>{{21, 676}, {22, 676}, {23, 180}, {24, 644}}));
  EXPECT_EQ(pairs.front(), (JoinPair{21, U'a', U'a'}));
  EXPECT_EQ(pairs[1], (JoinPair{21, U'a', U'b'}));
  // Groups follow each other without gaps, so the first index of each is the sum of the counts
  // before it: 676, 1352, 1532.
  EXPECT_EQ(pairs[676], (JoinPair{22, U'A', U'a'}));
  EXPECT_EQ(pairs[1352], (JoinPair{23, U'n', U'à'}));
  EXPECT_EQ(pairs[1353], (JoinPair{23, U'à', U'n'}));
  EXPECT_EQ(pairs[1532], (JoinPair{24, U'ب', U'ا'}));
  EXPECT_EQ(pairs.back(), (JoinPair{24, U'ئ', U'ي'}));
}

TEST(BuildJoinPairs, WhatTheFontLacks) {
  struct Case {
    const char* why;
    std::u32string font;
    std::vector<JoinPair> pairs;
  };
  const std::u32string nine_arabic = U"ابتثجحخدذ";
  // Alef, dal, thal and reh do not join onwards and appear only as second letters: 6 firsts × 10
  // seconds = 60 pairs.
  std::vector<JoinPair> ten_arabic;
  for (char32_t a : std::u32string(U"بتثجحخ"))
    for (char32_t t : std::u32string(U"ابتثجحخدذر")) ten_arabic.push_back({24, a, t});
  const Case cases[] = {
      {"only n and o", U"noABC",
       {{21, U'n', U'n'}, {21, U'n', U'o'}, {21, U'o', U'n'}, {21, U'o', U'o'},
        {22, U'A', U'n'}, {22, U'A', U'o'}, {22, U'B', U'n'}, {22, U'B', U'o'},
        {22, U'C', U'n'}, {22, U'C', U'o'}}},
      {"capitals without lowercase", U"ABC", {}},
      {"é without a context letter", U"éao", {{21, U'a', U'a'}, {21, U'a', U'o'}, {21, U'o', U'a'},
                                            {21, U'o', U'o'}}},
      {"é beside m when n is missing", U"éim",
       {{21, U'i', U'i'}, {21, U'i', U'm'}, {21, U'm', U'i'}, {21, U'm', U'm'},
        {23, U'm', U'é'}, {23, U'é', U'm'}}},
      {"nine Arabic letters", nine_arabic, {}},
      {"ten Arabic letters", U"ابتثجحخدذر", ten_arabic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(build_join_pairs(font_with(c.font)), c.pairs);
  }
}

TEST(PairContextLine, ThreeBlocksWithTheirRanges) {
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    const char* why;
    JoinPair pair;
    std::u32string font;
    PairContextText line;
  };
  // Ranges are byte spans of the bare pair, blocks being two spaces apart. In "ab  nabn  oabo" the
  // second block starts at 4 and its n takes one byte, so the pair is 5 to 7. Arabic letters take
  // two bytes each, which gives 8 to 12.
  const Case cases[] = {
      {"lowercase", {21, U'a', U'b'}, U"abno", {"ab  nabn  oabo", Ranges{{0, 2}, {5, 7}, {11, 13}}}},
      {"without o", {21, U'a', U'b'}, U"abn", {"ab  nabn  ab", Ranges{{0, 2}, {5, 7}, {10, 12}}}},
      {"a capital", {22, U'A', U'b'}, U"Abno", {"Ab  Abn  Abo", Ranges{{0, 2}, {4, 6}, {9, 11}}}},
      {"n and o are not avoided", {21, U'n', U'o'}, U"no",
       {"no  nnon  onoo", Ranges{{0, 2}, {5, 7}, {11, 13}}}},
      {"Arabic", {24, U'ب', U'ا'}, U"باس",
       {"\u0628\u0627  \u0628\u0628\u0627\u0628  \u0633\u0628\u0627\u0633",
        Ranges{{0, 4}, {8, 12}, {18, 22}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(pair_context_line(c.pair, font_with(c.font)), c.line);
  }
}

}  // namespace
}  // namespace join_pairs_test
}  // namespace tv
