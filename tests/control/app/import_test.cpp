/*
 * Classifies exported review files, then imports them into the first pass of an open app and
 * checks what changed. Each table case builds its app with a scripted DialogLog, writes JSON into
 * the temporary folder, runs import_review_file, and reads the result from the log, the notice and
 * the pass's statuses. Answers have to be queued in the log before the import, because the
 * questions come up while it runs. The last test sends one app's export into a second app and
 * compares the two passes.
 */
#include "control/app/import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "control/app/entries.h"
#include "control/app/export.h"
#include "documents_fixture.h"

namespace tv {
namespace import_test {
namespace {

using testing_app::app_with;
using testing_app::DialogLog;
using testing_app::make_session;
using testing_app::TempDataDir;

TEST(ImportReview, KindOfTheFile) {
  struct Case {
    const char* text;
    bool joins;
  };
  // Only an object whose liaisons member is the JSON boolean true counts as a joins review; the
  // string "true" does not, and text that fails to parse gives false.
  const Case cases[] = {
      {R"({"liaisons": true, "statuts": {}})", true},
      {R"({"liaisons": false})", false},
      {R"({"liaisons": "true"})", false},
      {R"({"liaisons": true, "liaisons": 1})", false},  // the later member counts
      {R"({"liaisons": true)", false},                  // not JSON
      {R"([true])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(exported_review_is_joins(c.text), c.joins);
  }
}

TEST(ImportReview, ReplacesThePassOrRefuses) {
  TempDataDir data;
  // The pass holds c "ok" before each import.
  const char* kDropsC = R"({"statuts": {"a": "fix", "b": "ok", "zz": "ok", "c": "Fix"},
         "liste_a_corriger": [{"nom": "a", "note": "n", "reperes": [{"x": 1}]}]})";
  struct Case {
    const char* what;
    const char* text;  // null: no such file
    bool joins_mode;
    // Unset also asserts that no question is asked at all.
    std::optional<bool> answer;  // to the question about removed entries
    // Compared as a prefix; an empty string skips the notice check altogether.
    const char* notice_start;
    bool dialog;
    std::size_t entries_after;  // 1: the pass is unchanged
  };
  // kDropsC lists four statuses but brings in two: a and b. zz is no row of the session, and "Fix"
  // with a capital is not accepted as a status, so c counts as absent from the file. That gives "2
  // status(es) imported" and a question about 1 removal.
  const Case cases[] = {
      {"removing c, confirmed", kDropsC, false, true, "2 status(es) imported into pass 1", false,
       2},
      {"removing c, declined", kDropsC, false, false, "", false, 1},
      {"nothing removed: no question", R"({"statuts": {"c": "fix", "a": "ok"}})", false,
       std::nullopt, "2 status(es) imported into pass 1", false, 2},
      {"no row of the pass", R"({"statuts": {"zz": "fix", "yy": "ok"}})", false, std::nullopt,
       "This file names no glyph of this pass: nothing was imported.", false, 1},
      {"joins review in the glyph review", R"({"liaisons": true, "statuts": {}})", false,
       std::nullopt, "This review is about joins: switch to Joins mode (L) to import it.", false,
       1},
      {"broken text in the joins review is a glyph review first", R"({"statuts": )", true,
       std::nullopt, "This review is about glyphs: switch to Glyphs mode (L) to import it.",
       false, 1},
      {"no statuts", R"({"passe": 1})", false, std::nullopt, "", true, 1},
      {"no file", nullptr, false, std::nullopt, "", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto log = std::make_shared<DialogLog>();
    if (c.answer) log->yes_no.push_back(*c.answer);
    auto app = app_with(make_session({{"a", {0x61}}, {"b", {0x62}}, {"c", {0x63}}}), data, log);
    app->lang = true;
    app->joins_mode = c.joins_mode;
    // Gives the import something to lose: a file without a usable status for c has to ask first.
    app->review.passes[0].st["c"] = Entry{"ok", "", {}};
    // A fixed clock makes the notice time exact: 2.0 + 7 = 9.0 for the refusals below.
    app->frame_time = 2.0;
    const auto path = data.path() / "r.json";
    // All cases share one path, so the previous case's file would otherwise be read by the "no
    // file" case.
    std::filesystem::remove(path);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import reads it.
    if (c.text) std::ofstream(path) << c.text;
    import_review_file(*app, path.string());
    EXPECT_EQ(log->questions.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(log->questions[0],
                "This import removes 1 status(es) of this pass that the file does not hold. "
                "Import anyway?");
    }
    if (*c.notice_start) {
      ASSERT_TRUE(app->notice);
      EXPECT_EQ(app->notice->rfind(c.notice_start, 0), 0u) << *app->notice;
    }
    EXPECT_EQ(log->errors.size(), c.dialog ? 1u : 0u);
    if (c.dialog) {
      EXPECT_EQ(log->errors[0].rfind(path.string() + ": ", 0), 0u);  // worded in English
    }
    const auto& st = app->review.passes[0].st;
    EXPECT_EQ(st.size(), c.entries_after);
    // Two entries happen only after a successful import, so the count doubles as the success flag;
    // a refused or declined import must not mark the review as changed.
    EXPECT_EQ(app->review_changed, c.entries_after == 2);
    if (c.entries_after == 1) {
      EXPECT_EQ(st.at("c").s, "ok");
    }
    // An unset optional does not equal true, so this runs for the confirmed removal only. The note
    // and the mark come from liste_a_corriger, not from statuts, and a mark that gives only x is
    // still kept.
    if (c.answer == true) {
      EXPECT_EQ(st.at("a").n, "n");  // c is gone, zz is no row
      EXPECT_EQ(st.at("a").m.size(), 1u);
    }
    // A refusal is a long notice: 7 s ahead.
    if (std::string(c.notice_start).find("this pass: nothing") != std::string::npos ||
        std::string(c.notice_start).rfind("This review", 0) == 0) {
      EXPECT_EQ(app->notice_time, 9.0);
    }
  }
}

// Another font's review is named in the question, which says No unless
// Yes is chosen; a review of this font, or one that names none, asks
// nothing of the kind.
TEST(ImportReview, AnotherFamilysReviewIsAskedAbout) {
  TempDataDir data;
  struct Case {
    const char* what;
    const char* police;  // null: no member
    bool english;
    // Unset does not mean "no question" here: in the second row the question is asked with no
    // answer queued, and nothing may be imported.
    std::optional<bool> answer;
    const char* question;
    bool imported;
  };
  const Case cases[] = {
      {"another family, declined", "Serif Pro", false, false,
       "Cette revue est celle de « Serif Pro », pas de « Essai ». L'importer quand même ?", false},
      {"another family, closed", "Serif Pro", true, std::nullopt,
       "This review is the one of “Serif Pro”, not of “Essai”. Import it anyway?", false},
      {"another family, confirmed", "Serif Pro", true, true,
       "This review is the one of “Serif Pro”, not of “Essai”. Import it anyway?", true},
      {"the same family", "Essai", false, std::nullopt, nullptr, true},
      {"an export without the family", nullptr, false, std::nullopt, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto log = std::make_shared<DialogLog>();
    if (c.answer) log->yes_no.push_back(*c.answer);
    auto app = app_with(make_session({{"a", {0x61}}, {"b", {0x62}}}), data, log);
    app->lang = c.english;
    // The file also holds a, so no status would be removed and the removal question cannot mix
    // with the one about the family. The change from "ok" to "fix" shows whether the import went
    // through.
    app->review.passes[0].st["a"] = Entry{"ok", "", {}};
    const auto path = data.path() / "other.json";
    std::ofstream(path) << (c.police ? std::string("{\"police\": \"") + c.police + "\", " : "{")
                        << R"("statuts": {"a": "fix", "b": "ok"}})";
    import_review_file(*app, path.string());
    if (c.question) {
      EXPECT_EQ(log->questions, std::vector<std::string>{c.question});
      // default_no must list the same question, which proves it was asked with No as its default.
      EXPECT_EQ(log->default_no, std::vector<std::string>{c.question});
    } else {
      EXPECT_TRUE(log->questions.empty());
    }
    const auto& st = app->review.passes[0].st;
    EXPECT_EQ(st.at("a").s, c.imported ? "fix" : "ok");
    EXPECT_EQ(st.size(), c.imported ? 2u : 1u);
  }
  // A police that is not a string, or a document that is not an object, yields an empty name
  // instead of a failure.
  EXPECT_EQ(exported_review_family(R"({"police": 3, "statuts": {}})"), "");
  EXPECT_EQ(exported_review_family("[1]"), "");
}

// An export read back into a fresh pass gives the same statuses, notes and
// marks (marks in whole units, as exported).
TEST(ImportReview, AnExportComesBackWhole) {
  TempDataDir data;
  auto source = app_with(make_session({{"a", {0x61}}, {"b", {0x62}}, {"c", {0x63}}}), data);
  // A reference into the source app, so the final comparison is against the very entries that were
  // exported.
  auto& st = source->review.passes[0].st;
  // One mark has texts and one has none, and c below is a "fix" with neither note nor mark: empty
  // parts must survive the trip too.
  st["a"] = Entry{"fix", "panse trop lourde", {Mark{12.0, -4.0, "Regular", "ici"}, Mark{3, 5, "", ""}}};
  st["b"] = Entry{"ok", "", {}};
  st["c"] = Entry{"fix", "", {}};
  const auto path = data.path() / "export.json";
  export_review_to_path(*source, path.string());

  // The target needs the same row names, since an import skips statuses whose name is no row of
  // the pass.
  auto target = app_with(make_session({{"a", {0x61}}, {"b", {0x62}}, {"c", {0x63}}}), data);
  import_review_file(*target, path.string());
  EXPECT_EQ(target->review.passes[0].st, st);
}

}  // namespace
}  // namespace import_test
}  // namespace tv
