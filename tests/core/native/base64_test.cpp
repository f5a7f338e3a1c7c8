/*
 * Holds the decoder to one spelling per byte string: full padding, the standard alphabet, no
 * whitespace, and no stray bits in the last symbol. Refusals are compared as message outlines,
 * which carry the offending byte and its offset. The field variant reads its text from a JSON
 * reader and leaves the fault there, with line and column.
 */
#include "core/native/base64.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/message.h"

namespace tv::native {
namespace base64_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DecodeBase64, AcceptsCanonicalText) {
  struct Case {
    std::string text;
    Bytes bytes;
  };
  const Case cases[] = {
      {"", {}},
      {"QQ==", {65}},
      {"QUI=", {65, 66}},
      {"QUJD", {65, 66, 67}},
      {"AAECAwQF", {0, 1, 2, 3, 4, 5}},
      {"+/+/", {0xFB, 0xFF, 0xBF}},
      {"iVBORw0KGgo=", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Bytes> r = decode_base64(c.text);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value(), c.bytes);
  }
}

TEST(DecodeBase64, RefusesAnythingElseWithItsMessage) {
  struct Case {
    std::string text;
    std::string message;
  };
  // 76 is a multiple of four, so the line break after it is the first fault.
  const std::string line76(76, 'Q');
  // Symbol faults give the byte's value, then its offset from 0. In "QR==", R stands for 17,
  // binary 010001; one byte takes only its top two bits, so the low four must be zero, as in
  // "QQ==". A fifth symbol alone, as in "QUJDR", carries six bits, too few for a byte.
  const Case cases[] = {
      {"QQ", "base64_invalid_padding"},
      {"QUI", "base64_invalid_padding"},
      {"QQ=", "base64_invalid_padding"},
      {"Q===", "base64_invalid_symbol(61, 1)"},
      {"QUJD=", "base64_invalid_symbol(61, 4)"},
      {"QQ===", "base64_invalid_symbol(61, 4)"},
      {"QUI==", "base64_invalid_symbol(61, 4)"},
      {"QQ==QUJD", "base64_invalid_symbol(61, 2)"},
      {"=", "base64_invalid_symbol(61, 0)"},
      {"QR==", "base64_invalid_last_symbol(82, 1)"},
      {"QUJ=", "base64_invalid_last_symbol(74, 2)"},
      {"QUJDR", "base64_invalid_length(5)"},
      {"Q", "base64_invalid_length(1)"},
      {line76 + "\nQUJD", "base64_invalid_symbol(10, 76)"},
      {" QUJD", "base64_invalid_symbol(32, 0)"},
      {"QUJD ", "base64_invalid_symbol(32, 4)"},
      {"QUJD\t", "base64_invalid_symbol(9, 4)"},
      {"QU-D", "base64_invalid_symbol(45, 2)"},
      {"QU_D", "base64_invalid_symbol(95, 2)"},
      {"QU\xC3\xA9", "base64_invalid_symbol(195, 2)"},
      // The first fault in the text wins over a length or padding fault.
      {"Q!", "base64_invalid_symbol(33, 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Bytes> r = decode_base64(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), c.message);
  }
}

TEST(DecodeBase64Field, ReportsAtTheString) {
  json::PullReader r("[\n  \"QR==\"]");
  ASSERT_TRUE(r.begin_array());
  ASSERT_TRUE(r.next_element());
  Bytes out;
  EXPECT_FALSE(decode_base64_field(r, out));
  // The inner 82, 1 counts within the string; the outer 2, 3 is the line and column of its opening
  // quote.
  EXPECT_EQ(message_outline(r.fault_text()), "json_at(base64_invalid_last_symbol(82, 1), 2, 3)");

  json::PullReader n("5");
  EXPECT_FALSE(decode_base64_field(n, out));
  EXPECT_EQ(message_outline(n.fault_text()), "json_at(json_invalid_type(json_kind_number, json_kind_string), 1, 1)");
}

}  // namespace
}  // namespace base64_test
}  // namespace tv::native
