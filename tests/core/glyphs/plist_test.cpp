/*
 * Checks parse_plist from three sides: the tree of nodes it builds, the text and numbers those
 * nodes give, and the faults it reports for broken input. The tests of valid input mostly go
 * through parse_ok and then walk from the document's root by key or index. The tests of bad input
 * call parse_plist directly and compare the outline of the message, with its line and column.
 * Nodes look into the document they came from, so each test keeps the document alive while it
 * reads them.
 */
#include "core/glyphs/plist.h"
#include "core/base/message.h"

#include <gtest/gtest.h>

#include <string>

namespace tv {

using glyphs::PlistNode;
using glyphs::PlistDocument;
using glyphs::parse_plist;
namespace plist_test {
namespace {

// Moves the document out of the result. On a failed parse it records the parser's message and
// returns an empty document, so the calling test goes on.
PlistDocument parse_ok(const std::string& text) {
  Result<PlistDocument> r = parse_plist(text);
  EXPECT_TRUE(r.ok()) << r.message();
  return r.ok() ? std::move(r).value() : PlistDocument{};
}

TEST(Plist, ReadsNestedValuesInFileOrder) {
  PlistDocument doc = parse_ok(
      "{\n"
      ".formatVersion = 3;\n"
      "nodes = ((10,66,l),(92,-21.5,o));\n"
      "\"quoted key\" = { b = 2; a = 1; };\n"
      "empty = ();\n"
      "none = {};\n"
      "data = <74 68 65>;\n"
      "}\n");
  PlistNode root = doc.root();
  ASSERT_TRUE(root.is_dict());
  ASSERT_EQ(root.size(), 6u);
  EXPECT_EQ(root.key(0), ".formatVersion");
  EXPECT_EQ(root.get(".formatVersion").number(), 3.0);
  PlistNode nodes = root.get("nodes");
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes.item(1).item(1).number(), -21.5);
  EXPECT_EQ(nodes.item(1).item(2).text(), "o");
  PlistNode inner = root.get("quoted key");
  ASSERT_EQ(inner.size(), 2u);
  // b stands before a, as in the text: entries are not sorted by key.
  EXPECT_EQ(inner.key(0), "b");
  EXPECT_EQ(inner.key(1), "a");
  EXPECT_EQ(inner.value(1).number(), 1.0);
  EXPECT_TRUE(root.get("empty").is_array());
  EXPECT_EQ(root.get("empty").size(), 0u);
  EXPECT_TRUE(root.get("none").is_dict());
  // Data keeps its hexadecimal text as written; it is not turned into bytes.
  EXPECT_EQ(root.get("data").text(), "74 68 65");
  // Absent nodes answer with empty results all the way down.
  EXPECT_FALSE(root.get("missing").item(3).get("x"));
  // A missing node has no number, so the fallback is returned.
  EXPECT_EQ(root.get("missing").number_or(7), 7.0);
}

TEST(Plist, ResolvesEscapesOfBothGenerations) {
  struct Case {
    const char* source;
    std::string text;
  };
  // Octal 011 is 9, a tab, and 012 is 10, a line feed. The pair D83D DE00 joins into one code
  // point, 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes of UTF-8. Half a pair
  // becomes U+FFFD, and the text after it is kept.
  const Case cases[] = {
      {R"("Hallo\011Welt\012")", "Hallo\tWelt\n"},      // octal, as Glyphs 2 writes
      {"\"two\nlines\"", "two\nlines"},                   // raw line feed, as Glyphs 3 writes
      {R"("a \"b\" \\ c")", "a \"b\" \\ c"},
      {R"("\U00e4\u20AC")", "\xC3\xA4\xE2\x82\xAC"},    // ä €
      {R"("\UD83D\UDE00")", "\xF0\x9F\x98\x80"},        // a surrogate pair
      {R"("\UD83D x")", "\xEF\xBF\xBD x"},               // a lone surrogate
      {R"("\n\t")", "\n\t"},
      {"'single'", "single"},
      {"\"\"", ""},
      {"\xEF\xBB\xBF\"after a byte-order mark\"", "after a byte-order mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    PlistDocument doc = parse_ok(c.source);
    // A single string is a whole document; the root need not be a dictionary.
    EXPECT_TRUE(doc.root().is_string());
    EXPECT_EQ(doc.root().text(), c.text);
  }
}

// Quotes make no difference, and a leading zero does not mean octal: 0041 is 41. Text that is a
// number only at its start, such as 12px, is none, nor are the words inf and nan, which strtod
// would accept.
TEST(Plist, ReadsOnlyWholeDecimalTextsAsNumbers) {
  struct Case {
    const char* source;
    std::optional<double> number;
  };
  const Case cases[] = {
      {"12", 12.0},       {"-200", -200.0},   {"0.5", 0.5},          {".5", 0.5},
      {"+5", 5.0},        {"1e3", 1000.0},    {"\"600\"", 600.0},    {"0041", 41.0},
      {"12px", {}},       {"inf", {}},        {"nan", {}},           {"A.ss01", {}},
      {"-", {}},          {"\"\"", {}},       {"(1)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    PlistDocument doc = parse_ok(c.source);
    EXPECT_EQ(doc.root().number(), c.number);
  }
}

// Lines and columns count from 1 and point at the offending character: in "a = (1, 2;" the
// semicolon is the tenth. An open string is reported at its opening quote, and a text that ends
// too early one column past its last character, so 9 for the eight of "{ a = 1;".
TEST(Plist, NamesTheLineAndColumnOfAFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"{\na = 1;\nb = 2\n}", "plist_fault(plist_unexpected('}', plist_semicolon_after_value), 4, 1)"},
      {"{\na = (1, 2;\n}", "plist_fault(plist_unexpected(';', plist_comma_or_paren), 2, 10)"},
      {"{\na = \"open;\n}\n", "plist_fault(plist_open_string, 2, 5)"},
      {"{\n  a b = 1;\n}", "plist_fault(plist_unexpected('b', plist_equals_after_key), 2, 5)"},
      {"{ a = 1; }\n{", "plist_fault(plist_text_after_end, 2, 1)"},
      {"{ a = 1;", "plist_fault(plist_end_expected('}'), 1, 9)"},
      {"{ a = <12 zz>; }", "plist_fault(plist_bad_data_byte, 1, 11)"},
      {"{ (a) = 1; }", "plist_fault(plist_unexpected('(', plist_key_or_brace), 1, 3)"},
      {"{ a = ; }", "plist_fault(plist_unexpected(';', plist_a_value), 1, 7)"},
      {"", "plist_fault(plist_end_expected(plist_a_value), 1, 1)"},
      {"{ a = \x01; }", "plist_fault(plist_unexpected(plist_byte(0x01), plist_a_value), 1, 7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<PlistDocument> r = parse_plist(c.text);
    ASSERT_FALSE(r.ok());
    // The outline shows message keys and their arguments, so the table does not depend on the
    // wording.
    EXPECT_EQ(message_outline(r.message()), c.message);
  }
}

TEST(Plist, RefusesHostileNestingWithoutCrashing) {
  // The fault must come at column 257, the first bracket past the limit of 256, and not after all
  // 100000 have been opened.
  std::string deep(100000, '(');
  Result<PlistDocument> r = parse_plist(deep);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(message_outline(r.message()), "plist_fault(plist_too_deep(256), 1, 257)");
  // Real sources nest far less; 200 levels still read.
  std::string fine = std::string(200, '(') + std::string(200, ')');
  EXPECT_TRUE(parse_plist(fine).ok());
}

TEST(Plist, NodesSurviveMovingTheDocument) {
  // Short texts live inside the string object itself; the document must
  // not let them move away from the views.
  Result<PlistDocument> r = parse_plist("{a = \"x\\ty\"; b = c;}");
  ASSERT_TRUE(r.ok());
  PlistDocument moved = std::move(r).value();
  PlistDocument again = std::move(moved);
  EXPECT_EQ(again.root().get("a").text(), "x\ty");
  EXPECT_EQ(again.root().get("b").text(), "c");
}

}  // namespace
}  // namespace plist_test
}  // namespace tv
