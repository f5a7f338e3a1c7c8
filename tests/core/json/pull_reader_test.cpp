/*
 * These tests drive PullReader over JSON text in two ways, through its typed reads and through
 * skip_value, and hold the two to the same verdict on a document. The walk helper asks peek for
 * the kind of the coming value, makes the matching typed call and recurses into arrays and
 * objects. A document counts as accepted only when finish also succeeds after the value, since
 * text may trail it. The later tests fix where a fault is placed, how strings and numbers are
 * converted, and how deep reading may nest. Faults are compared by message key and position, not
 * by wording.
 */
#include "core/json/pull_reader.h"

#include "core/base/message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace tv::json {
namespace pull_reader_test {
namespace {

// Reads any value through the typed calls (not skip_value), the way record
// readers do, so that the suite checks them too.
bool walk(PullReader& r) {
  // No kind means that no value can start here, as with empty input or a stray character. The
  // reader holds the fault, so false is all the caller needs.
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  switch (*k) {
    case Kind::Object: {
      if (!r.begin_object()) return false;
      std::string_view key;
      // A false from next_key means either the closing brace or a fault, so the loop's end alone
      // proves nothing. The r.ok() after it tells the two apart, and the array case below relies
      // on the same pattern.
      while (r.next_key(key)) {
        if (!walk(r)) return false;
      }
      return r.ok();
    }
    case Kind::Array: {
      if (!r.begin_array()) return false;
      while (r.next_element()) {
        if (!walk(r)) return false;
      }
      return r.ok();
    }
    case Kind::String: {
      std::string_view s;
      return r.read_string(s);
    }
    case Kind::Number: {
      Number n;
      return r.read_number(n);
    }
    case Kind::True:
    case Kind::False: {
      bool b;
      return r.read_bool(b);
    }
    case Kind::Null:
      return r.read_null();
  }
  return false;
}

// Binary mode hands over the bytes unchanged, which matters for inputs with bad UTF-8 or bare
// control characters. A file that cannot be opened gives an empty string, not an error.
std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The depth of 127 is the limit the nesting test expects from a reader built without one. Without
// finish, "{} x" would pass, because the walk stops after the closing brace.
bool walk_document(std::string_view text, std::size_t depth = 127) {
  PullReader r(text, depth);
  return walk(r) && r.finish();
}

// No depth is passed, as skipping is not bound by the nesting limit.
bool skip_document(std::string_view text) {
  PullReader r(text);
  return r.skip_value() && r.finish();
}

TEST(PullReader, FollowsTheJsonTestSuite) {
  const std::filesystem::path dir = std::filesystem::path(TV_FIXTURES) / "jsontestsuite";
  ASSERT_TRUE(std::filesystem::is_directory(dir));
  int accepted = 0, rejected = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(name);
    std::string text = read_bytes(entry.path());
    // Implementation-defined cases only need to end without a crash. The
    // walk above recurses once per level: a thousand levels keep it within
    // the stack under the sanitizers too, and are more than any case needs
    // (the deepest accepted one has 500).
    bool walked = walk_document(text, 1000);
    bool skipped = skip_document(text);
    // This holds for the implementation-defined files too: either verdict will do, but both ways
    // of reading must reach it.
    EXPECT_EQ(walked, skipped);
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    if (name.rfind("y_", 0) == 0) {
      EXPECT_TRUE(walked);
      EXPECT_TRUE(skipped);
      ++accepted;
    } else if (name.rfind("n_", 0) == 0) {
      EXPECT_FALSE(walked);
      EXPECT_FALSE(skipped);
      ++rejected;
    }
  }
  // The floors keep the test from passing on an empty or partly filled directory, where the loop
  // would check little or nothing.
  EXPECT_GT(accepted, 90);
  EXPECT_GT(rejected, 180);
}

TEST(PullReader, PlacesSyntaxFaults) {
  struct Case {
    const char* text;
    const char* key;  // the fault's message
    std::size_t line, column;
  };
  // Lines and columns count from 1, and a fault sits at the first character that cannot continue
  // the text. In {"a":1,} the closing brace is the eighth character, hence column 8. In [01] the 0
  // is already a whole number, so the fault is the 1 at column 3, where a comma or bracket was
  // due. Faulty escapes are placed at their backslash.
  const Case cases[] = {
      {"", "json_end_expected_value", 1, 1},
      {"\xEF\xBB\xBF{}", "json_value_expected", 1, 1},  // a byte-order mark is not skipped
      {"{} x", "json_trailing", 1, 4},
      {"{}\n\n  x", "json_trailing", 3, 3},
      {"[1,]", "json_value_expected", 1, 4},
      {"{\"a\":1,}", "json_key_expected", 1, 8},
      {"[1 2]", "json_comma_or_bracket", 1, 4},
      {"{\"a\" 1}", "json_colon_expected", 1, 6},
      {"[01]", "json_comma_or_bracket", 1, 3},
      {"[1.]", "json_digit_after_point", 1, 4},
      {"[1e]", "json_digit_in_exponent", 1, 4},
      {"[-]", "json_digit_expected", 1, 3},
      {"[tru]", "json_value_expected", 1, 2},
      {"[\"a\tb\"]", "json_control_character", 1, 4},
      {"[\"a\\x\"]", "json_bad_escape", 1, 4},
      {"[\"\\uD800\"]", "json_lone_surrogate", 1, 3},
      {"[\"\\uDC00\\uD800\"]", "json_lone_surrogate", 1, 3},
      {"[\"\\uD800\\u0041\"]", "json_lone_surrogate", 1, 3},
      {"[\"\\u12G4\"]", "json_bad_unicode_escape", 1, 3},
      {"[\"a\xC3(\"]", "json_bad_utf8", 1, 4},
      {"[\"\xED\xA0\x80\"]", "json_bad_utf8", 1, 3},  // an encoded surrogate
      {"[\"\xC0\xAF\"]", "json_bad_utf8", 1, 3},      // an overlong form
      {"[\"abc", "json_end_in_string", 1, 6},
      {"[1,\n  2,\n  {", "json_end_in_object", 3, 4},
      {"'a'", "json_value_expected", 1, 1},
      {"[1] // c", "json_trailing", 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PullReader r(c.text);
    bool ok = walk(r) && r.finish();
    ASSERT_FALSE(ok);
    EXPECT_EQ(message_outline(r.fault_message()), c.key);
    EXPECT_EQ(r.fault_position().line, c.line);
    EXPECT_EQ(r.fault_position().column, c.column);
    EXPECT_EQ(message_outline(r.fault_text()), std::string("json_at(") + c.key + ", " +
                                                   std::to_string(c.line) + ", " +
                                                   std::to_string(c.column) + ")");
    // skip_value reports the same first fault.
    PullReader s(c.text);
    EXPECT_FALSE(s.skip_value() && s.finish());
    // Equal offsets show more than two failures: both readers stopped at the same byte.
    EXPECT_EQ(s.fault_offset(), r.fault_offset());
  }
}

TEST(PullReader, UnescapesStrings) {
  struct Case {
    const char* text;
    std::string value;
  };
  // Raw literals leave the backslashes for the reader to unescape. The pair D834 DD1E joins to
  // 10000 + (34 << 10) + 11E = 1D11E in hex, four bytes in UTF-8. The null character needs the
  // counted constructor, since a plain literal would convert to an empty string.
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
      {R"("\uD834\uDD1E")", "\xF0\x9D\x84\x9E"},  // a surrogate pair
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {R"("\u0000")", std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PullReader r(c.text);
    std::string s;
    ASSERT_TRUE(r.read_string(s)) << r.fault_text();
    EXPECT_EQ(s, c.value);
    EXPECT_TRUE(r.finish());
  }
}

TEST(PullReader, ConvertsNumbers) {
  auto number = [](std::string_view text) {
    PullReader r(text);
    Number n;
    // EXPECT, not ASSERT: a failed ASSERT returns without a value, which a lambda returning a
    // Number cannot do.
    EXPECT_TRUE(r.read_number(n)) << text;
    return n;
  };
  EXPECT_EQ(to_unsigned(number("65535"), 65535), 65535u);
  EXPECT_EQ(to_unsigned(number("0"), 65535), 0u);
  // A minus sign alone does not rule a number out here; negative zero is still 0.
  EXPECT_EQ(to_unsigned(number("-0"), 65535), 0u);
  EXPECT_FALSE(to_unsigned(number("65536"), 65535));
  EXPECT_FALSE(to_unsigned(number("-1"), 65535));
  // An integer must be written as one. 1000.0 and 1e3 are whole and within range, yet the point or
  // exponent refuses them.
  EXPECT_FALSE(to_unsigned(number("1000.0"), 65535));
  EXPECT_FALSE(to_unsigned(number("1e3"), 65535));
  EXPECT_EQ(to_unsigned(number("18446744073709551615"), UINT64_MAX), UINT64_MAX);
  EXPECT_FALSE(to_unsigned(number("18446744073709551616"), UINT64_MAX));
  EXPECT_EQ(to_signed(number("-9223372036854775808"), INT64_MIN, INT64_MAX), INT64_MIN);
  EXPECT_FALSE(to_signed(number("9223372036854775808"), INT64_MIN, INT64_MAX));
  EXPECT_EQ(to_signed(number("-5"), -10, 10), -5);

  EXPECT_EQ(to_f64(number("100")), 100.0);
  EXPECT_EQ(to_f64(number("-12.5e1")), -125.0);
  EXPECT_EQ(to_f64(number("1E+2")), 100.0);
  EXPECT_EQ(to_f64(number("0.1")), 0.1);
  EXPECT_EQ(to_f64(number("123456789012345678901234567890")), 1.2345678901234568e29);
  EXPECT_EQ(to_f64(number("1.7976931348623157e308")), std::numeric_limits<double>::max());
  EXPECT_FALSE(to_f64(number("1.8e308")));
  EXPECT_FALSE(to_f64(number("-1e400")));
  // The range is judged on the value, not on the exponent alone: this is 1e395, still too large.
  EXPECT_FALSE(to_f64(number("0.00001e400")));
  // Underflow is not beyond range: zero with its sign, or a subnormal.
  std::optional<double> tiny = to_f64(number("1e-400"));
  ASSERT_TRUE(tiny);
  EXPECT_EQ(*tiny, 0.0);
  std::optional<double> neg_tiny = to_f64(number("-1e-400"));
  ASSERT_TRUE(neg_tiny);
  // Negative zero compares equal to zero, so only the sign bit can show that the sign was kept.
  EXPECT_TRUE(std::signbit(*neg_tiny));
  EXPECT_EQ(to_f64(number("4.9e-324")), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(to_f64(number("123000e-400000")), 0.0);
  std::optional<double> minus_zero = to_f64(number("-0"));
  ASSERT_TRUE(minus_zero);
  EXPECT_TRUE(std::signbit(*minus_zero));

  // f32 rounds once from the text: not through a double.
  EXPECT_EQ(to_f32(number("0.1")), 0.1f);
  EXPECT_EQ(to_f32(number("700")), 700.0f);
  // 1.00000005960464477539... lies just above the midpoint of two floats;
  // rounding through a double first would land on the midpoint and round
  // to even (1.0f).
  EXPECT_EQ(to_f32(number("1.000000059604644775390625001")), 1.00000012f);
  EXPECT_FALSE(to_f32(number("3.5e38")));
  EXPECT_EQ(to_f32(number("1e-50")), 0.0f);
}

TEST(PullReader, ReadsDoublesLikeTheirText) {
  // read_f64 takes a shortcut for short integers; it must agree with to_f64.
  const char* texts[] = {"0", "-0", "7", "-7", "1234", "123456789012345", "1234567890123456",
                         "12345678901234567890", "1.5", "-12.25", "12e2", "12E-2", "9007199254740993",
                         "0.1", "1e-400", "100"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    std::string doc = std::string("[") + t + ", " + t + "]";
    PullReader r(doc);
    ASSERT_TRUE(r.begin_array());
    ASSERT_TRUE(r.next_element());
    // None of the texts is -1, so a read that left its output untouched would be caught below.
    double fast = -1;
    ASSERT_TRUE(r.read_f64(fast));
    EXPECT_EQ(r.token_offset(), 1u);
    ASSERT_TRUE(r.next_element());
    Number n;
    ASSERT_TRUE(r.read_number(n));
    EXPECT_EQ(n.text, t);
    std::optional<double> slow = to_f64(n);
    ASSERT_TRUE(slow);
    // 9007199254740993 is 2^53 + 1, which no double holds; both paths must round it alike.
    EXPECT_EQ(fast, *slow);
    // The equality above cannot tell "-0" from "0", and a shortcut through an integer would lose
    // that sign.
    EXPECT_EQ(std::signbit(fast), std::signbit(*slow));
    EXPECT_FALSE(r.next_element());
    EXPECT_TRUE(r.finish());
  }
  // A shortcut never hides a malformed number.
  for (const char* bad : {"[12x]", "[1.]", "[-]", "[01]", "[1e]"}) {
    SCOPED_TRACE(bad);
    PullReader r(bad);
    double v;
    ASSERT_TRUE(r.begin_array());
    ASSERT_TRUE(r.next_element());
    // The fault may surface after the number: in [01] the read yields 0 and next_element meets the
    // 1. It returns false there just as at a proper end, so it is finish that must report the
    // failure.
    bool ok = r.read_f64(v) && !r.next_element() && r.finish();
    EXPECT_FALSE(ok);
  }
}

TEST(PullReader, ReportsCallerFaultsAtTheToken) {
  // Wrong type: at the value.
  {
    PullReader r("{\n  \"upm\": \"x\"\n}");
    std::string_view key;
    ASSERT_TRUE(r.begin_object());
    ASSERT_TRUE(r.next_key(key));
    std::uint64_t v;
    EXPECT_FALSE(r.read_uint(65535, v));
    EXPECT_EQ(message_outline(r.fault_text()),
              "json_at(json_invalid_type(json_kind_string, json_kind_number), 2, 10)");
  }
  // Range: at the number.
  {
    PullReader r("[65536]");
    ASSERT_TRUE(r.begin_array());
    ASSERT_TRUE(r.next_element());
    std::uint64_t v;
    EXPECT_FALSE(r.read_uint(65535, v));
    EXPECT_EQ(message_outline(r.fault_text()), "json_at(json_integer_range(65536, 0, 65535), 1, 2)");
  }
  // A repeated key: at the key; a missing member: at the closing brace.
  {
    PullReader r("{\"a\": 1,\n \"a\": 2}");
    std::string_view key;
    double v;
    ASSERT_TRUE(r.begin_object());
    ASSERT_TRUE(r.next_key(key));
    ASSERT_TRUE(r.read_f64(v));
    ASSERT_TRUE(r.next_key(key));
    r.fail(message(MessageKey::json_duplicate_field, {"a"}));
    EXPECT_EQ(message_outline(r.fault_text()), "json_at(json_duplicate_field(a), 2, 2)");
    // The first fault stays.
    r.fail("later");
    EXPECT_EQ(message_outline(r.fault_message()), "json_duplicate_field(a)");
    EXPECT_FALSE(r.next_key(key));
  }
  {
    PullReader r("{\"a\": 1 }");
    std::string_view key;
    double v;
    ASSERT_TRUE(r.begin_object());
    ASSERT_TRUE(r.next_key(key));
    ASSERT_TRUE(r.read_f64(v));
    EXPECT_FALSE(r.next_key(key));
    // Reaching the closing brace is a normal end. The brace is then the latest token, at offset 8
    // counted from 0, which is where the missing field is reported.
    EXPECT_TRUE(r.ok());
    r.fail("missing field `b`");
    EXPECT_EQ(r.fault_offset(), 8u);
  }
}

TEST(PullReader, LimitsNestingOfReadValuesOnly) {
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(walk_document(nested(127)));
  const std::string too_deep = nested(128);
  PullReader r(too_deep);
  EXPECT_FALSE(walk(r));
  EXPECT_EQ(message_outline(r.fault_message()), "json_too_deep(127)");
  // The fault is at the 128th opening bracket, the first one past the limit.
  EXPECT_EQ(r.fault_position().column, 128u);
  // A skipped value has no limit, and skipping it does not recurse.
  std::string deep = "{\"skip\": " + nested(1000000) + ", \"b\": true}";
  PullReader s(deep);
  std::string_view key;
  ASSERT_TRUE(s.begin_object());
  ASSERT_TRUE(s.next_key(key));
  // This reader has the default limit, so a million levels pass only because skipping does not
  // count them.
  EXPECT_TRUE(s.skip_value()) << s.fault_text();
  ASSERT_TRUE(s.next_key(key));
  EXPECT_EQ(key, "b");
  bool b = false;
  EXPECT_TRUE(s.read_bool(b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(s.next_key(key));
  EXPECT_TRUE(s.finish());
  // An unclosed deep value fails cleanly.
  const std::string unclosed(1000000, '[');
  PullReader u(unclosed);
  EXPECT_FALSE(u.skip_value());
}

TEST(PullReader, KeysKeepTheirUnescapedText) {
  PullReader r(R"({"a\u0062": [true, null, {"x": {}}], "c": "d"})");
  std::string_view key;
  ASSERT_TRUE(r.begin_object());
  ASSERT_TRUE(r.next_key(key));
  // Hex 62 is the letter b, so the escaped key arrives as "ab" and callers can compare names
  // without unescaping.
  EXPECT_EQ(key, "ab");
  // One call passes over the whole array, including the object nested in it, and leaves the reader
  // ready for the next key.
  ASSERT_TRUE(r.skip_value());
  ASSERT_TRUE(r.next_key(key));
  EXPECT_EQ(key, "c");
  std::string v;
  ASSERT_TRUE(r.read_string(v));
  EXPECT_EQ(v, "d");
  EXPECT_FALSE(r.next_key(key));
  EXPECT_TRUE(r.ok());
  // The depth is back to 0 once next_key has met the outer closing brace, so neither the skipped
  // array nor the object is still counted as open.
  EXPECT_EQ(r.depth(), 0u);
  EXPECT_TRUE(r.finish());
}

}  // namespace
}  // namespace pull_reader_test
}  // namespace tv::json
