#include "control/links/join_pairs.h"

#include <gtest/gtest.h>

#include <string>

namespace tv {
namespace {

HasChar font_with(std::u32string chars) {
  return [chars](char32_t c) { return chars.find(c) != std::u32string::npos; };
}

TEST(ChooseContextLetter, LatinAndArabicSamples) {
  struct Case {
    const char* why;
    JoinPair pair;
    std::u32string font;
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
}  // namespace tv
