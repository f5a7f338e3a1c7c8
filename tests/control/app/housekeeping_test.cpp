#include "control/app/housekeeping.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "control/app/app_new.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/review/store.h"
#include "control/source/outlines.h"
#include "documents_fixture.h"

namespace tv {
namespace housekeeping_test {
namespace {

using testing_app::app_with;
using testing_app::FakeFrame;
using testing_app::make_session;
using testing_app::numbered_rows;
using testing_app::TempDataDir;

// One frame. What it handed to the review writer is written before the
// next frame, which handles the outcome, as when the frames come slower
// than the writer.
void frame(App& app, FakeFrame& f, double t) {
  f.time = t;
  review_frame_step(app, f);
  if (app.review_writer) app.review_writer->wait_idle();
}

TEST(Housekeeping, SavesAfterMoreThanTheDelay) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(3)), data);
  FakeFrame f;
  frame(*app, f, 10.0);
  set_entry(*app, 0, std::string("ok"), std::nullopt);  // long after the last save
  frame(*app, f, 10.0625);
  EXPECT_FALSE(app->review_changed);
  EXPECT_EQ(app->last_save_time, 10.0625);
  ASSERT_TRUE(load_review(app->review_file));

  set_entry(*app, 1, std::string("ok"), std::nullopt);  // soon after that save
  frame(*app, f, 10.5625);
  frame(*app, f, 10.8125);  // 0.75 s after it
  EXPECT_TRUE(app->review_changed);
  EXPECT_EQ(load_review(app->review_file)->passes[0].st.count("g001"), 0u);
  frame(*app, f, 10.9375);  // 0.875 s
  EXPECT_FALSE(app->review_changed);
  EXPECT_EQ(load_review(app->review_file)->passes[0].st.count("g001"), 1u);
}

TEST(Housekeeping, NoticeGoesAfterThreeSeconds) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(3)), data);
  FakeFrame f;
  app->frame_time = 10.0;
  app->notice = "bonjour";
  app->notice_time = 10.0;
  frame(*app, f, 13.0);
  EXPECT_EQ(app->notice, "bonjour");
  frame(*app, f, 13.0625);
  EXPECT_FALSE(app->notice);
}

TEST(Housekeeping, AFailedSaveStaysUnsavedAndIsTriedAgain) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(3)), data);
  app->lang = true;
  // A folder that cannot exist: its parent is a file.
  const auto blocker = data.path() / "blocker";
  std::ofstream(blocker) << "x";
  app->review_file = (blocker / "review.json").string();
  FakeFrame f;
  set_entry(*app, 0, std::string("fix"), std::string("trop étroit"));

  testing::internal::CaptureStderr();
  frame(*app, f, 5.0);
  EXPECT_FALSE(app->save_failure);  // written off the frame: told at the next one
  frame(*app, f, 5.5);
  EXPECT_TRUE(app->review_changed);
  ASSERT_TRUE(app->save_failure);
  EXPECT_EQ(app->last_save_time, 5.0);
  frame(*app, f, 6.0);   // tried again
  frame(*app, f, 6.25);  // the same failure is not printed twice
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app->review_changed);
  ASSERT_TRUE(app->save_failure);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->rfind("Review not saved: ", 0), 0u) << *app->notice;
  EXPECT_EQ(err.rfind("review not saved: ", 0), 0u) << err;
  EXPECT_EQ(err.find("review not saved", 1), std::string::npos) << err;
  EXPECT_EQ(app->last_save_time, 6.0);

  // The way is clear again: the next save time writes the work.
  std::filesystem::remove(blocker);
  std::filesystem::create_directory(blocker);
  frame(*app, f, 6.5);
  EXPECT_TRUE(app->review_changed);  // not yet 0.8 s after the last try
  frame(*app, f, 7.0);
  EXPECT_FALSE(app->review_changed);
  frame(*app, f, 7.0625);
  EXPECT_FALSE(app->review_changed);
  EXPECT_FALSE(app->save_failure);
  auto stored = load_review(app->review_file);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->passes[0].st.at("g000").n, "trop étroit");
}

// The frame hands the save over and goes on. What follows at once (another
// change, a second save, closing) still ends with the file as the user left
// the review, or with its rescue copy when it cannot be written.
TEST(Housekeeping, ASaveWrittenOffTheFrameKeepsTheLastState) {
  enum class Then { Close, SaveTwiceMore, CloseWhileSavesFail };
  struct Case {
    const char* what;
    Then then;
  };
  const Case cases[] = {
      {"closed while the save is written", Then::Close},
      {"two more saves handed over at once", Then::SaveTwiceMore},
      {"closed while a failing save is written", Then::CloseWhileSavesFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataDir data;
    auto log = std::make_shared<testing_app::DialogLog>();
    auto app = app_with(make_session(numbered_rows(2000)), data, log);
    app->lang = true;
    const bool fails = c.then == Then::CloseWhileSavesFail;
    const auto tmp = data.path() / "tmp";
    std::filesystem::create_directories(tmp);
    const char* old_tmp = std::getenv("TMPDIR");
    const std::string kept_tmp = old_tmp ? old_tmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    if (fails) {
      std::ofstream(data.path() / "blocker") << "x";
      app->review_file = (data.path() / "blocker" / "review.json").string();
    }
    for (std::size_t r = 0; r < 2000; r += 2) set_entry(*app, r, std::string("ok"), std::nullopt);
    FakeFrame f;
    f.time = 5.0;
    testing::internal::CaptureStderr();
    review_frame_step(*app, f);  // handed over; not waited for
    EXPECT_FALSE(app->review_changed);
    set_entry(*app, 1, std::string("fix"), std::string("trop étroit"));  // while it is written
    switch (c.then) {
      case Then::Close:
      case Then::CloseWhileSavesFail:
        close_document(*app);
        break;
      case Then::SaveTwiceMore:
        start_review_save(*app);
        set_entry(*app, 3, std::string("fix"), std::string("accent"));
        start_review_save(*app);
        finish_review_saves(*app);
        break;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (old_tmp)
      ::setenv("TMPDIR", kept_tmp.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    EXPECT_FALSE(app->review_changed);
    EXPECT_FALSE(app->save_failure);
    const std::string want = review_to_json(app->review);
    EXPECT_NE(want.find("trop étroit"), std::string::npos);
    if (!fails) {
      EXPECT_TRUE(log->errors.empty()) << log->errors[0];
      EXPECT_EQ(testing_app::file_text(app->review_file), want);
      continue;
    }
    EXPECT_EQ(err.rfind("review not saved: ", 0), 0u) << err;  // in the interface language
    ASSERT_EQ(log->errors.size(), 1u);
    const std::string& said = log->errors[0];
    EXPECT_EQ(said.rfind("Review not saved: ", 0), 0u) << said;
    std::optional<std::filesystem::path> rescue;
    for (const auto& e : std::filesystem::directory_iterator(tmp))
      if (e.path().filename().string().find(".sauvetage-") != std::string::npos) rescue = e.path();
    ASSERT_TRUE(rescue);
    EXPECT_NE(said.find("Rescue copy of the review: " + rescue->string()), std::string::npos) << said;
    EXPECT_EQ(testing_app::file_text(*rescue), want);
  }
}

// A failed save and a later one that succeeds, both told at one frame: the
// later one wrote all the failed one held, so nothing is left to save.
TEST(Housekeeping, ASaveThatSucceedsAfterAFailedOneLeavesNothingUnsaved) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(3)), data);
  const auto blocker = data.path() / "blocker";
  std::ofstream(blocker) << "x";
  app->review_file = (blocker / "review.json").string();
  set_entry(*app, 0, std::string("fix"), std::string("trop étroit"));
  testing::internal::CaptureStderr();
  start_review_save(*app);
  app->review_writer->wait_idle();
  std::filesystem::remove(blocker);
  std::filesystem::create_directory(blocker);
  set_entry(*app, 1, std::string("ok"), std::nullopt);
  start_review_save(*app);
  app->review_writer->wait_idle();
  FakeFrame f;
  frame(*app, f, 0.5);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("revue non enregistrée : ", 0), 0u) << err;  // the failure is still said
  EXPECT_FALSE(app->review_changed);
  EXPECT_FALSE(app->save_failure);
  EXPECT_EQ(testing_app::file_text(app->review_file), review_to_json(app->review));
}

// A review file that holds its reader (a pipe put at its name) holds the
// writer, not the frame: the frame returns long before the pipe lets go.
TEST(Housekeeping, AFrameDoesNotWaitForTheFile) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(3)), data);
  ASSERT_EQ(::mkfifo(app->review_file.c_str(), 0600), 0);
  set_entry(*app, 0, std::string("ok"), std::nullopt);
  std::mutex m;
  std::condition_variable returned_cv;
  bool returned = false;
  bool let_go_by_time = false;
  std::thread let_go([&] {
    {
      std::unique_lock<std::mutex> lock(m);
      let_go_by_time = !returned_cv.wait_for(lock, std::chrono::seconds(20), [&] { return returned; });
    }
    // Opened for writing once the writer reads it, then closed empty.
    for (int i = 0; i < 2000; ++i) {
      const int fd = ::open(app->review_file.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  FakeFrame f;
  f.time = 5.0;
  review_frame_step(*app, f);
  {
    std::lock_guard<std::mutex> lock(m);
    returned = true;
  }
  returned_cv.notify_all();
  EXPECT_FALSE(app->review_changed);
  ASSERT_TRUE(app->review_writer);
  EXPECT_TRUE(app->review_writer->busy());
  EXPECT_EQ(f.repaint_after.back(), kBuildingRepaint);  // its outcome is told soon
  let_go.join();
  EXPECT_FALSE(let_go_by_time);
  app->review_writer->wait_idle();
  f.time = 5.25;
  review_frame_step(*app, f);
  auto stored = load_review(app->review_file);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->passes[0].st.count("g000"), 1u);
}

TEST(Housekeeping, NoteBoxFollowsTheCurrentRow) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(3)), data);
  app->review.passes[0].st["g001"] = Entry{"fix", "jambage", {}};
  FakeFrame f;
  frame(*app, f, 1.0);
  EXPECT_EQ(app->note_text, "");
  EXPECT_EQ(app->note_row, "g000");
  app->position = 1;
  frame(*app, f, 1.1);
  EXPECT_EQ(app->note_text, "jambage");
  app->note_text = "jambage trop";  // typing
  frame(*app, f, 1.2);
  EXPECT_EQ(app->note_text, "jambage trop");
  app->position = 7;  // no current row
  frame(*app, f, 1.3);
  EXPECT_EQ(app->note_text, "");
  EXPECT_FALSE(app->note_row);
}

TEST(Housekeeping, MeasuresJoinsInShortSlicesAndNotWhileCompiling) {
  TempDataDir data;
  FontSession s = make_session(numbered_rows(1000), {"Light", "Regular", "Bold"});
  s.model = std::make_shared<const Font>();  // a source document: its context state is read
  s.context = make_context_state(ContextDeferred{});
  auto app = app_with(std::move(s), data);
  FakeFrame f;
  f.tick_ns = 1'000'000;  // every reading of the clock is 1 ms later
  // A build not started yet is waited for too: pairs measured before their
  // font is there would stay unmeasured.
  app->joins_mode = true;
  frame(*app, f, 0.9);
  EXPECT_EQ(app->measure_cursor, 0u);
  EXPECT_FALSE(measure_joins_between_frames(*app, f));
  publish_context_state(*app->source->context, ContextCompiling{});
  frame(*app, f, 1.0);
  EXPECT_EQ(app->measure_cursor, 0u);
  EXPECT_FALSE(measure_joins_between_frames(*app, f));
  EXPECT_EQ(f.repaint_after.back(), 0.25);

  publish_context_state(*app->source->context, ContextFailed{"x"});
  f.repaint_after.clear();
  frame(*app, f, 1.1);
  // A frame's slice: the start reading, then one per unit until 2 ms have
  // passed, so that the frame with its drawing stays within 16 ms. The
  // progress is drawn again soon, not at once.
  EXPECT_EQ(app->measure_cursor, 1u);
  EXPECT_EQ(f.repaints, 0);
  EXPECT_NE(std::find(f.repaint_after.begin(), f.repaint_after.end(), kMeasureRepaint),
            f.repaint_after.end());
  // Between frames, slices of 12 ms.
  EXPECT_TRUE(measure_joins_between_frames(*app, f));
  EXPECT_EQ(app->measure_cursor, 12u);

  f.tick_ns = 0;
  EXPECT_FALSE(measure_joins_between_frames(*app, f));
  EXPECT_EQ(app->measure_cursor, 3000u);
  EXPECT_EQ(f.repaints, 1);  // the last measures are shown at once
  frame(*app, f, 1.2);
  EXPECT_EQ(app->measure_cursor, 3000u);
  // Glyph rows are never measured.
  app->joins_mode = false;
  app->measure_cursor = 0;
  frame(*app, f, 1.3);
  EXPECT_FALSE(measure_joins_between_frames(*app, f));
  EXPECT_EQ(app->measure_cursor, 0u);
}

// Between two frames the window measures slice after slice until its stop
// says so: input waiting stops it before the first slice, the next frame
// due after one slice at least.
TEST(Housekeeping, MeasuresBetweenFramesUntilInputOrTheNextFrame) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(1000), {"Light", "Regular", "Bold"}), data);
  app->joins_mode = true;
  FakeFrame f;
  f.tick_ns = 1'000'000;
  struct Step {
    const char* what;
    int slices_before_due;  // -1: input waits
    std::size_t measured;
  };
  const Step steps[] = {
      {"input waiting", -1, 0},
      {"the next frame due at once: one slice", 0, 11},
      {"three slices before it is due", 3, 33},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::size_t before = app->measure_cursor;
    int slices = 0;
    measure_joins_before_frame(*app, f, [&](bool sliced) {
      if (step.slices_before_due < 0) return true;
      if (sliced) ++slices;
      return sliced && slices >= std::max(1, step.slices_before_due);
    });
    EXPECT_EQ(app->measure_cursor - before, step.measured);
  }
  // Once everything is measured the slices end by themselves.
  f.tick_ns = 0;
  int asked = 0;
  measure_joins_before_frame(*app, f, [&](bool) { return ++asked > 100; });
  EXPECT_EQ(app->measure_cursor, 3000u);
  EXPECT_LT(asked, 100);
  // Reset with the measures: the next run starts from the first unit.
  clear_join_measures(*app);
  EXPECT_EQ(app->measure_pace.slices, 0u);
}

TEST(Housekeeping, OffersAKeptExportOnTheThirdFrame) {
  TempDataDir data;
  auto log = std::make_shared<testing_app::DialogLog>();
  auto app = app_with(make_session(numbered_rows(1)), data, log);
  app->rescued_export = "/tmp/x.json";
  FakeFrame f;
  frame(*app, f, 1.0);
  frame(*app, f, 1.1);
  EXPECT_EQ(app->rescued_export, "/tmp/x.json");
  EXPECT_TRUE(log->questions.empty());  // not before the window stands
  frame(*app, f, 1.2);
  EXPECT_FALSE(app->rescued_export);
  EXPECT_EQ(app->rescue_frames, 3u);
  // The question was put, once, naming the kept file.
  ASSERT_EQ(log->questions.size(), 1u);
  EXPECT_NE(log->questions[0].find("pendant l'export"), std::string::npos) << log->questions[0];
  EXPECT_NE(log->questions[0].find("x.json"), std::string::npos) << log->questions[0];
  frame(*app, f, 1.3);
  EXPECT_EQ(app->rescue_frames, 3u);
  EXPECT_EQ(log->questions.size(), 1u);
}

// A designspace is reloaded when one of its UFOs changes, though the
// designspace file itself keeps its time.
TEST(Housekeeping, ReloadsADesignspaceWhoseUfoChanged) {
  namespace fs = std::filesystem;
  TempDataDir data;
  const fs::path ufo = "/usr/lib/python3/dist-packages/defcon/test/testdata/TestFont.ufo";
  const fs::path root = data.path() / "work";
  fs::create_directories(root / "masters");
  fs::copy(ufo, root / "masters" / "Light.ufo", fs::copy_options::recursive);
  const fs::path ds = root / "Fam.designspace";
  std::ofstream(ds) << "<?xml version='1.0'?>\n<designspace format=\"4.1\">\n<axes><axis tag=\"wght\" "
                       "name=\"W\" minimum=\"1\" maximum=\"2\" default=\"1\"/></axes>\n"
                       "<sources>\n<source filename=\"masters/Light.ufo\"><location><dimension "
                       "name=\"W\" xvalue=\"1\"/></location></source>\n</sources>\n"
                       "</designspace>\n";
  testing_app::FakeAppContext ctx;
  CliOptions o;
  o.font_paths = {ds.string()};
  auto app = create_app(ctx, o);
  ASSERT_TRUE(app->source) << app->notice.value_or("");
  const std::optional<OutlinePath> before = glyph_outline(*app->source, "B", 0);
  ASSERT_TRUE(before);
  const auto ds_time = fs::last_write_time(ds);

  FakeFrame f;
  frame(*app, f, 10.0);
  const fs::path glif = root / "masters" / "Light.ufo" / "glyphs" / "B_.glif";
  std::ifstream in(glif);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.replace(text.find("<point"), 6, "<point x=\"3\" y=\"7\" type=\"line\"/><point");
  std::ofstream(glif, std::ios::trunc) << text;
  fs::last_write_time(glif, fs::file_time_type::clock::now() + std::chrono::seconds(5));
  frame(*app, f, 12.0);
  ASSERT_TRUE(app->source);
  EXPECT_EQ(fs::last_write_time(ds), ds_time);
  const std::optional<OutlinePath> after = glyph_outline(*app->source, "B", 0);
  ASSERT_TRUE(after);
  EXPECT_TRUE(outline_changed(*after, *before, true));
}

}  // namespace
}  // namespace housekeeping_test
}  // namespace tv
