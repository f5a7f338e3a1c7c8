#include "core/ufo/plist.h"

#include <gtest/gtest.h>

#include "tests/core/ufo/support.h"
#include "core/base/message.h"

namespace tv {

using ufo::PlistArray;
using ufo::PlistData;
using ufo::PlistDate;
using ufo::PlistDict;
using ufo::PlistValue;
using ufo::parse_plist;
using ufo::read_plist_file;
namespace plist_test {
namespace {

using testing::plist;

TEST(ParsePlist, ReadsEveryKindOfValue) {
  Result<PlistValue> r = parse_plist(plist(R"(<dict>
  <key>s</key><string>  deux  espaces &amp; é</string>
  <key>blank</key><string> </string>
  <key>empty</key><string/>
  <key>cdata</key><string>a<![CDATA[<b>]]>c</string>
  <key>i</key><integer>-42</integer>
  <key>big</key><integer>9007199254740993</integer>
  <key>r</key><real>2048.6</real>
  <key>e</key><real>1e3</real>
  <key>t</key><true/>
  <key>f</key><false/>
  <key>d</key><date>2024-05-01T12:00:00Z</date>
  <key>data</key><data>aGVs
    bG8=</data>
  <key>a</key><array><integer>1</integer><array/><dict/></array>
</dict>)"));
  ASSERT_TRUE(r.ok()) << r.message();
  const PlistDict& d = *r->dict();
  EXPECT_EQ(*d.find("s")->string(), "  deux  espaces & é");
  EXPECT_EQ(*d.find("blank")->string(), " ");
  EXPECT_EQ(*d.find("empty")->string(), "");
  EXPECT_EQ(*d.find("cdata")->string(), "a<b>c");
  EXPECT_EQ(*d.find("i")->integer(), -42);
  EXPECT_EQ(*d.find("big")->integer(), 9007199254740993);  // beyond a double's exact range
  EXPECT_EQ(*d.find("r")->real(), 2048.6);
  EXPECT_EQ(d.find("e")->number(), 1000.0);
  EXPECT_EQ(d.find("i")->number(), -42.0);
  EXPECT_EQ(d.find("s")->number(), std::nullopt);
  EXPECT_TRUE(*d.find("t")->boolean());
  EXPECT_FALSE(*d.find("f")->boolean());
  EXPECT_EQ(std::get<PlistDate>(d.find("d")->v).text, "2024-05-01T12:00:00Z");
  std::vector<std::uint8_t> hello{'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(std::get<PlistData>(d.find("data")->v).bytes, hello);
  const PlistArray& a = *d.find("a")->array();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(a[1].array()->empty());
  EXPECT_TRUE(a[2].dict()->empty());
  EXPECT_EQ(d.find("missing"), nullptr);
}

TEST(ParsePlist, SortsKeysByTheirBytesAndKeepsTheLaterOfTwo) {
  Result<PlistValue> r = parse_plist(plist(
      "<dict><key>b</key><integer>1</integer><key>B</key><integer>2</integer>"
      "<key>a</key><integer>3</integer><key>b</key><integer>4</integer></dict>"));
  ASSERT_TRUE(r.ok()) << r.message();
  const PlistDict& d = *r->dict();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d.entries[0].key, "B");
  EXPECT_EQ(d.entries[1].key, "a");
  EXPECT_EQ(d.entries[2].key, "b");
  EXPECT_EQ(*d.find("b")->integer(), 4);
}

TEST(ParsePlist, NamesTheLineAndColumnOfAFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"<plist>\n<dict>\n  <key>a</key>\n</dict></plist>", "xml_position(3, 3) : xml_plist_key_without_value(a)"},
      {"<plist>\n<dict><string>x</string></dict></plist>", "xml_position(2, 7) : xml_plist_key_expected("},
      {"<plist>\n  <integer>12.5</integer></plist>", "xml_position(2, 3) : xml_plist_bad_integer(12.5)"},
      {"<plist>\n  <integer>99999999999999999999</integer></plist>", "xml_position(2, 3) : xml_plist_bad_integer("},
      {"<plist><real>douze</real></plist>", "xml_position(1, 8) : xml_plist_bad_number("},
      {"<plist><data>a*b=</data></plist>", "xml_position(1, 8) : xml_plist_bad_base64"},
      {"<plist><set/></plist>", "xml_position(1, 8) : xml_plist_unknown_element(set)"},
      {"<plist><dict>\n\n<key>a</dict></plist>", "xml_position(3, 9) : xml_malformed("},
      {"<dict/>", "xml_position(1, 1) : xml_wrong_root(plist, dict)"},
      {"<plist/>", "xml_plist_empty"},
      {"<plist><true/><false/></plist>", "xml_plist_one_value"},
      {"", "xml_malformed(xml_status_no_document_element)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<PlistValue> r = parse_plist(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(message_outline(r.message()).find(c.message), std::string::npos) << r.message();
  }
}

TEST(ParsePlist, RefusesNestingDeepEnoughToExhaustTheStack) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<array>";
  for (int i = 0; i < 100000; ++i) deep += "</array>";
  Result<PlistValue> r = parse_plist("<plist>" + deep + "</plist>");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(message_outline(r.message()).find("xml_plist_too_deep"), std::string::npos);
}

TEST(ReadPlistFile, StartsEveryFailureWithThePath) {
  testing::TempDir dir;
  Result<PlistValue> missing = read_plist_file(dir.path() / "absent.plist");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(message_outline(missing.message()), (dir.path() / "absent.plist").string() + " : system_missing");
  testing::write_file(dir.path() / "bad.plist", "<plist>\n<integer>x</integer></plist>");
  Result<PlistValue> bad = read_plist_file(dir.path() / "bad.plist");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(message_outline(bad.message()),
            (dir.path() / "bad.plist").string() + " : xml_position(2, 1) : xml_plist_bad_integer(x)");
}

}  // namespace
}  // namespace plist_test
}  // namespace tv
