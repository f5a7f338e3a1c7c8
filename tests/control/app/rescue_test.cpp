/*
 * Checks how exports cut short by a closed program are found again and offered to the user. A
 * marker file in the exports folder carries a process id in its name and the path of the export in
 * its content. find_rescued_export reads the markers, decides from the process and the marker's
 * age which are left over, removes those and returns an export to offer. offer_rescued_export then
 * asks what to do with that file. The tests write markers with chosen ids and ages, and script the
 * dialog answers through a DialogLog.
 */
#include "control/app/rescue.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "control/app/app.h"
#include "control/review/store.h"
#include "documents_fixture.h"

namespace tv {
namespace rescue_test {
namespace {

namespace fs = std::filesystem;
using testing_app::DialogLog;
using testing_app::FakeDialogs;
using testing_app::file_text;
using testing_app::TempDataDir;

// A process id no process has: pid_max itself is never given out.
std::uint32_t gone_pid() {
  std::ifstream in("/proc/sys/kernel/pid_max");
  // Kept when the file cannot be opened, since reading from a stream that failed to open leaves
  // the variable untouched.
  std::uint32_t max = 4194304;
  in >> max;
  return max;
}

// A marker of `age` naming `target`.
fs::path marker(const std::string& name, const fs::path& target, std::chrono::minutes age) {
  const fs::path p = exports_dir() / name;
  // The temporary stream is closed at the end of this statement. The text must be on disk before
  // the time is set below, or a later write would make the marker look new again.
  std::ofstream(p, std::ios::binary) << target.string();
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
  return p;
}

TEST(Rescue, MarkerNames) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> pid;
  };
  // A plus sign and leading zeros are accepted, so several names can stand for one id. The largest
  // id is 4294967295; one more no longer fits 32 bits and is refused, as are a minus sign,
  // trailing letters and a missing first dot.
  const Case cases[] = {
      {".export-en-cours-+42", 42},         {".export-en-cours-0042", 42},
      {".export-en-cours-4294967295", 4294967295u},
      {".export-en-cours-", std::nullopt},  {".export-en-cours-+", std::nullopt},
      {".export-en-cours--42", std::nullopt}, {".export-en-cours-4294967296", std::nullopt},
      {".export-en-cours-12a", std::nullopt}, {"export-en-cours-42", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(marker_pid(c.name), c.pid);
  }
}

TEST(Rescue, OrphanedMarkersAreRemovedAndTheirExportOffered) {
  struct Case {
    const char* what;
    std::string pid;
    int minutes;
    bool inside;  // the export lies in the exports folder
    bool offered;
    bool marker_stays;
  };
  const std::string own = std::to_string(::getpid());
  // The test's parent runs as this user for as long as the test does (a
  // process of another user, as init is to anyone but root, is no export).
  const std::string live = std::to_string(::getppid());
  // A live process protects its marker only for the first hour: at 59 minutes the marker stays, at
  // 61 it goes. The caller's own id gives no protection at any age tested. Id 0 in a signal call
  // means the caller's whole group, which would look alive, so it must not count as a running
  // export. An export outside the folder loses its marker but is not offered.
  const Case cases[] = {
      {"own process, seconds old", own, 0, true, true, false},
      {"running process, 59 minutes old", live, 59, true, false, true},
      {"running process, 61 minutes old", live, 61, true, true, false},
      {"process gone", std::to_string(gone_pid()), 0, true, true, false},
      {"a process group is no process", "0", 0, true, true, false},
      {"an export outside the exports folder", own, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataDir data;
    const fs::path target =
        c.inside ? exports_dir() / "a-review-pass1-2025-01-01.json" : data.path() / "elsewhere.json";
    std::ofstream(target) << "{}";
    const fs::path m = marker(".export-en-cours-" + c.pid, target, std::chrono::minutes(c.minutes));
    // Old enough to be removed if age alone decided; it stays because its name gives no process
    // id.
    const fs::path not_marker = marker(".export-en-cours-12a", target, std::chrono::minutes(120));
    const std::optional<std::string> found = find_rescued_export();
    EXPECT_EQ(found.has_value(), c.offered);
    // A failed EXPECT does not end the test, so the value is checked again before it is read.
    if (c.offered && found) {
      EXPECT_EQ(*found, target.string());
    }
    EXPECT_EQ(fs::exists(m), c.marker_stays);
    EXPECT_TRUE(fs::exists(not_marker));
    EXPECT_TRUE(fs::exists(target));  // exports are never removed here
  }
}

// A marker whose id now belongs to another user's process (one this user
// may not signal) was left by an export that is gone. Run as root, the
// check runs in a child that has become another user.
TEST(Rescue, AnotherUsersProcessIsNoExport) {
  TempDataDir data;
  const fs::path target = exports_dir() / "a-review-pass1-2025-01-01.json";
  std::ofstream(target) << "{}";
  // The marker is brand new, so its age cannot be what gets it removed.
  const fs::path m = marker(".export-en-cours-1", target, std::chrono::minutes(0));
  if (::geteuid() != 0) {
    EXPECT_EQ(find_rescued_export(), target.string());
    EXPECT_FALSE(fs::exists(m));
    return;
  }
  // Removing a file needs write access to its folder, and the child will no longer be root when it
  // removes the marker.
  for (const fs::path& p : {data.path(), exports_dir()}) fs::permissions(p, fs::perms::all);
  fs::permissions(target, fs::perms::all);
  // Empties the output buffers first, so the child does not inherit pending text that could be
  // printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group is changed first, because a process that has given up root may no longer change
    // it. Exit code 2 tells this failure from a failed check, which gives 1.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    // Test failures recorded in the child would be lost with its memory, so the result travels
    // back as an exit code. Leaving through _exit also keeps the child from running the parent's
    // cleanup.
    const std::optional<std::string> found = find_rescued_export();
    ::_exit(found == target.string() && !fs::exists(m) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code has a meaning only if the child ended by itself and not through a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Rescue, TheLaterOfTwoMarkersWinsAndAMissingExportIsDropped) {
  TempDataDir data;
  const fs::path older = exports_dir() / "older.json", newer = exports_dir() / "newer.json";
  std::ofstream(older) << "{}";
  std::ofstream(newer) << "{}";
  const std::string gone = std::to_string(gone_pid());
  marker(".export-en-cours-" + gone, older, std::chrono::minutes(30));
  marker(".export-en-cours-+" + gone, newer, std::chrono::minutes(10));
  // The plus sign and the extra zero give three file names for the same dead process. This marker
  // is the latest, at 1 minute, but its export does not exist, so the one from 10 minutes ago wins
  // over the one from 30.
  marker(".export-en-cours-0" + gone, exports_dir() / "deleted.json", std::chrono::minutes(1));
  EXPECT_EQ(find_rescued_export(), newer.string());
  // The markers that lost are gone too, so a later start does not offer them again.
  for (const auto& e : fs::directory_iterator(exports_dir()))
    EXPECT_FALSE(marker_pid(e.path().filename().string())) << e.path();
}

TEST(Rescue, TheOfferSavesShowsOrPostpones) {
  TempDataDir data;
  const fs::path kept = exports_dir() / "sans-titre-review-pass1-2025-01-01.json";
  std::ofstream(kept) << "{\"statuts\": {}}";
  struct Case {
    const char* what;
    // None stands for a dialog closed without a choice.
    std::optional<std::string> answer;
    std::optional<std::string> save_to;
    std::string notice;
    bool folder_shown;
  };
  const fs::path chosen = data.path() / "mine.json";
  const Case cases[] = {
      {"save as", "Save as…", chosen.string(), "Review exported: mine.json", false},
      {"save onto itself", "Save as…", kept.string(),
       "Review exported: sans-titre-review-pass1-2025-01-01.json", false},
      {"show", "Show the file", std::nullopt, "", true},
      {"closed", std::nullopt, std::nullopt, "Export kept in " + kept.string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto log = std::make_shared<DialogLog>();
    log->warnings.push_back(c.answer);
    // A save choice is queued only for the cases that should reach the save dialog.
    if (c.save_to) log->saves.push_back(SaveChoice{c.save_to, false});
    App app;
    app.lang = true;
    // A fixed clock makes the notice time exact: the closed case dates its notice 7 seconds ahead,
    // 5.0 + 7.0 = 12.0, so that it lasts longer.
    app.frame_time = 5.0;
    app.dialogs = std::make_unique<FakeDialogs>(log);
    offer_rescued_export(app, kept.string());
    // Stops the test here if no question was asked, since the next check reads the first one.
    ASSERT_EQ(log->questions.size(), 1u);
    EXPECT_EQ(log->questions[0],
              "Tarvenel Control closed while exporting the review. Nothing is lost: the review "
              "is saved, and the export file was kept.\n\n" +
                  kept.filename().string());
    EXPECT_EQ(app.notice.value_or(""), c.notice);
    if (c.save_to) {
      EXPECT_EQ(log->titles, std::vector<std::string>{"Save the recovered review"});
      EXPECT_EQ(file_text(*c.save_to), "{\"statuts\": {}}");
    }
    // The cases share this one file, so it must survive each answer. Saving onto itself is the
    // delicate one: opening the target for writing before reading the source would leave it empty.
    EXPECT_EQ(file_text(kept), "{\"statuts\": {}}");
    // The folder holding the export, never the export itself.
    EXPECT_EQ(log->shown_folders,
              c.folder_shown ? std::vector<std::string>{fs::canonical(exports_dir()).string()}
                             : std::vector<std::string>{});
    if (!c.answer) {
      EXPECT_EQ(app.notice_time, 12.0);  // stays about 10 s
    }
  }
}

}  // namespace
}  // namespace rescue_test
}  // namespace tv
