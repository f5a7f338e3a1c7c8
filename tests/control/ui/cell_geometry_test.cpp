/*
 * Checks that the cells of a captured frame become a tab-separated table stored beside the
 * picture. One test compares the path and text exactly; the other takes an App through keeping,
 * ending the frame and saving, then provokes a failed save in both languages.
 */
#include "control/ui/cell_geometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace tv {
namespace cell_geometry_test {
namespace {

TEST(CellGeometry, OneLinePerCellBesideThePicture) {
  EXPECT_EQ(cell_geometry_path("/tmp/capture.png"), "/tmp/capture.png.cells.tsv");
  // 1.0 / 3 has no finite binary form, so it shows the 17 significant digits that let a double be
  // read back unchanged, while 0.25 stays short.
  const std::vector<DrawnCell> cells{{"a", 0, 20, 172, 1296, 832, 0.25, 64.5, 707.125},
                                     {"a.ss01", 2, 1300, 172, 1500, 832, 1.0 / 3, -1, 2}};
  EXPECT_EQ(cell_geometry_text(cells),
            "glyph\tmaster\tleft\ttop\tright\tbottom\tscale\torigin_x\torigin_y\n"
            "a\t0\t20\t172\t1296\t832\t0.25\t64.5\t707.125\n"
            "a.ss01\t2\t1300\t172\t1500\t832\t0.33333333333333331\t-1\t2\n");
}

TEST(CellGeometry, TheCapturedFrameIsWrittenAndAFailureEndsTheRun) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tv-cells-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  App app;
  app.cell_geometry = true;
  app.screenshot_path = (dir / "shot.png").string();
  app.drawn_cells = {{"a", 0, 1, 2, 3, 4, 1.0, 0, 0}};
  // Must come before drawn_cells is replaced below: the save has to write "a", not "b".
  keep_captured_cells(app);
  end_cell_frame(app);
  app.drawn_cells = {{"b", 0, 1, 2, 3, 4, 1.0, 0, 0}};  // a later frame
  // An empty optional means success; a failure carries its message.
  EXPECT_FALSE(save_captured_cells(app));
  std::ifstream in(dir / "shot.png.cells.tsv");
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(text.find("\na\t0\t"), std::string::npos);
  EXPECT_EQ(text.find("\nb\t"), std::string::npos);
  // "missing" is never created, so the file cannot be opened.
  app.screenshot_path = (dir / "missing" / "shot.png").string();
  const std::optional<std::string> failure = save_captured_cells(app);
  ASSERT_TRUE(failure);
  // rfind from position 0 matches only a prefix, leaving the reason after the last colon
  // unchecked.
  EXPECT_EQ(failure->rfind("géométrie des cellules non écrite : " + *app.screenshot_path +
                               ".cells.tsv : ",
                           0),
            0u);
  app.lang = true;  // English
  const std::optional<std::string> english = save_captured_cells(app);
  ASSERT_TRUE(english);
  EXPECT_EQ(english->rfind("cell geometry not written: " + *app.screenshot_path + ".cells.tsv : ", 0), 0u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cell_geometry_test
}  // namespace tv
