#include "control/review/review_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "control/review/store.h"
#include "core/base/message.h"
#include "helpers.h"

namespace tv {
namespace review_writer_test {
namespace {

namespace fs = std::filesystem;
using testing::folder_names;
using testing::read_bytes;
using testing::TempDataDir;
using testing::write_bytes;

// A review whose first pass holds `n` rows approved. The pass's date is
// fixed: two reviews made a second apart must still write the same bytes.
Review review_of(std::size_t n) {
  Review r = new_review("Essai", {"/fonts/Essai.glyphs"});
  r.passes[0].created = "2026-01-02T03:04:05Z";
  for (std::size_t i = 0; i < n; ++i) r.passes[0].st["g" + std::to_string(1000 + i)] = Entry{"ok", "", {}};
  return r;
}

// Saves handed over faster than they are written: the file ends with the
// newest, nothing older comes after it, and the writer never takes its own
// earlier save for another instance's.
TEST(ReviewWriter, QuickSavesLeaveTheNewestOnDisk) {
  TempDataDir data;
  const fs::path file = data.path() / "r.json";
  ReviewWriter writer;
  std::size_t outcomes = 0;
  for (std::size_t n = 1; n <= 30; ++n) {
    writer.save(review_of(n * 100), file, std::nullopt);
    if (n % 10 == 0) outcomes += writer.take_outcomes().size();  // some written meanwhile
  }
  writer.wait_idle();
  std::vector<ReviewSaveOutcome> rest = writer.take_outcomes();
  outcomes += rest.size();
  EXPECT_GE(outcomes, 1u);
  EXPECT_LE(outcomes, 30u);  // a save not begun yet gives way to the newer one
  for (const ReviewSaveOutcome& o : rest) {
    EXPECT_TRUE(o.saved.ok()) << o.saved.message();
    EXPECT_TRUE(o.other_kept.empty()) << o.other_kept;
  }
  EXPECT_EQ(read_bytes(file), review_to_json(review_of(3000)));
  EXPECT_EQ(folder_names(data.path()), std::set<std::string>{"r.json"});
}

int no_lock(int, int) {
  errno = ENOLCK;
  return -1;
}

// The window's writer on a file system without locks: its own quick saves
// and changes keep no copy and tell of no other instance.
TEST(ReviewWriter, WithoutALockItsOwnSavesKeepNoCopyAndTellOfNoOther) {
  StoreSeams& seams = store_seams();
  const StoreSeams kept = seams;
  seams.lock = no_lock;
  TempDataDir data;
  const fs::path file = data.path() / "r.json";
  ReviewWriter writer;
  std::vector<ReviewSaveOutcome> outcomes;
  for (std::size_t n = 1; n <= 20; ++n) {
    writer.save(review_of(n * 10), file, std::nullopt);
    if (n % 3 == 0) writer.wait_idle();  // some written one by one
    for (ReviewSaveOutcome& o : writer.take_outcomes()) outcomes.push_back(std::move(o));
  }
  writer.wait_idle();
  for (ReviewSaveOutcome& o : writer.take_outcomes()) outcomes.push_back(std::move(o));
  EXPECT_GE(outcomes.size(), 7u);
  for (const ReviewSaveOutcome& o : outcomes) {
    EXPECT_TRUE(o.saved.ok()) << o.saved.message();
    EXPECT_TRUE(o.other_kept.empty()) << o.other_kept;
    EXPECT_FALSE(o.other_first);
    EXPECT_FALSE(o.waited);
  }
  EXPECT_EQ(read_bytes(file), review_to_json(review_of(200)));
  EXPECT_EQ(folder_names(data.path()), std::set<std::string>{"r.json"});
  seams = kept;
}

// Changes handed over after a whole save, some while it is still written,
// some quicker than they are written, and a whole save among them: the
// file ends as the review with every change made in order.
TEST(ReviewWriter, ChangesHandedOverLeaveTheWholeReviewOnDisk) {
  TempDataDir data;
  const fs::path file = data.path() / "r.json";
  ReviewWriter writer;
  Review want = review_of(3000);
  want.passes.push_back(want.passes[0]);
  want.passes[1].created = "2026-02-03T04:05:06Z";
  writer.save(want, file, std::nullopt);
  for (std::size_t k = 0; k < 60; ++k) {
    ReviewChanges c;
    want.current = k % 2;
    want.hidden = {k % 3 ? "Bold" : "Light"};
    want.passes[0].pos = "g" + std::to_string(1000 + k);
    Pass& pass = want.passes[want.current];
    const std::string edited = "g" + std::to_string(1000 + (k * 71) % 3000);
    const std::string added = "new" + std::to_string(k);
    pass.st.erase(edited);
    pass.st[added] = Entry{"fix", "note " + std::to_string(k), {Mark{1.0 * k, 2.0, "", "m"}}};
    pass.st["g1500"].n = "again " + std::to_string(k);
    pass.st["g1500"].s = "fix";
    c.family = want.family;
    c.paths = want.paths;
    c.current = want.current;
    c.hidden = want.hidden;
    for (const Pass& p : want.passes) c.heads.push_back({p.pos, p.before, p.created});
    c.pass = static_cast<std::size_t>(want.current);
    c.entries = {{edited, std::nullopt}, {added, pass.st[added]}, {"g1500", pass.st["g1500"]}};
    writer.save_changes(std::move(c), file);
    if (k == 30) writer.save(want, file, std::nullopt);
    if (k % 20 == 0) writer.wait_idle();
  }
  writer.wait_idle();
  for (const ReviewSaveOutcome& o : writer.take_outcomes()) EXPECT_TRUE(o.saved.ok()) << o.saved.message();
  EXPECT_EQ(read_bytes(file), review_to_json(want));
}

// Each save's outcome comes back, in the order they were handed over, with
// the message the store gives.
TEST(ReviewWriter, OutcomesComeBackInOrder) {
  TempDataDir data;
  write_bytes(data.path() / "blocker", "a file, not a folder");
  fs::create_directories(data.path() / "d.json" / "x");
  struct Case {
    const char* what;
    fs::path path;
    const char* reason;  // empty: saved
  };
  const Case cases[] = {
      {"saved", data.path() / "a.json", ""},
      {"through a file", data.path() / "blocker" / "b.json", "system_not_a_folder"},
      {"saved after a failure", data.path() / "c.json", ""},
      {"a folder stands at its name", data.path() / "d.json", "system_is_a_folder"},
  };
  ReviewWriter writer;
  for (const Case& c : cases) writer.save(review_of(3), c.path, std::nullopt);
  writer.wait_idle();
  const std::vector<ReviewSaveOutcome> outcomes = writer.take_outcomes();
  ASSERT_EQ(outcomes.size(), std::size(cases));
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcomes[i].path, c.path);
    if (!*c.reason) {
      EXPECT_TRUE(outcomes[i].saved.ok()) << outcomes[i].saved.message();
      EXPECT_EQ(read_bytes(c.path), review_to_json(review_of(3)));
      continue;
    }
    ASSERT_FALSE(outcomes[i].saved.ok());
    EXPECT_NE(outcomes[i].saved.message().find(c.path.string()), std::string::npos)
        << outcomes[i].saved.message();
    EXPECT_NE(message_outline(outcomes[i].saved.message()).find(c.reason), std::string::npos)
        << message_outline(outcomes[i].saved.message());
  }
  EXPECT_TRUE(writer.take_outcomes().empty());
}

TEST(ReviewWriter, TheEndWritesWhatWaits) {
  TempDataDir data;
  const fs::path file = data.path() / "r.json";
  {
    ReviewWriter writer;
    for (std::size_t n = 1; n <= 5; ++n) writer.save(review_of(n * 1000), file, std::nullopt);
  }
  EXPECT_EQ(read_bytes(file), review_to_json(review_of(5000)));
}

// The file as it was read goes with the first save: a newer version's
// bytes are kept aside once, and again at the next save when that failed;
// a file another instance changed since it was read is kept aside too.
TEST(ReviewWriter, StartsFromTheFileAsItWasRead) {
  const std::string newer = "{\"family\": \"Essai\", \"layers\": []}";
  struct Case {
    const char* what;
    bool newer_version;
    bool blocked_first;      // the first save's folder is a file
    bool changed_meanwhile;  // another instance wrote the file after the read
  };
  const Case cases[] = {
      {"a newer version's file", true, false, false},
      {"a newer version's file, the first save failing", true, true, false},
      {"another instance saved since", false, false, true},
      {"nothing to keep", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataDir data;
    const fs::path folder = data.path() / "revues";
    const fs::path file = folder / "r.json";
    fs::create_directories(folder);
    const std::string found = c.newer_version ? newer : review_to_json(review_of(1));
    write_bytes(file, found);
    ReviewFileStart start{fnv1a64(found), std::nullopt};
    if (c.newer_version) start.newer_original = found;
    if (c.changed_meanwhile) write_bytes(file, review_to_json(review_of(2)));
    if (c.blocked_first) {
      fs::remove_all(folder);
      write_bytes(folder, "in the way");
    }

    ReviewWriter writer;
    writer.save(review_of(10), file, start);
    writer.wait_idle();
    std::vector<ReviewSaveOutcome> first = writer.take_outcomes();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].saved.ok(), !c.blocked_first);
    if (c.blocked_first) {
      EXPECT_TRUE(first[0].newer_kept.empty());
      fs::remove(folder);
      fs::create_directories(folder);
    }
    writer.save(review_of(20), file, std::nullopt);
    writer.save(review_of(30), file, std::nullopt);
    writer.wait_idle();
    std::vector<ReviewSaveOutcome> all = first;
    for (ReviewSaveOutcome& o : writer.take_outcomes()) all.push_back(std::move(o));

    std::size_t newer_kept = 0, other_kept = 0;
    for (const ReviewSaveOutcome& o : all) {
      if (!o.newer_kept.empty()) {
        ++newer_kept;
        EXPECT_EQ(read_bytes(o.newer_kept), newer);
      }
      if (!o.other_kept.empty()) {
        ++other_kept;
        EXPECT_EQ(read_bytes(o.other_kept), review_to_json(review_of(2)));
      }
    }
    EXPECT_EQ(newer_kept, c.newer_version ? 1u : 0u);
    EXPECT_EQ(other_kept, c.changed_meanwhile ? 1u : 0u);
    EXPECT_EQ(read_bytes(file), review_to_json(review_of(30)));
    EXPECT_EQ(folder_names(folder).size(), 1u + newer_kept + other_kept);
  }
}

}  // namespace
}  // namespace review_writer_test
}  // namespace tv
