#include "control/source/modification_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tv {
namespace {

namespace fs = std::filesystem;

class ModificationTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("tv-mtime-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_ / "locked", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  fs::path file(const fs::path& rel) {
    fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p;
  }
  // Sets the path's own time (a link itself, not its target).
  static void set_time(const fs::path& p, std::int64_t s, std::int64_t ns = 0) {
    timespec times[2] = {{static_cast<time_t>(s), static_cast<long>(ns)},
                         {static_cast<time_t>(s), static_cast<long>(ns)}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
  }
  fs::path root_;
};

TEST_F(ModificationTimeTest, FileGivesItsOwnTimeAndMissingPathNone) {
  fs::path f = file("a.tarvenel");
  set_time(f, 1'700'000'000, 123'456'789);
  EXPECT_EQ(latest_modification_time(f), (ModificationTime{1'700'000'000, 123'456'789}));
  EXPECT_EQ(latest_modification_time(root_ / "missing.ufo"), std::nullopt);
}

TEST_F(ModificationTimeTest, FileInsideGlyphsFolderOfUfoCounts) {
  fs::path glif = file("Font.ufo/glyphs/a.glif");
  fs::path meta = file("Font.ufo/metainfo.plist");
  set_time(meta, 1000);
  set_time(glif, 5000, 7);
  set_time(root_ / "Font.ufo/glyphs", 1000);
  set_time(root_ / "Font.ufo", 1000);
  EXPECT_EQ(latest_modification_time(root_ / "Font.ufo"), (ModificationTime{5000, 7}));
  // Nanoseconds decide within one second.
  set_time(meta, 5000, 8);
  EXPECT_EQ(latest_modification_time(root_ / "Font.ufo"), (ModificationTime{5000, 8}));
}

TEST_F(ModificationTimeTest, ThirdLevelDoesNotCount) {
  fs::path deep = file("f/sub/subsub/file");
  set_time(deep, 9000);
  set_time(root_ / "f/sub/subsub", 2000);
  set_time(root_ / "f/sub", 1000);
  set_time(root_ / "f", 1000);
  EXPECT_EQ(latest_modification_time(root_ / "f"), (ModificationTime{2000, 0}));
}

TEST_F(ModificationTimeTest, LinksFollowedAtTheTopOnly) {
  fs::path target = file("target.glif");
  set_time(target, 8000);
  fs::create_directories(root_ / "pkg");
  fs::create_symlink(target, root_ / "pkg/link.glif");
  set_time(root_ / "pkg/link.glif", 3000);
  set_time(root_ / "pkg", 1000);
  // Inside the folder the link's own time counts, not its target's.
  EXPECT_EQ(latest_modification_time(root_ / "pkg"), (ModificationTime{3000, 0}));
  // The path itself is followed.
  EXPECT_EQ(latest_modification_time(root_ / "pkg/link.glif"), (ModificationTime{8000, 0}));
}

TEST_F(ModificationTimeTest, LinkedSubFolderIsListed) {
  fs::path inside = file("real/inner.glif");
  set_time(inside, 7000);
  set_time(root_ / "real", 1000);
  fs::create_directories(root_ / "pkg");
  fs::create_directory_symlink(root_ / "real", root_ / "pkg/glyphs");
  set_time(root_ / "pkg/glyphs", 1000);
  set_time(root_ / "pkg", 1000);
  EXPECT_EQ(latest_modification_time(root_ / "pkg"), (ModificationTime{7000, 0}));
}

TEST_F(ModificationTimeTest, FolderThatCannotBeListedGivesNone) {
  if (geteuid() == 0) GTEST_SKIP() << "root lists any folder";
  fs::path locked = root_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::none);
  EXPECT_EQ(latest_modification_time(locked), std::nullopt);
  // A sub-folder that cannot be listed is skipped, not fatal.
  set_time(locked, 4000);
  set_time(root_, 1000);
  EXPECT_EQ(latest_modification_time(root_), (ModificationTime{4000, 0}));
}

}  // namespace
}  // namespace tv
