#include "control/review/store.h"

#include <gtest/gtest.h>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "control/review/settings.h"
#include "core/base/message.h"
#include "helpers.h"

namespace tv {
namespace store_test {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::FileSizeLimit;
using testing::fixture;
using testing::folder_names;
using testing::read_bytes;
using testing::TempDataDir;
using testing::write_bytes;

TEST(DataDir, FollowsTheEnvironment) {
  TempDataDir tmp;
  const std::string t = tmp.path().string();
  struct Case {
    std::optional<std::string> data, xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {t + "/given", t + "/xdg", t + "/home", t + "/given"},
      {std::nullopt, t + "/xdg", t + "/home", t + "/xdg/Tarvenel Control"},
      {std::nullopt, "relative/xdg", t + "/home", t + "/home/.local/share/Tarvenel Control"},
      {std::nullopt, "", t + "/home", t + "/home/.local/share/Tarvenel Control"},
      {std::nullopt, std::nullopt, t + "/home", t + "/home/.local/share/Tarvenel Control"},
      {std::string("\xFF"), t + "/xdg", t + "/home", t + "/xdg/Tarvenel Control"},  // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EnvGuard env;
    env.set("TARVENEL_CONTROL_DATA", c.data);
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(data_dir(), fs::path(c.expected));
    EXPECT_TRUE(fs::is_directory(c.expected));  // created with its parents
  }
}

TEST(DataDir, WithoutHomeVariableUsesTheAccount) {
  EnvGuard env;
  env.set("TARVENEL_CONTROL_DATA", std::nullopt);
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  const fs::path home = getpwuid(getuid())->pw_dir;
  const fs::path account = home / ".local/share/Tarvenel Control";
  const std::set<std::string> before = fs::exists(home) ? folder_names(home) : std::set<std::string>{};
  // The location only: the real home of whoever runs the tests stays as it was.
  EXPECT_EQ(data_dir_location(), account);
  EXPECT_EQ(fs::exists(home) ? folder_names(home) : std::set<std::string>{}, before);
}

TEST(DataDir, EverythingGoesBelowTheGivenFolder) {
  TempDataDir tmp;
  const fs::path review = review_path("Noto Sans", "key");
  EXPECT_EQ(review.parent_path(), tmp.path() / "revues");
  EXPECT_TRUE(fs::is_directory(tmp.path() / "revues"));
}

TEST(FileSlug, Table) {
  struct Case {
    const char* name;
    const char* slug;
  };
  const Case cases[] = {
      {"Noto Sans", "noto-sans"},
      {"Ünïcode Grötesk 2", "unicode-grotesk-2"},
      {"  --Foo  ", "foo"},
      {"", "fonte"},
      {"源ノ角ゴシック", "fonte"},
      {"Source ハン Sans", "source-sans"},
      {"Œuvre Straße", "oeuvre-strasse"},
      {"Sans_Titre.v2", "sans-titre-v2"},
      {"ABC\xFF" "def", "abc-def"},  // a broken byte separates like a space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_slug(c.name), c.slug);
  }
}

TEST(ReviewPath, HashIsFnv1aIn16Digits) {
  EXPECT_EQ(hex16(fnv1a64("")), "cbf29ce484222325");
  EXPECT_EQ(hex16(fnv1a64("a")), "af63dc4c8601ec8c");
  EXPECT_EQ(hex16(fnv1a64("/fonts/Font49.ttf")), "001dc3e970d5c933");  // leading zeros kept
  TempDataDir tmp;
  EXPECT_EQ(review_path("Noto Sans", "").filename(), "noto-sans-cbf29ce484222325.json");
}

TEST(ReviewKey, CanonicalSortedAndJoined) {
  TempDataDir tmp;
  const fs::path a = tmp.path() / "A.ttf";
  const fs::path b = tmp.path() / "B.ttf";
  write_bytes(a, "");
  write_bytes(b, "");
  fs::create_symlink(a, tmp.path() / "link.ttf");
  fs::create_directory(tmp.path() / "x");
  const fs::path missing = "no/such/../font.ttf";

  const std::string key = review_key({b, a});
  EXPECT_EQ(key, review_key({a, b}));
  EXPECT_EQ(key, fs::canonical(a).string() + "\n" + fs::canonical(b).string());
  EXPECT_EQ(review_key({tmp.path() / "x/../link.ttf"}), fs::canonical(a).string());
  EXPECT_EQ(review_key({missing}), "no/such/../font.ttf");

  // The joins review of the same document lives in another file.
  const fs::path glyphs = review_path("Noto", key);
  const fs::path joins = review_path("Noto", key + "\nliaisons");
  EXPECT_NE(glyphs, joins);
  EXPECT_EQ(glyphs.filename().string().substr(0, 5), "noto-");
  EXPECT_EQ(joins.filename().string().substr(0, 5), "noto-");
}

TEST(NewReview, OneWholeFontPassCreatedNow) {
  Review r = new_review("Noto", {"b.ttf", "/x/a.ttf"});
  EXPECT_EQ(r.family, "Noto");
  EXPECT_EQ(r.paths, (std::vector<std::string>{"b.ttf", "/x/a.ttf"}));  // as given, in order
  ASSERT_EQ(r.passes.size(), 1u);
  EXPECT_FALSE(r.passes[0].list.has_value());
  EXPECT_EQ(r.passes[0].created.size(), 20u);
  EXPECT_EQ(r.current, 0u);
  EXPECT_EQ(new_review("", {std::string("/f\xFF.ttf")}).paths[0], "/f\xEF\xBF\xBD.ttf");
}

TEST(LoadReview, FixesUpPassesAndCurrent) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  write_bytes(path, "{\"family\": \"F\", \"passes\": []}");
  std::optional<Review> r = load_review(path);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->passes.size(), 1u);
  EXPECT_FALSE(r->passes[0].list.has_value());
  EXPECT_FALSE(r->passes[0].created.empty());
  EXPECT_EQ(r->current, 0u);

  write_bytes(path, "{\"passes\": [{}, {}, {}], \"current\": 9}");
  r = load_review(path);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->current, 2u);

  fs::path aside;
  EXPECT_FALSE(load_review(tmp.path() / "missing.json", &aside));
  EXPECT_TRUE(aside.empty());
}

TEST(LoadReview, RejectedFileIsKeptAsideAndNothingIsLost) {
  const std::string cases[] = {
      "{\"passes\": [",                                     // syntax error
      "{\"family\": \"\xFF\"}",                              // not UTF-8
      "{\"passes\": [{\"st\": {\"a\": {\"n\": \"x\"}}}]}",  // `s` missing
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    TempDataDir tmp;
    const fs::path path = review_path("Noto Sans", "k");
    write_bytes(path, bytes);

    fs::path aside;
    EXPECT_FALSE(load_review(path, &aside));
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.parent_path(), path.parent_path());
    EXPECT_EQ(aside.filename().string().rfind(path.filename().string() + ".illisible-", 0), 0u)
        << aside;
    EXPECT_EQ(read_bytes(aside), bytes);
    EXPECT_FALSE(fs::exists(path));

    // The new review saved in its place leaves the kept file alone.
    ASSERT_TRUE(save_review(new_review("Noto Sans", {}), path).ok());
    EXPECT_EQ(read_bytes(aside), bytes);
    EXPECT_TRUE(load_review(path));
  }
}

TEST(LoadReview, ReportsTheBytesOfAFileWithMembersItDoesNotKnow) {
  struct Case {
    const char* bytes;
    bool unknown;
  };
  const Case cases[] = {
      {"{\"family\": \"F\", \"passes\": [{}]}", false},
      {"[\"F\", [], [], 0, []]", false},  // array form
      {"{\"family\": \"F\", \"tags\": [\"x\"]}", true},
      {"{\"passes\": [{\"created\": \"\", \"colour\": 3}]}", true},
      {"{\"passes\": [{\"st\": {\"a\": {\"s\": \"ok\", \"by\": \"me\"}}}]}", true},
      {"{\"passes\": [{\"st\": {\"a\": {\"s\": \"fix\", \"m\": [{\"x\": 1, \"y\": 2, \"r\": 5}]}}}]}",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDataDir tmp;
    const fs::path path = tmp.path() / "r.json";
    write_bytes(path, c.bytes);
    ReviewLoad load;
    ASSERT_TRUE(load_review(path, load));
    EXPECT_TRUE(load.kept_aside.empty());
    ASSERT_EQ(load.newer_original.has_value(), c.unknown);
    if (c.unknown) {
      EXPECT_EQ(*load.newer_original, c.bytes);
    }
    EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"r.json"});  // reading writes nothing
  }
}

TEST(LoadReview, ReadOnlyLeavesARejectedFileWhereItIs) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  write_bytes(path, "{\"passes\": [");
  ReviewLoad load;
  load.read_only = true;
  EXPECT_FALSE(load_review(path, load));
  EXPECT_TRUE(load.kept_aside.empty());
  EXPECT_EQ(read_bytes(path), "{\"passes\": [");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"r.json"});
}

TEST(KeepOriginalAside, WritesTheBytesBesideUnderANameOfTheirOwn) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  write_bytes(path, "now");
  Result<fs::path> first = keep_original_aside(path, "one");
  Result<fs::path> second = keep_original_aside(path, "two");  // same second
  ASSERT_TRUE(first.ok()) << first.message();
  ASSERT_TRUE(second.ok()) << second.message();
  EXPECT_NE(first.value(), second.value());
  EXPECT_EQ(first.value().parent_path(), tmp.path());
  EXPECT_EQ(first.value().filename().string().rfind("r.json.version-recente-", 0), 0u)
      << first.value();
  EXPECT_EQ(read_bytes(first.value()), "one");
  EXPECT_EQ(read_bytes(second.value()), "two");
  EXPECT_EQ(read_bytes(path), "now");

  // A folder that cannot hold it: the message names the copy.
  Result<fs::path> failed = keep_original_aside(path / "inside.json", "x");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.message().find("inside.json.version-recente-"), std::string::npos)
      << failed.message();
  EXPECT_NE(message_outline(failed.message()).find("system_not_a_folder"), std::string::npos) << failed.message();
}

TEST(LoadReview, SecondRejectionInTheSameSecondGetsItsOwnName) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  fs::path first, second;
  write_bytes(path, "one");
  load_review(path, &first);
  write_bytes(path, "two");
  load_review(path, &second);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(read_bytes(first), "one");
  EXPECT_EQ(read_bytes(second), "two");
}

TEST(SaveReview, WritesThroughATemporaryFile) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "noto-sans-0123456789abcdef.json";
  Review r = new_review("Noto Sans", {"/fonts/NotoSans.glyphs"});
  r.passes[0].created = "2024-03-05T09:07:02Z";
  write_bytes(path, "old");
  fs::create_hard_link(path, tmp.path() / "other-name");

  ASSERT_TRUE(save_review(r, path).ok());
  EXPECT_EQ(read_bytes(path), fixture("empty_pass.json"));
  // A new file took the name: the old one was never rewritten in place.
  EXPECT_EQ(read_bytes(tmp.path() / "other-name"), "old");
  EXPECT_EQ(folder_names(tmp.path()),
            (std::set<std::string>{"noto-sans-0123456789abcdef.json", "other-name"}));
  EXPECT_EQ(load_review(path), r);
}

// A review large enough that a 4 KB limit on file sizes cuts it short.
Review long_review() {
  std::vector<fs::path> paths;
  for (int i = 0; i < 200; ++i) paths.push_back("/fonts/Family-" + std::to_string(i) + ".ufo");
  return new_review("F", paths);
}

TEST(SaveReview, FullDiskKeepsTheOldFileAndLeavesNoPartialOne) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  write_bytes(path, "previous review");
  {
    FileSizeLimit full(4096);
    Status s = save_review(long_review(), path);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(message_outline(s.message()), path.string() + " : system_too_large");
  }
  EXPECT_EQ(read_bytes(path), "previous review");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"r.json"});  // nothing holds the disk
  // Room again: the next save goes through.
  ASSERT_TRUE(save_review(long_review(), path).ok());
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"r.json"});
}

TEST(SaveReview, NeverWritesThroughANameAlreadyInTheFolder) {
  // Names another program (or an attacker sharing the folder) could have
  // planted where a temporary file might go: each stays as it was.
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  const fs::path victim = tmp.path() / "victim";
  write_bytes(victim, "untouched");
  const std::string pid = std::to_string(getpid());
  for (const std::string& name : std::vector<std::string>{"r.json.tmp", "r.tmp", "r.json.tmp-" + pid + "-1", "r.json.tmp-" + pid}) {
    fs::create_symlink(victim, tmp.path() / name);
  }
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(save_review(new_review("F", {}), path).ok());
  EXPECT_EQ(read_bytes(victim), "untouched");
  EXPECT_TRUE(load_review(path));
  EXPECT_EQ(folder_names(tmp.path()).size(), 6u);  // the review, the victim and the four links
}

TEST(SaveReview, TwoProcessesSavingTogetherNeverMixTheirBytes) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  const Review mine = new_review("Mine", {"/a.ufo"});
  const Review theirs = long_review();
  ASSERT_TRUE(save_review(mine, path).ok());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failures = 0;
    for (int i = 0; i < 300; ++i) failures += save_review(theirs, path).ok() ? 0 : 1;
    _exit(failures == 0 ? 0 : 1);
  }
  int unreadable = 0;
  for (int i = 0; i < 300; ++i) {
    EXPECT_TRUE(save_review(mine, path).ok());
    Result<Review> read = parse_review_text(read_bytes(path));
    if (!read.ok() || (*read != mine && *read != theirs)) ++unreadable;
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(unreadable, 0);
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"r.json"});
}

TEST(SaveReview, UnwritableFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDataDir tmp;
  const fs::path folder = tmp.path() / "revues";
  fs::create_directories(folder);
  const fs::path path = folder / "r.json";
  write_bytes(path, "previous review");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  Status s = save_review(new_review("F", {}), path);
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(message_outline(s.message()).find("system_permission"), std::string::npos) << s.message();
  EXPECT_EQ(read_bytes(path), "previous review");
}

// What the user named is written as it is: a file is replaced whole, a link
// keeps leading where it did and its target gets the text, a device takes
// it as it comes; a folder or a path through a file fails with the reason.
TEST(WriteUserFile, EachKindOfPlace) {
  TempDataDir tmp;
  const fs::path dir = tmp.path();
  write_bytes(dir / "old.txt", "old");
  write_bytes(dir / "target.txt", "old");
  fs::create_symlink(dir / "target.txt", dir / "link.txt");
  fs::create_directories(dir / "folder");
  struct Case {
    const char* what;
    fs::path path;
    int error;
    fs::path holds;  // where the text lands; empty: nowhere to read it
  };
  const Case cases[] = {
      {"a regular file", dir / "old.txt", 0, dir / "old.txt"},
      {"a missing file", dir / "new.txt", 0, dir / "new.txt"},
      {"a link", dir / "link.txt", 0, dir / "target.txt"},
      {"a device", "/dev/null", 0, {}},
      {"a folder", dir / "folder", EISDIR, {}},
      {"through a file", dir / "old.txt" / "x", ENOTDIR, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(write_at_user_path(c.path, "text"), c.error);
    if (!c.holds.empty()) {
      EXPECT_EQ(read_bytes(c.holds), "text");
    }
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.txt")));
  EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
  const Status failed = write_user_file(dir / "folder", "text");
  EXPECT_EQ(message_outline(failed.message()), (dir / "folder").string() + " : system_is_a_folder");
  for (const auto& e : fs::directory_iterator(dir))  // no temporary file left
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// The pid of a process that has ended and been reaped.
pid_t dead_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// A FIFO or a device in place of a review or of the settings would hold
// the start or be read without end: each reads as absent, at once.
TEST(LoadReview, FifosAndDevicesReadAsAbsent) {
  TempDataDir tmp;
  ASSERT_EQ(::mkfifo((tmp.path() / "settings.json").c_str(), 0600), 0);
  EXPECT_EQ(load_settings(), default_settings());
  const fs::path fifo = tmp.path() / "r.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ReviewLoad load;
  load.read_only = true;
  EXPECT_FALSE(load_review(fifo, load));
  fs::create_symlink("/dev/zero", tmp.path() / "z.json");
  EXPECT_FALSE(load_review(tmp.path() / "z.json", load));
}

TEST(SaveReview, MakesTheReviewFolderAgainWhenItWasRemoved) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "revues" / "r.json";
  Review r = new_review("F", {"/f.ufo"});
  ASSERT_TRUE(save_review(r, path).ok());
  fs::remove_all(tmp.path() / "revues");
  r.passes[0].pos = "seconde";
  ASSERT_TRUE(save_review(r, path).ok());
  EXPECT_EQ(load_review(path), r);
}

// A kill during a save leaves its temporary file: the next opening of the
// review removes those of ended processes, never one a live process may
// still be writing, nor other files.
TEST(LoadReview, RemovesTheTemporaryFilesOfEndedProcesses) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  ASSERT_TRUE(save_review(new_review("F", {"/f.ufo"}), path).ok());
  const std::string dead = "r.json.tmp-" + std::to_string(dead_pid()) + "-3";
  const std::string live = "r.json.tmp-" + std::to_string(::getpid()) + "-9";
  const std::string other = "autre.json.tmp-" + std::to_string(dead_pid()) + "-1";
  const std::string odd = "r.json.tmp-x-1";
  for (const std::string& name : {dead, live, other, odd}) write_bytes(tmp.path() / name, "{");
  ASSERT_TRUE(load_review(path));
  EXPECT_EQ(folder_names(tmp.path()), (std::set<std::string>{"r.json", live, other, odd}));
}

// The copies kept aside and the rescue copies are written through
// temporaries too, and so are the settings: a kill leaves theirs, which go
// as well.
TEST(LoadReview, RemovesTheTemporaryFilesOfEveryFileTheStoreWrites) {
  TempDataDir tmp;
  const fs::path revues = tmp.path() / "revues";
  fs::create_directories(revues);
  const fs::path path = revues / "r.json";
  ASSERT_TRUE(save_review(new_review("F", {"/f.ufo"}), path).ok());
  const std::string dead = std::to_string(dead_pid());
  const std::string live = "r.json.autre-instance-2026-01-02T03-04-05Z.tmp-" + std::to_string(::getpid()) + "-2";
  for (const std::string& name :
       {"r.json.autre-instance-2026-01-02T03-04-05Z.tmp-" + dead + "-7",
        "r.json.sauvetage-2026-01-02T03-04-05Z.tmp-" + dead + "-1", "autre.json.tmp-" + dead + "-1", live})
    write_bytes(revues / name, "{");
  ASSERT_TRUE(load_review(path));
  EXPECT_EQ(folder_names(revues), (std::set<std::string>{"r.json", "autre.json.tmp-" + dead + "-1", live}));

  write_bytes(tmp.path() / ("settings.json.tmp-" + dead + "-4"), "{");
  save_settings(default_settings());
  EXPECT_EQ(folder_names(tmp.path()), (std::set<std::string>{"revues", "settings.json"}));
}

// Two instances on one review: the second save finds the first one's bytes
// where it read its own, keeps them under a name of their own and says so.
TEST(SaveReview, NoticesAnotherInstancesSaveAndKeepsBoth) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  ASSERT_TRUE(save_review(new_review("F", {"/f.ufo"}), path).ok());
  ReviewLoad a_load, b_load;
  std::optional<Review> a = load_review(path, a_load);
  std::optional<Review> b = load_review(path, b_load);
  ASSERT_TRUE(a && b);
  ReviewSaves a_saves{a_load.seen, {}};
  ReviewSaves b_saves{b_load.seen, {}};

  a->passes[0].pos = "travail de A";
  ASSERT_TRUE(save_review(*a, path, &a_saves).ok());
  EXPECT_TRUE(a_saves.other_kept.empty());
  const std::string a_bytes = read_bytes(path);

  b->passes[0].pos = "travail de B";
  ASSERT_TRUE(save_review(*b, path, &b_saves).ok());
  ASSERT_FALSE(b_saves.other_kept.empty());
  EXPECT_EQ(b_saves.other_kept.parent_path(), tmp.path());
  EXPECT_EQ(b_saves.other_kept.filename().string().rfind("r.json.autre-instance-", 0), 0u);
  EXPECT_EQ(read_bytes(b_saves.other_kept), a_bytes);
  EXPECT_EQ(load_review(path), b);

  // B's next save finds its own bytes: nothing more is kept aside.
  b->passes[0].pos = "encore B";
  ASSERT_TRUE(save_review(*b, path, &b_saves).ok());
  EXPECT_TRUE(b_saves.other_kept.empty());
  EXPECT_EQ(folder_names(tmp.path()).size(), 2u);

  // A file that another instance created after this one found none.
  const fs::path fresh = tmp.path() / "n.json";
  ReviewSaves none;
  write_bytes(fresh, a_bytes);
  ASSERT_TRUE(save_review(*b, fresh, &none).ok());
  EXPECT_FALSE(none.other_kept.empty());
}

// The position of each review stored in the folder (the review file and its
// copies), by file name.
std::map<std::string, std::string> stored_positions(const fs::path& folder) {
  std::map<std::string, std::string> positions;
  for (const std::string& name : folder_names(folder)) {
    ReviewLoad load;
    load.read_only = true;
    std::optional<Review> review = load_review(folder / name, load);
    positions[name] = review && !review->passes.empty() ? review->passes[0].pos.value_or("?") : "unreadable";
  }
  return positions;
}

// A review loaded for an instance of its own, signing its saves as `name`.
std::pair<Review, ReviewSaves> instance(const fs::path& path, const std::string& name) {
  ReviewLoad load;
  std::optional<Review> review = load_review(path, load);
  ReviewSaves saves;
  saves.seen = load.seen;
  saves.signature = name;
  return {review.value_or(Review{}), saves};
}

// Two instances save at once: the second one's save comes while the first
// is between its check for another version and its rename (it waits there
// for the second one, a thread with a descriptor of its own, to finish or
// to be held). Neither version is lost: the last one stands in the file and
// the other is kept beside it.
TEST(SaveReview, ASaveOfAnotherInstanceBetweenTheCheckAndTheRenameIsKept) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  ASSERT_TRUE(save_review(new_review("F", {"/f.ufo"}), path).ok());
  auto [a, a_saves] = instance(path, "A");
  // Named, not bound: the other instance's thread takes them.
  std::pair<Review, ReviewSaves> other_instance = instance(path, "B");
  Review& b = other_instance.first;
  ReviewSaves& b_saves = other_instance.second;
  a.passes[0].pos = "travail de A";
  b.passes[0].pos = "travail de B";
  std::thread other;
  std::atomic<bool> other_done{false};
  Status other_saved = ok_status();
  a_saves.before_rename = [&] {
    if (other.joinable()) return;  // once
    other = std::thread([&] {
      other_saved = save_review(b, path, &b_saves);
      other_done = true;
    });
    for (int i = 0; i < 100 && !other_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  ASSERT_TRUE(save_review(a, path, &a_saves).ok());
  other.join();
  ASSERT_TRUE(other_saved.ok()) << other_saved.message();
  std::multiset<std::string> positions;
  for (const auto& [name, pos] : stored_positions(tmp.path())) positions.insert(pos);
  EXPECT_EQ(positions, (std::multiset<std::string>{"travail de A", "travail de B"}));
}

// Three instances that save in turn: each keeps one copy of each other
// instance's version it replaced, brought up to date at each save, not one
// copy a save; the latest version of each instance stays on the disk. A
// later run of an instance is another writer.
TEST(SaveReview, OneCopyIsKeptPerOtherInstanceAndRun) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  ASSERT_TRUE(save_review(new_review("F", {"/f.ufo"}), path).ok());
  if (::setxattr(path.c_str(), "user.tarvenel.test", "1", 1, 0) != 0)
    GTEST_SKIP() << "the temporary folder keeps no extended attributes";
  ::removexattr(path.c_str(), "user.tarvenel.test");
  std::vector<std::pair<Review, ReviewSaves>> instances;
  for (const char* name : {"A", "B", "C"}) instances.push_back(instance(path, name));
  std::size_t told = 0;
  for (int round = 1; round <= 5; ++round) {
    for (auto& [review, saves] : instances) {
      review.passes[0].pos = saves.signature + std::to_string(round);
      ASSERT_TRUE(save_review(review, path, &saves).ok());
      told += !saves.other_kept.empty();
    }
  }
  // A keeps C's versions, B keeps A's, C keeps B's.
  EXPECT_EQ(told, 3u);
  std::map<std::string, std::string> positions = stored_positions(tmp.path());
  EXPECT_EQ(positions.size(), 4u);
  EXPECT_EQ(positions["r.json"], "C5");
  std::set<std::string> kept;
  for (const auto& [name, pos] : positions)
    if (name != "r.json") kept.insert(pos);
  EXPECT_EQ(kept, (std::set<std::string>{"A5", "B5", "C4"}));

  // A new run of A: C's next version gets a copy of its own.
  auto [again, again_saves] = instance(path, "A, second run");
  auto& [c, c_saves] = instances[2];
  c.passes[0].pos = "C6";
  ASSERT_TRUE(save_review(c, path, &c_saves).ok());
  again.passes[0].pos = "A6";
  ASSERT_TRUE(save_review(again, path, &again_saves).ok());
  ASSERT_FALSE(again_saves.other_kept.empty());
  positions = stored_positions(tmp.path());
  EXPECT_EQ(positions.size(), 5u);
  EXPECT_EQ(positions[again_saves.other_kept.filename().string()], "C6");
  EXPECT_EQ(positions["r.json"], "A6");
}

// One window writes the glyph review and the joins review of a font through
// one ReviewSaves. Another instance's versions of each file are kept in a
// copy of that file's own: B's glyph review is never replaced by its joins
// review, and A is told once of each file.
TEST(SaveReview, TheCopiesOfAnotherInstanceArePerReviewFile) {
  TempDataDir tmp;
  const fs::path glyphs = tmp.path() / "f-glyphes.json";
  const fs::path joins = tmp.path() / "f-liaisons.json";
  if (::setxattr(tmp.path().c_str(), "user.tarvenel.test", "1", 1, 0) != 0 && errno == ENOTSUP)
    GTEST_SKIP() << "the temporary folder keeps no extended attributes";
  struct Instance {
    ReviewSaves saves;
    Review glyphs, joins;
  };
  auto started = [&](const std::string& name) {
    Instance i;
    i.saves.signature = name;
    i.glyphs = new_review("F", {"/f.ufo"});
    i.joins = new_review("F", {"/f.ufo"});
    return i;
  };
  Instance a = started("A"), b = started("B");
  // Each switch of mode starts the next file from what was read of it.
  auto save = [](Instance& i, Review& r, const fs::path& path, const char* pos, bool switched) {
    if (switched) i.saves.seen.reset();  // both files were missing when read
    r.passes[0].pos = pos;
    Status saved = save_review(r, path, &i.saves);
    EXPECT_TRUE(saved.ok()) << saved.message();
  };
  save(b, b.glyphs, glyphs, "B: two glyphs approved", true);
  save(b, b.joins, joins, "B: a pair flagged", true);
  save(a, a.glyphs, glyphs, "A: a glyph approved", true);
  const fs::path told_for_glyphs = a.saves.other_kept;
  EXPECT_TRUE(a.saves.other_first);
  save(a, a.joins, joins, "A: a pair flagged", true);
  EXPECT_TRUE(a.saves.other_first);
  ASSERT_FALSE(told_for_glyphs.empty());
  std::map<std::string, std::string> positions = stored_positions(tmp.path());
  EXPECT_EQ(positions[told_for_glyphs.filename().string()], "B: two glyphs approved");
  std::multiset<std::string> everything;
  for (const auto& [name, pos] : positions) everything.insert(pos);
  EXPECT_EQ(everything, (std::multiset<std::string>{"A: a glyph approved", "A: a pair flagged",
                                                     "B: two glyphs approved", "B: a pair flagged"}));
  // B's later glyph version goes to the glyph copy, and is not told again.
  save(b, b.glyphs, glyphs, "B: three glyphs approved", false);
  b.saves.seen = fnv1a64(read_bytes(glyphs));  // B read A's version back
  save(a, a.glyphs, glyphs, "A: two glyphs approved", false);
  EXPECT_TRUE(a.saves.other_kept.empty());  // brought up to date
  EXPECT_FALSE(a.saves.other_first);
  EXPECT_EQ(stored_positions(tmp.path())[told_for_glyphs.filename().string()], "B: three glyphs approved");
}

// Another instance in the middle of its save holds the lock on the review's
// folder (not on the file: a save replaces the file by another, and the lock
// would stay with the old one). A save waits for it, then fails as busy
// and leaves the file as it was; once the lock is free it goes through.
TEST(SaveReview, WaitsForTheLockOnTheFolderAndFailsAsBusy) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "r.json";
  ASSERT_TRUE(save_review(new_review("F", {"/f.ufo"}), path).ok());
  const std::string before = read_bytes(path);
  StoreSeams& seams = store_seams();
  const StoreSeams kept = seams;
  seams.lock_wait = std::chrono::milliseconds(50);
  int waits = 0;
  seams.on_wait = [&] { ++waits; };
  const int other = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ReviewSaves saves;
  saves.seen = fnv1a64(before);
  Review r = new_review("F", {"/f.ufo"});
  r.passes[0].pos = "mine";
  const Status busy = save_review(r, path, &saves);
  EXPECT_FALSE(busy.ok());
  EXPECT_EQ(message_outline(busy.message()), path.string() + " : system_busy");
  EXPECT_TRUE(saves.waited);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(read_bytes(path), before);
  ::close(other);
  EXPECT_TRUE(save_review(r, path, &saves).ok());
  EXPECT_FALSE(saves.waited);
  EXPECT_EQ(load_review(path), r);
  seams = kept;
}

int no_lock(int, int) {
  errno = ENOLCK;
  return -1;
}

// A network share without a lock daemon: flock fails. Three writers save in
// turn, and while each is about to put its file in place the two others
// save theirs: every writer's last version stays, in the file or in a copy.
// Then the same three at once, on threads of their own.
TEST(SaveReview, WithoutALockNoWritersLastVersionIsLost) {
  StoreSeams& seams = store_seams();
  const StoreSeams kept = seams;
  seams.lock = no_lock;
  for (const bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "at once" : "in turn, the others within each save");
    TempDataDir tmp;
    const fs::path path = tmp.path() / "r.json";
    ASSERT_TRUE(save_review(new_review("F", {"/f.ufo"}), path).ok());
    std::vector<std::pair<Review, ReviewSaves>> writers;
    for (const char* name : {"A", "B", "C"}) writers.push_back(instance(path, name));
    std::vector<std::string> last(3);
    auto save = [&](std::size_t w, int round) {
      auto& [review, saves] = writers[w];
      review.passes[0].pos = saves.signature + std::to_string(round);
      Status saved = save_review(review, path, &saves);
      EXPECT_TRUE(saved.ok()) << saved.message();
      last[w] = *review.passes[0].pos;
    };
    const int rounds = threads ? 20 : 4;
    if (threads) {
      std::vector<std::thread> running;
      for (std::size_t w = 0; w < 3; ++w)
        running.emplace_back([&, w] {
          for (int round = 1; round <= rounds; ++round) save(w, round);
        });
      for (std::thread& t : running) t.join();
    } else {
      int inner = 100;
      for (int round = 1; round <= rounds; ++round)
        for (std::size_t w = 0; w < 3; ++w) {
          writers[w].second.before_rename = [&, w] {
            for (std::size_t o = 1; o < 3; ++o) save((w + o) % 3, ++inner);
          };
          save(w, round);
          writers[w].second.before_rename = nullptr;
        }
    }
    std::set<std::string> stored;
    for (const auto& [name, pos] : stored_positions(tmp.path())) {
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
      stored.insert(pos);
    }
    for (const std::string& pos : last) EXPECT_TRUE(stored.count(pos)) << pos << " is lost";
  }
  seams = kept;
}

// Without a lock, one writer alone: its saves, whether it found the file or
// not, keep no copy of its own versions and never say another instance
// saved, however quickly they follow each other.
TEST(SaveReview, WithoutALockASingleWriterKeepsNoCopyAndTellsOfNoOther) {
  StoreSeams& seams = store_seams();
  const StoreSeams kept = seams;
  seams.lock = no_lock;
  for (const bool found : {false, true}) {
    SCOPED_TRACE(found ? "the file read at start" : "no file at start");
    TempDataDir tmp;
    const fs::path path = tmp.path() / "r.json";
    if (found) {
      ASSERT_TRUE(save_review(new_review("F", {"/f.ufo"}), path).ok());
    }
    auto [review, saves] = instance(path, "A");
    if (!found) review = new_review("F", {"/f.ufo"});
    for (int round = 1; round <= 12; ++round) {
      SCOPED_TRACE(round);
      review.passes[0].pos = "A" + std::to_string(round);
      // Now and then the same bytes again.
      if (round % 4 == 0) review.passes[0].pos = "A" + std::to_string(round - 1);
      const Status saved = save_review(review, path, &saves);
      ASSERT_TRUE(saved.ok()) << saved.message();
      EXPECT_TRUE(saves.other_kept.empty()) << saves.other_kept;
      EXPECT_FALSE(saves.other_first);
      EXPECT_FALSE(saves.waited);
    }
    EXPECT_TRUE(saves.told.empty());
    EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"r.json"});
    EXPECT_EQ(load_review(path), review);
  }
  seams = kept;
}

}  // namespace
}  // namespace store_test
}  // namespace tv
