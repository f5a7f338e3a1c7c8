/*
 * Small trees of files, folders and links are given fixed times, and the newest time reported for
 * a path is compared with the expected one. The fixture makes a fresh folder for each test and
 * removes it afterwards. Creating an entry sets the time of its parent folder to the present, far
 * later than the small numbers used here, so a test builds its tree first and sets times
 * afterwards. The last test covers designspace files, whose time also depends on the UFOs they
 * name.
 */
#include "control/source/modification_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tv {
namespace modification_time_test {
namespace {

namespace fs = std::filesystem;

class ModificationTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("tv-mtime-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    // The folder that one test locks must be opened again, or its contents could not be listed for
    // removal. In the other tests it does not exist, and the error code keeps that from throwing.
    fs::permissions(root_ / "locked", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  // Creates missing parent folders too, and so changes their times; call it before set_time() on
  // any of them.
  fs::path file(const fs::path& rel) {
    fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p;
  }
  // Sets the path's own time (a link itself, not its target).
  static void set_time(const fs::path& p, std::int64_t s, std::int64_t ns = 0) {
    // The first entry is the access time and the second the modification time; both get the same
    // value.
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
  // Both folders got the present time when their contents were created. Without these two lines
  // they would outrank the 5000 of the glyph file.
  set_time(root_ / "Font.ufo/glyphs", 1000);
  set_time(root_ / "Font.ufo", 1000);
  EXPECT_EQ(latest_modification_time(root_ / "Font.ufo"), (ModificationTime{5000, 7}));
  // Nanoseconds decide within one second.
  set_time(meta, 5000, 8);
  EXPECT_EQ(latest_modification_time(root_ / "Font.ufo"), (ModificationTime{5000, 8}));
}

// Counting stops two levels below the path: the folder subsub is on the second level and gives
// 2000, while the file in it, at 9000, is ignored.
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
  // Sets the link to 3000 and leaves its target at 8000, so the two results below show which of
  // them was read.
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
  // The real folder and the link to it are both set low, so 7000 can come just from the file
  // reached through the link.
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
  // The 4000 is the locked folder's own time, which can be read without listing it.
  EXPECT_EQ(latest_modification_time(root_), (ModificationTime{4000, 0}));
}

// A designer edits the masters: a glyph rewritten in any UFO a designspace
// names is a change of the document, wherever the UFO lies.
TEST_F(ModificationTimeTest, DesignspaceCountsEveryUfoItNames) {
  const fs::path light = file("src/masters/Light.ufo/glyphs/a.glif");
  const fs::path bold = file("other/Bold.ufo/glyphs/a.glif");
  // The relative name masters/Light.ufo is resolved against the folder of this file, src, and not
  // against the working directory.
  const fs::path ds = root_ / "src" / "Fam.designspace";
  std::ofstream(ds) << "<?xml version='1.0'?>\n<designspace format=\"4.1\">\n<axes><axis tag=\"wght\" "
                       "name=\"W\" minimum=\"1\" maximum=\"2\" default=\"1\"/></axes>\n<sources>\n"
                       "<source filename=\"masters/Light.ufo\"><location><dimension name=\"W\" "
                       "xvalue=\"1\"/></location></source>\n<source filename=\""
                    << (root_ / "other" / "Bold.ufo").string()
                    << "\"><location><dimension name=\"W\" xvalue=\"2\"/></location></source>\n"
                       "</sources>\n</designspace>\n";
  // The folders src, src/masters and other keep their present-day times. The expected 2000
  // therefore also shows that folders merely holding a UFO or the designspace do not count.
  for (const fs::path& p : {light, bold, light.parent_path(), bold.parent_path(),
                            light.parent_path().parent_path(), bold.parent_path().parent_path(),
                            root_ / "src/masters/Light.ufo", root_ / "other/Bold.ufo"})
    set_time(p, 1000);
  set_time(ds, 2000);
  EXPECT_EQ(source_modification_time(ds), (ModificationTime{2000, 0}));
  set_time(bold, 3000, 5);  // the absolute one
  EXPECT_EQ(source_modification_time(ds), (ModificationTime{3000, 5}));
  set_time(light, 4000);  // the relative one
  EXPECT_EQ(source_modification_time(ds), (ModificationTime{4000, 0}));
  EXPECT_EQ(latest_modification_time(ds), (ModificationTime{2000, 0}));  // the file alone
  // A UFO that went away is a change too.
  fs::remove_all(root_ / "other/Bold.ufo");
  // One missing UFO withdraws the whole result, although the designspace and the other UFO can
  // still be read. The answer thus differs from the earlier time instead of falling back to 4000.
  EXPECT_EQ(source_modification_time(ds), std::nullopt);
  // Other sources are read as before.
  EXPECT_EQ(source_modification_time(root_ / "src/masters/Light.ufo"),
            latest_modification_time(root_ / "src/masters/Light.ufo"));
}

}  // namespace
}  // namespace modification_time_test
}  // namespace tv
