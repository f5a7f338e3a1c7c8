/*
 * Pins the JSON written for an exported review and what comes back when it is read. One sample
 * document is compared with a stored text and later read back, so both directions rest on the same
 * data. On reading, the statuses decide which entries exist, and the item list only adds notes and
 * marks to those marked "fix". The tests between cover the characters and code strings that
 * describe an item.
 */
#include "control/review/export_document.h"

#include <gtest/gtest.h>

#include "helpers.h"
#include "core/base/message.h"

namespace tv {
namespace export_document_test {
namespace {

using testing::fixture;

// The stored joins_export.json must match these values byte for byte, and the read-back test
// expects their notes and marks, so a change here has to be carried to both. One item has marks,
// glyphs and a measure but no note, the other a note alone.
ExportDocument joins_document() {
  ExportDocument d;
  d.police = "Liaison Script";
  d.fichier = "Liaison.glyphs";
  d.application = "Tarvenel Control 1.2.0";
  d.passe = 2;
  d.exporte = "2025-03-14T08:30:00Z";
  d.total = 3;
  d.vus = 3;
  d.valides = 1;
  d.a_corriger = 2;
  d.liaisons = true;
  ExportItem on;
  on.nom = "o_n";
  on.car = "on";
  on.code = "U+006F U+006E";
  on.groupe = "Liaisons : minuscules";
  on.reperes = {Repere{312.0, -18.0, "", ""}, Repere{400.0, 0.0, "Bold", "nœud"}};
  on.glyphes = {"o.fina", "n.init"};
  on.mesure = "écart 12";
  ExportItem ri;
  ri.nom = "r_i";
  ri.car = "ri";
  ri.code = "U+0072 U+0069";
  ri.groupe = "Liaisons : minuscules";
  ri.note = "trop serré";
  d.liste_a_corriger = {on, ri};
  d.statuts = {{"r_i", "fix"}, {"o_n", "fix"}, {"a_n", "ok"}};
  return d;
}

TEST(ExportDocument, JoinsLayout) {
  EXPECT_EQ(serialize_export_document(joins_document()), fixture("joins_export.json"));
}

TEST(ExportDocument, GlyphReviewHasNoJoinsMembers) {
  ExportDocument d;
  d.position = "a";
  ExportItem item;
  item.nom = "a";
  d.liste_a_corriger = {item};
  const std::string text = serialize_export_document(d);
  // The joins members must be left out altogether, not written empty, whereas an empty note or
  // group of the item below still appears as an empty string.
  EXPECT_EQ(text.find("liaisons"), std::string::npos);
  EXPECT_EQ(text.find("reperes"), std::string::npos);
  EXPECT_EQ(text.find("glyphes"), std::string::npos);
  EXPECT_EQ(text.find("mesure"), std::string::npos);
  EXPECT_NE(text.find("\"position\": \"a\",\n  \"liste_a_corriger\": ["), std::string::npos);
  EXPECT_EQ(serialize_export_item(item),
            "{\n  \"nom\": \"a\",\n  \"car\": \"\",\n  \"code\": \"\",\n  \"groupe\": \"\",\n"
            "  \"note\": \"\"\n}");
  // Even a blank document writes its statuses as an object, because the reader refuses a text
  // without one.
  EXPECT_NE(serialize_export_document(ExportDocument{}).find("\"liste_a_corriger\": [],\n"
                                                            "  \"statuts\": {}\n}"),
            std::string::npos);
}

TEST(ItemChars, Table) {
  struct Case {
    std::vector<std::uint32_t> code_points;
    std::optional<char32_t> base_char;
    std::optional<std::pair<char32_t, char32_t>> pair;
    std::optional<std::string> chars;
    std::string code;
  };
  // The base character serves only when there are no code points: an empty list with U'a' gives
  // "a", but 0x110000 beside the same U'a' gives no text at all.
  const Case cases[] = {
      {{0x41, 0x1F600}, std::nullopt, std::nullopt, "A", "U+0041 U+1F600"},
      {{}, U'a', std::nullopt, "a", ""},                     // a.alt
      {{}, std::nullopt, std::nullopt, std::nullopt, ""},    // unencoded, nothing stands for it
      {{0x6F, 0x6E}, std::nullopt, std::pair{U'o', U'n'}, "on", "U+006F U+006E"},
      {{0x644, 0x627}, std::nullopt, std::pair{U'ل', U'ا'}, "لا", "U+0644 U+0627"},
      {{0xD800}, std::nullopt, std::nullopt, std::nullopt, "U+D800"},
      {{0x110000}, U'a', std::nullopt, std::nullopt, "U+110000"},
      {{0x10FFFF}, std::nullopt, std::nullopt, "\xF4\x8F\xBF\xBF", "U+10FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(item_chars(c.code_points, c.base_char, c.pair), c.chars);
    // The code string is built even from values that have no text: 0xD800, a surrogate, still
    // gives U+D800. Short values are padded to four digits, so 0x41 becomes U+0041, and longer
    // ones keep their five or six.
    EXPECT_EQ(join_strings(c.code_points), c.code);
  }
}

// A struct local to the test can be accepted only if the function is generic over its argument, so
// callers depend on these three field names.
TEST(ItemChars, TakesAnyRowWithTheFields) {
  struct Row {
    std::vector<std::uint32_t> code_points;
    std::optional<char32_t> base_char;
    std::optional<std::pair<char32_t, char32_t>> pair;
  };
  EXPECT_EQ(item_chars(Row{{}, U'é', std::nullopt}), "é");
  EXPECT_EQ(item_chars(Row{{0x72, 0x69}, std::nullopt, std::pair{U'r', U'i'}}), "ri");
}

TEST(ReadExportedReview, WrittenDocumentReadsBack) {
  ExportDocument d = joins_document();
  // A status other than "ok" or "fix" is written out but dropped on reading, so "z" is missing
  // from the expected map. "a_n" is in no list row and still comes back, with an empty note and no
  // marks.
  d.statuts["z"] = "maybe";
  Result<std::map<std::string, Entry>> r = read_exported_review(serialize_export_document(d));
  ASSERT_TRUE(r.ok()) << r.message();
  const std::map<std::string, Entry> expected = {
      {"a_n", Entry{"ok", "", {}}},
      {"o_n", Entry{"fix", "", {Mark{312.0, -18.0, "", ""}, Mark{400.0, 0.0, "Bold", "nœud"}}}},
      {"r_i", Entry{"fix", "trop serré", {}}},
  };
  EXPECT_EQ(r.value(), expected);
}

TEST(ReadExportedReview, LenientAboutEverythingButStatuses) {
  const std::string text = R"({
    "passe": "not a number",
    "liste_a_corriger": [
      "junk", 3, null, {"note": "no name"}, {"nom": 7, "note": "number name"},
      {"nom": "a", "note": "first", "reperes": [{"x": 1, "y": 2, "style": "Bold"}]},
      {"nom": "a", "note": "second", "reperes": "none"},
      {"nom": "b", "note": "kept", "reperes": [{"x": 10, "y": 20}, "30"]},
      {"nom": "c", "note": 5, "reperes": [{"x": 4}, [5, 6.5, "S", "n"]]},
      {"nom": "d", "reperes": [{"x": 1, "x": 2}]},
      {"nom": "e", "reperes": [[1, 2, "S", "n", 0]]},
      {"nom": "f", "reperes": [{"x": "1"}]},
      {"nom": "ok-row", "note": "ignored", "reperes": [{"x": 1}]},
      {"nom": "only-listed", "note": "no status"}
    ],
    "statuts": {
      "a": "fix", "b": "fix", "c": "fix", "d": "fix", "e": "fix", "f": "fix",
      "ok-row": "ok", "g": "fix", "h": "Fix", "i": "OK", "j": 1, "k": null, "l": "todo"
    }
  })";
  Result<std::map<std::string, Entry>> r = read_exported_review(text);
  ASSERT_TRUE(r.ok()) << r.message();
  const std::map<std::string, Entry> expected = {
      {"a", Entry{"fix", "second", {Mark{1.0, 2.0, "Bold", ""}}}},  // first's marks stay
      {"b", Entry{"fix", "kept", {}}},                               // one bad mark drops all
      {"c", Entry{"fix", "", {Mark{4.0, 0.0, "", ""}, Mark{5.0, 6.5, "S", "n"}}}},
      {"d", Entry{"fix", "", {}}},
      {"e", Entry{"fix", "", {}}},
      {"f", Entry{"fix", "", {}}},
      {"g", Entry{"fix", "", {}}},
      {"ok-row", Entry{"ok", "", {}}},
  };
  EXPECT_EQ(r.value(), expected);
}

TEST(ReadExportedReview, Errors) {
  const std::string no_statuses = "review_no_statuses";
  struct Case {
    std::string text;
    std::string message;  // the whole outline, or the position closing it for syntax errors
    bool exact;
  };
  const Case cases[] = {
      {"[]", no_statuses, true},
      {"{}", no_statuses, true},
      {"\"statuts\"", no_statuses, true},
      {"{\"statuts\": []}", no_statuses, true},
      {"{\"statuts\": {}, \"statuts\": 1}", no_statuses, true},  // the later one counts
      {"{", ", 1, 2)", false},
      {"{\n  \"statuts\": {\n    \"a\": \"ok\",\n  }\n}", ", 4, 3)", false},
      {"{\"statuts\": {}} x", ", 1, 17)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<std::map<std::string, Entry>> r = read_exported_review(c.text);
    ASSERT_FALSE(r.ok());
    if (c.exact) {
      EXPECT_EQ(message_outline(r.message()), c.message);
    } else {
      // Only the start of the outline and the position are checked, so the wording between them
      // may change freely.
      const std::string outline = message_outline(r.message());
      EXPECT_EQ(outline.rfind("json_at(", 0), 0u) << outline;
      EXPECT_NE(outline.find(c.message), std::string::npos) << outline;
    }
  }
  // An unknown status is no error: the entry is skipped and the read succeeds with an empty map.
  Result<std::map<std::string, Entry>> empty = read_exported_review("{\"statuts\": {\"a\": \"x\"}}");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace export_document_test
}  // namespace tv
