#include "control/app/import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "control/app/entries.h"
#include "documents_fixture.h"

namespace tv {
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
  struct Case {
    const char* what;
    const char* text;  // null: no such file
    bool joins_mode;
    const char* notice_start;
    bool dialog;
    bool replaced;
  };
  const Case cases[] = {
      {"glyph review", R"({"statuts": {"a": "fix", "b": "ok", "zz": "ok", "c": "Fix"},
         "liste_a_corriger": [{"nom": "a", "note": "n", "reperes": [{"x": 1}]}]})",
       false, "2 status(es) imported into pass 1", false, true},
      {"joins review in the glyph review", R"({"liaisons": true, "statuts": {}})", false,
       "This review is about joins: switch to Joins mode (L) to import it.", false, false},
      {"broken text in the joins review is a glyph review first", R"({"statuts": )", true,
       "This review is about glyphs: switch to Glyphs mode (L) to import it.", false, false},
      {"no statuts", R"({"passe": 1})", false, "", true, false},
      {"no file", nullptr, false, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto log = std::make_shared<DialogLog>();
    auto app = app_with(make_session({{"a", {0x61}}, {"b", {0x62}}, {"c", {0x63}}}), data, log);
    app->lang = true;
    app->joins_mode = c.joins_mode;
    app->review.passes[0].st["c"] = Entry{"ok", "", {}};
    app->frame_time = 2.0;
    const auto path = data.path() / "r.json";
    std::filesystem::remove(path);
    if (c.text) std::ofstream(path) << c.text;
    import_review_file(*app, path.string());
    ASSERT_TRUE(app->notice);
    EXPECT_EQ(app->notice->rfind(c.notice_start, 0), 0u) << *app->notice;
    EXPECT_EQ(log->errors.size(), c.dialog ? 1u : 0u);
    if (c.dialog) {
      EXPECT_EQ(log->errors[0].rfind(path.string() + " : ", 0), 0u);
    }
    if (c.replaced) {
      const auto& st = app->review.passes[0].st;
      EXPECT_EQ(st.size(), 2u);  // c is gone, zz is no row
      EXPECT_EQ(st.at("a").n, "n");
      EXPECT_EQ(st.at("a").m.size(), 1u);
      EXPECT_TRUE(app->review_changed);
    } else {
      EXPECT_EQ(app->review.passes[0].st.size(), 1u);
      EXPECT_FALSE(app->review_changed);
    }
    // A refusal is a long notice: 7 s ahead.
    if (std::string(c.notice_start).rfind("This review", 0) == 0) {
      EXPECT_EQ(app->notice_time, 9.0);
    }
  }
}

}  // namespace
}  // namespace tv
