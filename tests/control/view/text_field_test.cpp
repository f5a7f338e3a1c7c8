// The form a 16-bit text field holds a text in: every character fits, and
// the text comes back exactly.

#include "control/view/text_field.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/base/utf8.h"

namespace tv {
namespace text_field_test {
namespace {

std::vector<std::uint32_t> code_points(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(next_utf8(text, pos));
  return out;
}

TEST(FieldForm, EveryTextComesBackExactlyAndFitsSixteenBits) {
  std::vector<std::string> texts = {
      "",
      "plain ASCII",
      "ok \U0001F642 fine",
      "\U0001D400\U0001D401",
      "\U00020000 \U0010FFFD",
      "\u0644\u0627 \u0915\u094D\u0937",
      "\uE000 \uEB00 \uF6FF \uF8FF",   // private-use characters as a font has them
      "\uEB00\U0001F600\uEB01\U0001F601",
  };
  // Random texts over every plane, private-use area and its edges included.
  std::mt19937 random(45);
  const std::uint32_t edges[] = {0x20, 0x7F, 0xE000, 0xEB00, 0xEB01, 0xF6FF, 0xF700, 0xF8FF,
                                 0xFFFD, 0x10000, 0x1F642, 0x10FFFF};
  for (int i = 0; i < 200; ++i) {
    std::string t;
    for (int k = 0; k < 12; ++k) {
      std::uint32_t c = random() % 3 == 0 ? edges[random() % std::size(edges)]
                                          : 0x20 + random() % (0x10FFFF - 0x20);
      if (c >= 0xD800 && c <= 0xDFFF) c = 'x';
      append_utf8(t, c);
    }
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    const std::string field = field_form(t);
    for (std::uint32_t c : code_points(field)) EXPECT_LE(c, 0xFFFFu);
    EXPECT_EQ(code_points(field).size(), code_points(t).size());  // one for one
    EXPECT_EQ(text_form(field), t);
    EXPECT_EQ(field_form(t), field);  // the same for the whole run
  }
}

TEST(FieldForm, TextWithinSixteenBitsOutsideTheStandInsIsItsOwnForm) {
  for (const char* t : {"abc", "déjà vu", "\u0644\u0627", "\uE000", "\uF8FF"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(field_form(t), t);
  }
}

}  // namespace
}  // namespace text_field_test
}  // namespace tv
