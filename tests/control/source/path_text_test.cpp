/*
 * Checks how file_extension, file_name and file_stem take the text of a path apart. Trailing
 * slashes and a final "/." are skipped, a last component of ".." yields no name or extension, and
 * bytes that are not UTF-8 do not come through unchanged.
 */
#include "control/source/path_text.h"

#include <gtest/gtest.h>

namespace tv {
namespace path_text_test {
namespace {

// A dot that begins a name starts no extension, so ".ttf" has none, but in "..ufo" the second dot
// does. The result is in lower case without its dot, and a broken byte in it gives an empty text.
TEST(FileExtension, TableOfPaths) {
  struct Case {
    const char* path;
    const char* ext;
  };
  const Case cases[] = {
      {"Font.UFO", "ufo"},
      {"font.Designspace", "designspace"},
      {"/fonts/font.TTF", "ttf"},
      {"font.ufo/", "ufo"},
      {"font.ufo//", "ufo"},
      {"dir/font.glyphspackage/.", "glyphspackage"},
      {"a.b.ttf", "ttf"},
      {".ttf", ""},
      {"dir/.ufo", ""},
      {"..ufo", "ufo"},
      {"noext", ""},
      {"font.", ""},
      {"a.ufo/..", ""},
      {"..", ""},
      {"/", ""},
      {"", ""},
      {"dir.d/file", ""},
      {"x.\xC3\x89XT", "\xC3\xA9xt"},  // Unicode lower case: É gives é
      {"x.t\xFFt", ""},                // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_extension(c.path), c.ext);
  }
}

TEST(FileName, TheLastComponentWhenItIsAName) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Unlike in file_extension, a bad byte does not empty the result: it becomes U+FFFD, the bytes
  // EF BF BD.
  const Case cases[] = {
      {"/a/b/Serif-Regular.ttf", "Serif-Regular.ttf"},
      {"Serif.ufo/", "Serif.ufo"},
      {"dir/Serif.glyphspackage/.", "Serif.glyphspackage"},
      {"/", ""},
      {"..", ""},
      {"a/..", ""},
      {".", ""},
      {"", ""},
      {"x/bad\xFF.ttf", "bad\xEF\xBF\xBD.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_name(c.path), c.name);
  }
}

TEST(FileStem, DropsTheLastExtensionOnly) {
  EXPECT_EQ(file_stem("/a/MyFont-Bold.ttf"), "MyFont-Bold");
  EXPECT_EQ(file_stem("a.b.ttf"), "a.b");
  EXPECT_EQ(file_stem("Font.ufo/"), "Font");
  EXPECT_EQ(file_stem(".ufo"), ".ufo");
  EXPECT_EQ(file_stem("plain"), "plain");
  EXPECT_EQ(file_stem("bad\xFF.ufo"), "bad\xEF\xBF\xBD");
}

}  // namespace
}  // namespace path_text_test
}  // namespace tv
