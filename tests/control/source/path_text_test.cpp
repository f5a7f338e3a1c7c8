#include "control/source/path_text.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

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

TEST(FileStem, DropsTheLastExtensionOnly) {
  EXPECT_EQ(file_stem("/a/MyFont-Bold.ttf"), "MyFont-Bold");
  EXPECT_EQ(file_stem("a.b.ttf"), "a.b");
  EXPECT_EQ(file_stem("Font.ufo/"), "Font");
  EXPECT_EQ(file_stem(".ufo"), ".ufo");
  EXPECT_EQ(file_stem("plain"), "plain");
  EXPECT_EQ(file_stem("bad\xFF.ufo"), "bad\xEF\xBF\xBD");
}

TEST(Utf8, ValidityAndReplacement) {
  EXPECT_TRUE(is_valid_utf8("Liaisons : arabe \xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xE2\x82"));          // cut short
  EXPECT_EQ(lossy_utf8("a\xFF" "b\xE2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("\xE2\x82z\xC0"), "\xEF\xBF\xBDz\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tv
