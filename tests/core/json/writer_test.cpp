/*
 * Pins the exact text that the JSON writer produces: two-space layout, number forms, string
 * escapes and the replacement of malformed UTF-8. The layout tests drive a Writer through begin,
 * key, value and end calls and compare the accumulated text, while the others call the formatting
 * and quoting functions directly. Expected strings are compared whole, so a change in white space
 * or number form fails here.
 */
#include "core/json/writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/base/utf8.h"

namespace tv::json {
namespace writer_test {
namespace {

TEST(JsonWriter, PrettyLayoutWithEmptyContainers) {
  Writer w;
  w.begin_object();
  w.key("list");
  w.null();
  w.key("st");
  w.begin_object();
  w.end_object();
  w.key("before");
  w.begin_array();
  w.end_array();
  w.key("nested");
  w.begin_array();
  w.begin_object();
  w.key("s");
  w.string("ok");
  w.end_object();
  // The largest unsigned 64-bit value; a detour through double would round it up to
  // 18446744073709551616.
  w.u64(18446744073709551615ull);
  w.i64(-3);
  w.boolean(false);
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"list\": null,\n"
            "  \"st\": {},\n"
            "  \"before\": [],\n"
            "  \"nested\": [\n"
            "    {\n"
            "      \"s\": \"ok\"\n"
            "    },\n"
            "    18446744073709551615,\n"
            "    -3,\n"
            "    false\n"
            "  ]\n"
            "}");
}

TEST(JsonWriter, TopLevelScalarsAndEmptyRoots) {
  Writer a;
  a.begin_array();
  a.end_array();
  EXPECT_EQ(a.text(), "[]");
  Writer o;
  o.begin_object();
  o.end_object();
  EXPECT_EQ(o.text(), "{}");
  Writer s;
  s.string("x");
  EXPECT_EQ(s.take(), "\"x\"");
}

TEST(JsonWriter, NumbersAreShortestAndKeepPointZero) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {120.0, "120.0"},     {0.1, "0.1"},          {-0.0, "-0.0"},
      {0.0, "0.0"},         {-12.5, "-12.5"},      {1e300, "1e+300"},
      {5e-324, "5e-324"},   {1.0 / 3, "0.3333333333333333"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_f64(c.value), c.text);
  }
  // Whatever the form, the text reads back to the same double.
  for (double v : {123456789.125, 2.5e-8, 1e21, 9007199254740993.0, 1.7976931348623157e308}) {
    // The literal 9007199254740993.0 is 2^53 + 1, which a double cannot hold, so v is already
    // 9007199254740992 and the text has to read back to that.
    std::string t = format_f64(v);
    double back = 0;
    std::from_chars(t.data(), t.data() + t.size(), back);
    EXPECT_EQ(back, v) << t;
  }
  EXPECT_EQ(format_f32(1380.0f), "1380.0");
  EXPECT_EQ(format_f32(880.0f), "880.0");
  EXPECT_EQ(format_f32(0.1f), "0.1");  // shortest for f32, not 0.10000000149011612
}

TEST(JsonWriter, NonFiniteNumbersBecomeNull) {
  Writer w;
  w.begin_array();
  w.f64(std::numeric_limits<double>::quiet_NaN());
  w.f64(-std::numeric_limits<double>::infinity());
  w.f32(std::numeric_limits<float>::infinity());
  w.end_array();
  EXPECT_EQ(w.text(), "[\n  null,\n  null,\n  null\n]");
}

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"é/€/😀", "\"é/€/😀\""},  // UTF-8 and the slash stay as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    std::string out;
    append_quoted(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

TEST(JsonWriter, InvalidUtf8IsReplacedSoTheTextStaysReadable) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  // The literal after \xFF is split because "b" is a hex digit and would be read as part of the
  // escape. E2 82 could still begin a valid character, so the pair gets one replacement; ED A0
  // cannot, so each byte gets its own.
  const Case cases[] = {
      {"a\xFF" "b", "a" + r + "b"},
      {"\xC3", r},                            // truncated at the end
      {"\xE2\x82" "x", r + "x"},              // truncated prefix: one replacement
      {"\xED\xA0\x80", r + r + r},            // a surrogate is three bad bytes
      {"\xF4\x90\x80\x80", r + r + r + r},    // above U+10FFFF
      {"\xC0\xAF", r + r},                    // overlong
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(lossy_utf8(c.in), c.out);
    // Validity has to agree with the repair: input is valid exactly when lossy_utf8 leaves it
    // unchanged, which in this table is just the last row.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
    std::string quoted;
    append_quoted(quoted, c.in);
    EXPECT_EQ(quoted, "\"" + c.out + "\"");
  }
}

}  // namespace
}  // namespace writer_test
}  // namespace tv::json
