/*
 * Checks how a review is turned into JSON text and read back, and how seconds since the epoch
 * become UTC text. Reviews built here go through review_to_json and are compared with fixture
 * files or handed to parse_review_text, which also gets hand-written texts that it must accept or
 * refuse. Refusals are compared through message_outline, whose text holds the fault and its place.
 * The tests share no state, so their order does not matter.
 */
#include "control/review/review.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "core/base/message.h"
#include "helpers.h"

namespace tv {
namespace review_test {
namespace {

using testing::fixture;

// The date comes from the caller, not the clock, so the written text can be compared byte for byte
// with a fixture. `list` and `pos` stay unset.
Pass empty_pass(std::string created) {
  Pass p;
  p.created = std::move(created);
  return p;
}

// Between them the two passes have an unset and a set `list`, an empty and a filled `before`, and
// text beyond ASCII, so one fixture pins how each is written.
Review marked_review() {
  Review r;
  r.family = "Ünïcode Grötesk";
  r.paths = {"/fonts/Grotesk-Bold.ttf", "/fonts/Grotesk-Light.ttf"};
  Pass first = empty_pass("2024-03-05T09:07:02Z");
  // Inserted out of order: the file lists them in byte order A, a, b.
  first.st["b"] = Entry{"fix", "fût trop épais", {Mark{120.0, -4.5, "Bold", "ici"}, Mark{0.1, 700.0, "", ""}}};
  first.st["A"] = Entry{"ok", "", {}};
  // JSON must escape the quotes and the line break in this note: written raw, they would end the
  // string early or make the text invalid.
  first.st["a"] = Entry{"fix", "panse \"trop\" ronde\nvoir b", {}};
  first.pos = "b";
  Pass second = empty_pass("2024-03-06T10:00:00Z");
  second.list = std::vector<std::string>{"a", "b"};
  second.before = {"/work/versions/Grotesk-Bold.ttf"};
  r.passes = {first, second};
  // An index into `passes`, counted from 0: here the second and last one.
  r.current = 1;
  r.hidden = {"Light"};
  return r;
}

TEST(ReviewJson, EmptyPassLayout) {
  Review r;
  r.family = "Noto Sans";
  r.paths = {"/fonts/NotoSans.glyphs"};
  r.passes = {empty_pass("2024-03-05T09:07:02Z")};
  EXPECT_EQ(review_to_json(r), fixture("empty_pass.json"));
}

// A mistake shared by writer and reader would cancel out in the round trip, so the text is first
// compared with fixed bytes.
TEST(ReviewJson, PassWithMarksLayoutAndRoundTrip) {
  const Review r = marked_review();
  const std::string text = review_to_json(r);
  EXPECT_EQ(text, fixture("pass_with_marks.json"));
  Result<Review> back = parse_review_text(text);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value(), r);
}

// JSON has no notation for NaN or infinity, so the writer has to put finite numbers in their place
// or the text could not be read again. NaN comes back as 0, an infinity as the largest double with
// the same sign, and the finite 3.0 unchanged.
TEST(ReviewJson, NonFiniteMarkCoordinatesStillReadBack) {
  Review r;
  r.passes = {empty_pass("")};
  const double inf = std::numeric_limits<double>::infinity();
  r.passes[0].st["a"] =
      Entry{"fix", "", {Mark{std::nan(""), inf, "", ""}, Mark{-inf, 3.0, "", ""}}};
  Result<Review> back = parse_review_text(review_to_json(r));
  ASSERT_TRUE(back.ok()) << back.message();
  const std::vector<Mark>& m = back->passes[0].st.at("a").m;
  // Ends the test on a wrong count, because m[0] and m[1] below would otherwise be read out of
  // range.
  ASSERT_EQ(m.size(), 2u);
  const double max = std::numeric_limits<double>::max();
  EXPECT_EQ(m[0].x, 0.0);
  EXPECT_EQ(m[0].y, max);
  EXPECT_EQ(m[1].x, -max);
  EXPECT_EQ(m[1].y, 3.0);
}

// A review text with one pass whose `st` holds `entries`.
std::string with_entries(const std::string& entries) {
  // The argument is pasted in as raw JSON members, without escaping, so a case can repeat a member
  // or give it a wrong type.
  return "{\"passes\": [{\"st\": {" + entries + "}}]}";
}

TEST(ReviewJson, StrictReading) {
  struct Case {
    std::string text;
    bool accepted;
    const char* fault;  // part of the message's outline when rejected
  };
  // In array form a record may leave out trailing elements but not required ones: an entry with
  // two of its three is read, one with none or four is refused. `current` must be written as a
  // plain non-negative integer, so 1.0 and 1e0 fail although their value is whole, and
  // 18446744073709551616 is 2^64, one more than 64 unsigned bits hold. Null is accepted for `list`
  // and `pos`, but not for `before`, `family` or `s`.
  const Case cases[] = {
      {with_entries("\"a\": [\"fix\", \"note\"]"), true, ""},
      {with_entries("\"a\": [\"fix\", \"note\", [], 1]"), false, "json_invalid_length(4, json_record_elements(struct Entry, 3))"},
      {with_entries("\"a\": []"), false, "json_invalid_length(0, json_record_elements(struct Entry, 3))"},
      {with_entries("\"a\": {\"n\": \"x\"}"), false, "json_missing_field(s)"},
      {with_entries("\"a\": {\"s\": \"ok\", \"s\": \"fix\"}"), false, "json_duplicate_field(s)"},
      {with_entries("\"a\": {\"s\": \"fix\", \"m\": [{\"x\": 1}]}"), false, "json_missing_field(y)"},
      {with_entries("\"a\": {\"s\": \"fix\", \"m\": [[1]]}"), false,
       "json_invalid_length(1, json_record_elements(struct Mark, 4))"},
      {with_entries("\"a\": {\"s\": \"fix\", \"m\": [[1, 2, \"Bold\", \"n\", 5]]}"), false, "struct Mark"},
      {with_entries("\"a\": {\"s\": \"fix\", \"m\": [{\"x\": 1, \"y\": \"2\"}]}"), false, "json_invalid_type("},
      {with_entries("\"a\": {\"s\": null}"), false, "json_invalid_type("},
      {with_entries("\"a\": \"ok\""), false, "struct Entry"},
      {"{\"current\": 1.0, \"passes\": [{}, {}]}", false, ""},
      {"{\"current\": 1e0, \"passes\": [{}, {}]}", false, ""},
      {"{\"current\": -1}", false, ""},
      {"{\"current\": 18446744073709551616}", false, ""},
      {"{\"current\": 1, \"passes\": [{}, {}]}", true, ""},
      {"{\"family\": \"A\", \"family\": \"B\"}", false, "json_duplicate_field(family)"},
      {"{\"family\": null}", false, "json_invalid_type("},
      {"{\"paths\": \"/a\"}", false, "json_invalid_type("},
      {"{\"passes\": [{\"list\": null, \"pos\": null}]}", true, ""},
      {"{\"passes\": [{\"before\": null}]}", false, "json_invalid_type("},
      {"{\"passes\": [{\"st\": []}]}", false, "json_invalid_type("},
      {"{\"passes\": [{\"list\": [\"a\"], \"list\": [\"b\"]}]}", false, "json_duplicate_field(list)"},
      {"[\"F\", [], [], 0, [], 1]", false, "json_record_elements(struct Review, 5)"},
      {"\"Review\"", false, "struct Review"},
      {" \n{}\t ", true, ""},
      {"{} {}", false, ""},
      {"{", false, ""},
      {"", false, ""},
      {"\xEF\xBB\xBF{}", false, ", 1, 1)"},  // a byte-order mark is no JSON
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Review> r = parse_review_text(c.text);
    EXPECT_EQ(r.ok(), c.accepted);
    if (!r.ok()) {
      const std::string outline = message_outline(r.message());
      // An empty `fault` is found in every string, so those cases check only the refusal and the
      // prefix below.
      EXPECT_NE(outline.find(c.fault), std::string::npos) << outline;
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test.
      EXPECT_EQ(outline.rfind("json_at(", 0), 0u) << outline;  // with its line and column
    }
  }
}

TEST(ReviewJson, FaultIsPlacedAtItsLine) {
  const std::string text = "{\n  \"passes\": [\n    {\"st\": {\"a\": {\"m\": []}}}\n  ]\n}";
  Result<Review> r = parse_review_text(text);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(message_outline(r.message()), "json_at(json_missing_field(s), 3, 26)");
}

TEST(ReviewJson, ReadingForms) {
  // Array forms, defaults, skipped members of any type at any level, the
  // later of two entries with one name, and statuses the system never writes.
  const std::string text = R"([
    "Family", ["/p"],
    [
      {"created": "2024-01-01T00:00:00Z", "extra": {"deep": [1, {"x": null}]}},
      [["a", "b"], {"b": ["ok"], "a": {"s": "fix", "m": [[1, 2], {"y": 3, "x": -7, "zz": true}]},
                    "b": {"s": "maybe", "n": "?"}},
       "a", ["/old"], "2024-02-02T00:00:00Z"]
    ],
    1
  ])";
  Result<Review> r = parse_review_text(text);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->family, "Family");
  EXPECT_EQ(r->paths, std::vector<std::string>{"/p"});
  EXPECT_EQ(r->current, 1u);
  // The outer array stops after `current`, so `hidden` keeps its empty default.
  EXPECT_TRUE(r->hidden.empty());
  ASSERT_EQ(r->passes.size(), 2u);

  const Pass& first = r->passes[0];
  EXPECT_FALSE(first.list.has_value());
  EXPECT_TRUE(first.st.empty());
  EXPECT_FALSE(first.pos.has_value());
  EXPECT_TRUE(first.before.empty());
  EXPECT_EQ(first.created, "2024-01-01T00:00:00Z");

  const Pass& second = r->passes[1];
  EXPECT_EQ(second.list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(second.pos, "a");
  EXPECT_EQ(second.before, std::vector<std::string>{"/old"});
  // A name repeated in `st` is no fault, unlike a member repeated inside one entry: the later "b"
  // replaces the earlier one whole, so nothing of its "ok" remains.
  EXPECT_EQ(second.st.at("b"), (Entry{"maybe", "?", {}}));
  const Entry& a = second.st.at("a");
  ASSERT_EQ(a.m.size(), 2u);
  EXPECT_EQ(a.m[0], (Mark{1.0, 2.0, "", ""}));
  // Written as an object with `y` before `x` and an unknown `zz`: members go by name, not by
  // order.
  EXPECT_EQ(a.m[1], (Mark{-7.0, 3.0, "", ""}));
}

TEST(Timestamp, Formats) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // Times before 1970 are held at the epoch, so -1 gives the same text as 0. 86399 is the last
  // second of a day. 2000 is a leap year because 400 divides it, and 86400 seconds after its 29
  // February comes 1 March. Past 9999 the year grows to five digits instead of being cut.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1970-01-01T00:00:00Z"},
      {86399, "1970-01-01T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {951868800, "2000-03-01T00:00:00Z"},
      {1709629622, "2024-03-05T09:07:02Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_utc_timestamp(c.seconds), c.text);
  }
  // The clock's value cannot be foreseen, so only the shape is checked. The pattern must match the
  // whole text and accepts the years 2000 to 2099.
  EXPECT_TRUE(std::regex_match(now_utc_timestamp(),
                               std::regex(R"(20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

}  // namespace
}  // namespace review_test
}  // namespace tv
