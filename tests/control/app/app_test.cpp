#include "control/app/app.h"

#include <gtest/gtest.h>

#include "documents_fixture.h"

namespace tv {
namespace app_test {
namespace {

using testing_app::app_with;
using testing_app::make_session;
using testing_app::TempDataDir;

TEST(ShownMasters, HidingAndTheDefaultMaster) {
  TempDataDir data;
  auto app = app_with(make_session({{"a", {0x61}}}, {"Light", "Regular", "Bold"}), data);
  EXPECT_EQ(shown_masters(*app), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(default_master_index(*app), 1u);

  toggle_style_shown(*app, 1);
  EXPECT_TRUE(app->review_changed);
  EXPECT_EQ(app->review.hidden, (std::vector<std::string>{"Regular"}));
  EXPECT_EQ(default_master_index(*app), 0u);  // Light

  toggle_style_shown(*app, 0);
  EXPECT_EQ(shown_masters(*app), (std::vector<std::size_t>{2}));
  app->review_changed = false;
  toggle_style_shown(*app, 2);  // the last shown master stays
  EXPECT_EQ(shown_masters(*app), (std::vector<std::size_t>{2}));
  EXPECT_FALSE(app->review_changed);
  toggle_style_shown(*app, 7);  // no such master
  EXPECT_FALSE(app->review_changed);

  toggle_style_shown(*app, 1);  // shown again; the others keep their order
  EXPECT_EQ(app->review.hidden, (std::vector<std::string>{"Light"}));

  // Every master hidden (a stored review may say so): the first is shown,
  // and hiding it again is refused.
  app->review.hidden = {"Light", "Regular", "Bold"};
  EXPECT_EQ(shown_masters(*app), (std::vector<std::size_t>{0}));
  toggle_style_shown(*app, 0);
  EXPECT_EQ(app->review.hidden, (std::vector<std::string>{"Regular", "Bold"}));
}

TEST(ShownMasters, ADocumentWithoutMastersHasNone) {
  TempDataDir data;
  auto app = app_with(make_session({{"a", {0x61}}}, {}), data);
  EXPECT_TRUE(shown_masters(*app).empty());
  EXPECT_FALSE(default_master_index(*app));
  toggle_style_shown(*app, 0);
  EXPECT_FALSE(app->review_changed);
}

}  // namespace
}  // namespace app_test
}  // namespace tv
