// The window's own loop, run here under SDL's offscreen driver with events
// fed to its queue as a desktop delivers them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "control/main/seams.h"
#include "control/ui/panels.h"
#include "support.h"

namespace tv {
namespace window_loop_test {
namespace {

void push(SDL_Event e) { SDL_PushEvent(&e); }

SDL_Event button(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  return e;
}

SDL_Event text(const char* t) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
  return e;
}

// A click in the note box and keys typed right after it, all in the queue
// at once: the loop gives the press and the release a frame each, so the
// keys reach the box the click opened and none is read as a review key
// (X would mark the row, A and G switch the comparison).
TEST(WindowLoop, KeysTypedRightAfterAClickGoToTheFieldItOpens) {
  const std::string sample = std::string(TV_FIXTURES) + "/../../examples/Specimen.tarvenel";
  ui_test::DataDir data;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const std::string kept_driver = driver ? driver : "";
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
  WindowStart start;
  start.options.font_paths = {sample};
  start.options.language = true;
  start.width = 1200;
  start.height = 800;
  const FrameLayout l = frame_layout(1200, 800, true);
  constexpr int x = 600;
  const int y = static_cast<int>(l.command.y + l.command.h / 2);
  std::thread feeder([y] {
    // The document is open and its panels drawn well before.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    push(motion);
    push(button(SDL_MOUSEBUTTONDOWN, x, y));
    push(button(SDL_MOUSEBUTTONUP, x, y));
    for (const char* c : {"x", " ", "a", "g"}) {
      const SDL_Keycode sym = c[0] == ' ' ? SDLK_SPACE : static_cast<SDL_Keycode>(c[0]);
      push(key(SDL_KEYDOWN, sym));
      push(text(c));
      push(key(SDL_KEYUP, sym));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
  });
  const Status status = run_window(start);
  feeder.join();
  if (driver) ::setenv("SDL_VIDEODRIVER", kept_driver.c_str(), 1);
  else ::unsetenv("SDL_VIDEODRIVER");
  ASSERT_TRUE(status.ok()) << status.message();
  std::string review;
  for (const auto& f : std::filesystem::directory_iterator(data.path() / "revues")) {
    std::ifstream in(f.path());
    review.append(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(review.find("\"n\": \"x ag\""), std::string::npos) << review;
  EXPECT_EQ(review.find("\"s\": \"ok\""), std::string::npos) << review;  // Space approved nothing
}

}  // namespace
}  // namespace window_loop_test
}  // namespace tv
