// A whole review session without a window, on a real font: every action
// through the application state, then the review file as it was saved.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "control/app/app_new.h"
#include "control/app/comparison.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/housekeeping.h"
#include "control/app/moves.h"
#include "control/app/passes.h"
#include "control/app/version_work.h"
#include "control/review/store.h"
#include "documents_fixture.h"

namespace tv {
namespace scenario_test {
namespace {

namespace fs = std::filesystem;
using testing_app::FakeAppContext;
using testing_app::FakeFrame;
using testing_app::TempDataDir;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Scenario, ReviewAFontFromStartToClose) {
  TempDataDir data;
  fs::create_directories(data.path() / "fonts");
  const fs::path font = data.path() / "fonts" / "Karla.ttf";
  fs::copy_file("/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf", font);

  FakeAppContext ctx;
  CliOptions options;
  options.font_paths = {font.string()};
  options.language = true;
  auto app = create_app(ctx, options);
  ASSERT_TRUE(app->source) << app->notice.value_or("");
  App& a = *app;
  FakeFrame f;
  double t = 1.0;
  auto frame = [&](double dt) {
    t += dt;
    f.time = t;
    review_frame_step(a, f);
  };
  auto name_at = [&](std::size_t p) { return *row_name(a, a.list[p]); };
  frame(0);

  // Approve three rows, mark the fourth to fix with a note and a mark.
  for (int i = 0; i < 3; ++i) approve_and_next(a);
  ASSERT_EQ(a.position, 3u);
  frame(0.1);
  a.note_text = " contre-forme trop petite ";
  toggle_fix(a);
  add_mark(a, a.list[3], "Regular", 120.5, -34);
  set_mark_note(a, a.list[3], 0, "ici");
  approve_and_next(a);  // a row to fix keeps its status
  // Typing a note on the fifth row marks it to fix.
  frame(0.1);
  a.note_text = "accent";
  apply_note(a);
  frame(1.0);  // saved
  EXPECT_FALSE(a.review_changed);
  const std::vector<std::string> approved = {name_at(0), name_at(1), name_at(2)};
  const std::string fix1 = name_at(3), fix2 = name_at(4);

  // A new pass of the two rows to fix, walked with the not-seen filter.
  new_pass(a);
  collect_version_job(a, true);  // the work off the interface thread, waited for
  EXPECT_EQ(a.notice, "Pass 2: 2 glyphs to review");
  ASSERT_EQ(a.list.size(), 2u);
  a.status_filter = ReviewFilter::Todo;
  approve_and_next(a);  // approves the first, goes to the second
  EXPECT_EQ(a.position, 1u);
  approve_and_next(a);  // approves the second: no unseen row is left
  EXPECT_TRUE(a.stay);
  go_back(a);
  EXPECT_FALSE(a.stay);

  // The font changes on disk: the next source check reloads it.
  fs::last_write_time(font, fs::last_write_time(font) + std::chrono::seconds(3));
  frame(1.6);
  EXPECT_EQ(a.notice, "Font reloaded");
  EXPECT_EQ(a.list.size(), 2u);
  EXPECT_EQ(a.status_filter, ReviewFilter::Todo);  // the filters stay

  close_document(a);
  EXPECT_FALSE(a.review_changed);

  // The file holds exactly this review.
  const Review stored = *load_review(a.review_file);
  Review want;
  want.family = "Karla";
  want.paths = {font.string()};
  want.current = 1;
  want.hidden = {"Light", "Medium", "Bold"};
  Pass p1;
  for (const auto& n : approved) p1.st[n] = Entry{"ok", "", {}};
  p1.st[fix1] = Entry{"fix", "contre-forme trop petite", {Mark{120.5, -34, "Regular", "ici"}}};
  p1.st[fix2] = Entry{"fix", "accent", {}};
  p1.pos = fix2;
  p1.created = stored.passes.at(0).created;
  Pass p2;
  p2.list = std::vector<std::string>{fix1, fix2};
  p2.st[fix1] = Entry{"ok", "", {}};
  p2.st[fix2] = Entry{"ok", "", {}};
  p2.pos = fix2;
  p2.created = stored.passes.at(1).created;
  // Pass 2 compares with the copy of the font it took when it was created.
  const fs::path copy = snapshot_folder(a.document_key, 2) / "Karla.ttf";
  EXPECT_EQ(read_file(copy), read_file(font));
  p2.before = {copy.string()};
  want.passes = {p1, p2};
  EXPECT_EQ(read_file(a.review_file), review_to_json(want));
}

}  // namespace
}  // namespace scenario_test
}  // namespace tv
