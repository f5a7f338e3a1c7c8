// The top bar's document tab and pass switcher: the tab's label, its room
// and its shortening, and the passes' labels.

#include "control/ui/top_panel.h"

#include <gtest/gtest.h>

namespace tv {
namespace top_panel_test {
namespace {

TEST(CollectFileNames, LastComponentsThatAreNames) {
  struct Case {
    const char* what;
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a UFO folder", {"/fonts/Serif-Regular.ufo/"}, {"Serif-Regular.ufo"}},
      {"three compiled fonts",
       {"/a/b/Serif-Regular.ttf", "/a/b/Serif-Bold.ttf", "Serif-Italic.otf"},
       {"Serif-Regular.ttf", "Serif-Bold.ttf", "Serif-Italic.otf"}},
      {"a root and a parent reference", {"/", "/a/..", "x.ttf"}, {"x.ttf"}},
      {"bytes that are not text", {"/f/bad\xFF.ttf"}, {"bad\xEF\xBF\xBD.ttf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(collect_file_names(c.paths), c.want);
  }
}

TEST(TabLabelRoom, BetweenTheFloorAndTheCeiling) {
  EXPECT_EQ(tab_label_room(700), 280);
  EXPECT_EQ(tab_label_room(720), 300);
  EXPECT_EQ(tab_label_room(2000), 300);
  EXPECT_EQ(tab_label_room(560), 140);
  EXPECT_EQ(tab_label_room(300), 140);
}

TEST(ShortenTabLabel, OneCharacterAtATimeDownToThree) {
  // Ten points per character: "x" characters fit when 10 n + 44 ≤ room.
  const auto width = [](std::string_view s) {
    float n = 0;
    for (unsigned char c : s)
      if ((c & 0xC0) != 0x80) ++n;
    return 10 * n;
  };
  struct Case {
    const char* label;
    float room;
    const char* want;
  };
  const Case cases[] = {
      {"Serif-Regular.ttf", 300, "Serif-Regular.ttf"},          // fits
      {"Serif-Regular.ttf", 140, "Serif-Re…"},                  // 9 characters: 134
      {"Serif Regular.ttf", 123, "Serif…"},                     // the blank before … goes
      {"Serif-Regular.ttf", 10, "Ser…"},                        // never below three
      {"Abc", 10, "Abc"},                                       // too short to cut
      {"Жжжжжжжжжжжжж", 140, "Жжжжжжжж…"},                      // by characters, not bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " in " + std::to_string(c.room));
    EXPECT_EQ(shorten_tab_label(c.label, c.room, width), c.want);
  }
}

TEST(PassLabel, WholeFontOrRowsToReviewInBothLanguages) {
  Pass whole;
  Pass second;
  second.list = std::vector<std::string>(1234, "g");
  EXPECT_EQ(pass_label(whole, 0, false), "Passe 1 · tout");
  EXPECT_EQ(pass_label(whole, 0, true), "Pass 1 · all");
  EXPECT_EQ(pass_label(second, 1, true), "Pass 2 · 1,234 to review");
  EXPECT_EQ(pass_label(second, 1, false), "Passe 2 · 1\u00A0234 à revoir");
  second.list->resize(1);
  EXPECT_EQ(pass_label(second, 2, true), "Pass 3 · 1 to review");
}

}  // namespace
}  // namespace top_panel_test
}  // namespace tv
