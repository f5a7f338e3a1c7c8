/*
 * Checks how key presses become commands: events are put by hand into a FrameInput, a reader turns
 * them into flags, and the tests look both at the flags and at the events left behind. Reading
 * changes the input, since a press taken as a shortcut leaves the event list and the rest stays
 * for the widgets. The tests with an application pass the flags on to apply_single_keys, then
 * check what changed in position, status, zoom, mode or focus. Each of those calls reads before it
 * applies, so applying sees the list already shortened.
 */
#include "control/ui/keys.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "control/app/entries.h"
#include "support.h"

namespace tv {
namespace keys_test {
namespace {

using ui_test::app_with_rows;
using ui_test::DataDir;

constexpr Modifiers kCtrl{true, false, false};
constexpr Modifiers kCtrlShift{true, true, false};
constexpr Modifiers kShift{false, true, false};

TEST(CtrlShortcuts, MatchWithCtrlAndAreTakenFromTheInput) {
  FrameInput input;
  input.events = {key_down(SDLK_o, kCtrlShift),  // Shift does not matter to Ctrl+O
                  key_down(SDLK_c, kCtrl),       // Ctrl+C is not Ctrl+Shift+C
                  key_down(SDLK_q),              // no Ctrl: not Ctrl+Q
                  key_down(SDLK_c, kCtrlShift), key_up(SDLK_o, kCtrl), text_input("q")};
  const CtrlShortcuts k = read_ctrl_shortcuts(input);
  EXPECT_TRUE(k.open);
  EXPECT_TRUE(k.copy_fix);
  EXPECT_FALSE(k.quit);
  EXPECT_FALSE(k.export_ || k.import || k.reload || k.close);
  // Six events went in and two were taken, Ctrl+Shift+O and Ctrl+Shift+C. The four others keep
  // their order, which the indexes below rely on.
  ASSERT_EQ(input.events.size(), 4u);  // what no shortcut took stays for the widgets
  EXPECT_EQ(input.events[0].key, SDLK_c);
  EXPECT_FALSE(input.events[0].mods.shift);
  EXPECT_EQ(input.events[1].key, SDLK_q);
  EXPECT_EQ(input.events[2].kind, InputKind::KeyUp);
  EXPECT_EQ(input.events[3].kind, InputKind::Text);
}

TEST(SingleKeys, MatchByKeyByKeypadAndByTheTextProduced) {
  struct Case {
    const char* name;
    InputEvent press;
    bool SingleKeys::*flag;
  };
  // A press can match by its key code or by the text it produces, so that layouts agree. On AZERTY
  // the slash comes from Shift and the colon key: the code is SDLK_COLON, and only the text "/"
  // tells what was meant.
  const Case cases[] = {
      {"space", key_down(SDLK_SPACE), &SingleKeys::space},
      {"keypad enter", key_down(SDLK_KP_ENTER), &SingleKeys::enter},
      {"shifted X", key_down(SDLK_x, kShift, "X"), &SingleKeys::x},
      {"slash key", key_down(SDLK_SLASH), &SingleKeys::slash},
      {"AZERTY slash (Shift + colon)", key_down(SDLK_COLON, kShift, "/"), &SingleKeys::slash},
      {"keypad divide", key_down(SDLK_KP_DIVIDE), &SingleKeys::slash},
      {"AZERTY zero (Shift + a grave)", key_down(0xE0, kShift, "0"), &SingleKeys::zero},
      {"keypad zero", key_down(SDLK_KP_0), &SingleKeys::zero},
      {"plus by its text", key_down(SDLK_EQUALS, kShift, "+"), &SingleKeys::plus},
      {"keypad plus", key_down(SDLK_KP_PLUS), &SingleKeys::plus},
      {"AZERTY equals", key_down(SDLK_EQUALS, {}, "="), &SingleKeys::equals},
      {"AZERTY minus (the 6 key)", key_down(SDLK_MINUS, {}, "-"), &SingleKeys::minus},
      {"keypad minus", key_down(SDLK_KP_MINUS), &SingleKeys::minus},
      {"escape", key_down(SDLK_ESCAPE), &SingleKeys::escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameInput input;
    input.events = {c.press};
    const SingleKeys k = read_single_keys(input);
    EXPECT_TRUE(k.*c.flag);
    EXPECT_TRUE(input.events.empty());  // taken, so no widget sees it
  }
}

TEST(SingleKeys, CtrlPressesAndReleasesAreLeftAlone) {
  FrameInput input;
  // X with Ctrl, a release of X, and A with Ctrl and Shift: none is a plain press, so all three
  // must stay in the list.
  input.events = {key_down(SDLK_x, kCtrl), key_up(SDLK_x), key_down(SDLK_a, {true, true, false})};
  const SingleKeys k = read_single_keys(input);
  EXPECT_FALSE(k.x || k.a);
  EXPECT_EQ(input.events.size(), 3u);
}

TEST(SingleKeys, SpaceAndEnterInOneFrameApproveOnce) {
  DataDir data;
  auto app = app_with_rows(5, data);
  FrameInput input;
  // Space and Enter both approve and move on. Row 0 is approved and the position ends at 1; acting
  // on both keys would approve row 1 too, and acting on Right as well would move past it.
  input.events = {key_down(SDLK_SPACE), key_down(SDLK_RETURN), key_down(SDLK_RIGHT)};
  apply_single_keys(*app, read_single_keys(input), input);
  EXPECT_EQ(app->position, 1u);
  EXPECT_EQ(entry_status_of_row(*app, 0), "ok");
  EXPECT_EQ(entry_status_of_row(*app, 1), "");
}

TEST(SingleKeys, XAndCToggleOnce) {
  DataDir data;
  auto app = app_with_rows(3, data);
  FrameInput input;
  // Both keys mark the row to fix. Were they applied one after the other, the second could undo
  // the first and the row would not end as "fix".
  input.events = {key_down(SDLK_x), key_down(SDLK_c)};
  apply_single_keys(*app, read_single_keys(input), input);
  EXPECT_EQ(entry_status_of_row(*app, 0), "fix");
}

TEST(SingleKeys, LSwitchesTheModeAndDropsTheOtherKeys) {
  DataDir data;
  auto app = app_with_rows(3, data);
  app->zoom = 3;
  FrameInput input;
  input.events = {key_down(SDLK_x), key_down(SDLK_l), key_down(SDLK_0), key_down(SDLK_r)};
  apply_single_keys(*app, read_single_keys(input), input);
  EXPECT_TRUE(app->joins_mode);
  EXPECT_FLOAT_EQ(app->zoom, 3.0f);  // the 0 key was dropped
  EXPECT_TRUE(app->list.empty());     // no pair row that X could have marked
  EXPECT_FALSE(app->mark_mode);       // R ran first; the switch then left mark mode
}

TEST(SingleKeys, ZoomKeysStayInRange) {
  DataDir data;
  auto app = app_with_rows(1, data);
  struct Case {
    float zoom;
    int key;
    float expected;
    bool pan_kept;
  };
  // The values fit a step of 1.5 times, held between 1 and 40: 30 would give 45 and stops at 40,
  // 1.4 would give about 0.93 and stops at 1. A zoom that ends at 1 also drops the pan centre, as
  // the whole view is back.
  const Case cases[] = {
      {40.0f, SDLK_PLUS, 40.0f, true},    {30.0f, SDLK_EQUALS, 40.0f, true},
      {2.0f, SDLK_PLUS, 3.0f, true},      {1.4f, SDLK_MINUS, 1.0f, false},
      {3.0f, SDLK_MINUS, 2.0f, true},     {7.0f, SDLK_0, 1.0f, false},
      {1.0f, SDLK_MINUS, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " key " << c.key);
    app->zoom = c.zoom;
    // Set again for each case, because a case that ends at zoom 1 clears it.
    app->pan_center = Point{5, 6};
    FrameInput input;
    input.events = {key_down(c.key)};
    apply_single_keys(*app, read_single_keys(input), input);
    EXPECT_FLOAT_EQ(app->zoom, c.expected);
    EXPECT_EQ(app->pan_center.has_value(), c.pan_kept);
  }
}

TEST(SingleKeys, NAndSlashFocusTheirFieldWithoutTypingTheKey) {
  DataDir data;
  auto app = app_with_rows(2, data);
  FrameInput input;
  // The press of N is followed by the text it typed, which must not reach the note field. The "é"
  // is not that key's text, so it survives.
  input.events = {key_down(SDLK_n, {}, "n"), text_input("n"), text_input("é")};
  apply_single_keys(*app, read_single_keys(input), input);
  EXPECT_TRUE(app->focus_note);
  ASSERT_EQ(input.events.size(), 1u);
  EXPECT_EQ(input.events[0].text, "é");

  input.events = {key_down(SDLK_COLON, kShift, "/"), text_input("/")};
  apply_single_keys(*app, read_single_keys(input), input);
  EXPECT_TRUE(app->focus_goto);
  EXPECT_TRUE(input.events.empty());
}

TEST(SingleKeys, ComparisonKeysNeedAPreviousVersion) {
  DataDir data;
  auto app = app_with_rows(2, data);
  // Kept from before the keys, so the check does not depend on the default value of the setting.
  const bool ghost = app->settings.ghost;
  FrameInput input;
  input.events = {key_down(SDLK_a), key_down(SDLK_g), key_down(SDLK_p)};
  apply_single_keys(*app, read_single_keys(input), input);
  EXPECT_FALSE(app->show_before);
  EXPECT_EQ(app->settings.ghost, ghost);
  EXPECT_TRUE(app->settings.points);  // P needs nothing
}

TEST(SingleKeys, EscapeLeavesMarkMode) {
  DataDir data;
  auto app = app_with_rows(2, data);
  app->mark_mode = true;
  app->selected_mark = 0;
  FrameInput input;
  input.events = {key_down(SDLK_ESCAPE)};
  apply_single_keys(*app, read_single_keys(input), input);
  EXPECT_FALSE(app->mark_mode);
  EXPECT_FALSE(app->selected_mark);
}

}  // namespace
}  // namespace keys_test
}  // namespace tv
