#include "core/native/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::native {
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
  const std::string line76(76, 'Q');
  const Case cases[] = {
      {"QQ", "Invalid padding"},
      {"QUI", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"Q===", "Invalid symbol 61, offset 1."},
      {"QUJD=", "Invalid symbol 61, offset 4."},
      {"QQ===", "Invalid symbol 61, offset 4."},
      {"QUI==", "Invalid symbol 61, offset 4."},
      {"QQ==QUJD", "Invalid symbol 61, offset 2."},
      {"=", "Invalid symbol 61, offset 0."},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUJ=", "Invalid last symbol 74, offset 2."},
      {"QUJDR", "Invalid input length: 5"},
      {"Q", "Invalid input length: 1"},
      {line76 + "\nQUJD", "Invalid symbol 10, offset 76."},
      {" QUJD", "Invalid symbol 32, offset 0."},
      {"QUJD ", "Invalid symbol 32, offset 4."},
      {"QUJD\t", "Invalid symbol 9, offset 4."},
      {"QU-D", "Invalid symbol 45, offset 2."},
      {"QU_D", "Invalid symbol 95, offset 2."},
      {"QU\xC3\xA9", "Invalid symbol 195, offset 2."},
      // The first fault in the text wins over a length or padding fault.
      {"Q!", "Invalid symbol 33, offset 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Bytes> r = decode_base64(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), c.message);
  }
}

TEST(DecodeBase64Field, ReportsAtTheString) {
  json::PullReader r("[\n  \"QR==\"]");
  ASSERT_TRUE(r.begin_array());
  ASSERT_TRUE(r.next_element());
  Bytes out;
  EXPECT_FALSE(decode_base64_field(r, out));
  EXPECT_EQ(r.fault_text(), "Invalid last symbol 82, offset 1. at line 2 column 3");

  json::PullReader n("5");
  EXPECT_FALSE(decode_base64_field(n, out));
  EXPECT_EQ(n.fault_text(), "invalid type: a number, expected a string at line 1 column 1");
}

}  // namespace
}  // namespace tv::native
