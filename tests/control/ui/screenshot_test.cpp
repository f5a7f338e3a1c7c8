// The program itself in a real window: screenshot runs on the welcome page
// and on the sample font, rendered by Mesa without a display (SDL's
// offscreen driver) and once under an Xvfb server of the test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "control/ui/desktop_dialogs.h"
#include "control/ui/palette.h"
#include "control/ui/png.h"
#include "support.h"

namespace tv {
namespace {

const std::string kProgram = std::string(TV_BUILD_DIR) + "/control/tarvenel-control";
const std::string kSample = std::string(TV_FIXTURES) + "/../../examples/Specimen.tarvenel";

struct ProgramRun {
  int status = -1;  // exit status; -1 when killed or not run
  std::string err;
};

// Runs the program with a bound on its time: a screenshot run that never
// completes would otherwise wait for a person to close it.
ProgramRun run(std::vector<std::string> argv, bool offscreen = true) {
  ProgramRun r;
  const std::string err_path = "/tmp/tv-ui-shot-" + std::to_string(::getpid()) + ".err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    if (offscreen) {
      ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
    }
    ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  std::ifstream in(err_path);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  ::unlink(err_path.c_str());
  return r;
}

RgbaImage load(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  Result<RgbaImage> image = decode_png_rgba(bytes);
  EXPECT_TRUE(image.ok()) << p << ": " << (image.ok() ? "" : image.message());
  return image.ok() ? *image : RgbaImage{};
}

Rgba pixel(const RgbaImage& image, int x, int y) {
  const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return Rgba{p[0], p[1], p[2], p[3]};
}

bool near(Rgba a, Rgba b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string hex(Rgba c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
  return buffer;
}

// Whether some pixel of the column x between y0 and y1 has the colour.
bool column_has(const RgbaImage& image, int x, int y0, int y1, Rgba color) {
  for (int y = y0; y < y1; ++y)
    if (near(pixel(image, x, y), color, 24)) return true;
  return false;
}

void expect_color(const RgbaImage& image, int x, int y, Rgba expected) {
  const Rgba got = pixel(image, x, y);
  EXPECT_TRUE(near(got, expected)) << "at (" << x << ", " << y << "): " << hex(got) << " instead of "
                                   << hex(expected);
}

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "the program is not built";
  }
  ui_test::DataDir data;
  std::string out(const char* name) const { return (data.path() / name).string(); }
};

TEST_F(Screenshot, WelcomePageInBothThemesAndLanguages) {
  struct Case {
    const char* lang;
    const char* theme;
    bool light;
  };
  for (const Case& c : {Case{"fr", "dark", false}, Case{"en", "light", true}}) {
    SCOPED_TRACE(c.theme);
    const std::string shot = out((std::string("welcome-") + c.theme + ".png").c_str());
    const ProgramRun r = run({kProgram, "--data=" + data.path().string(), "--screenshot=" + shot,
                       "--size=1000x700", std::string("--lang=") + c.lang,
                       std::string("--theme=") + c.theme});
    ASSERT_EQ(r.status, 0) << r.err;
    const RgbaImage image = load(shot);
    ASSERT_EQ(image.width, 1000);
    ASSERT_EQ(image.height, 700);
    const Palette p = theme_palette(c.light);
    expect_color(image, 10, 10, p[kPanelBg]);     // top panel
    expect_color(image, 10, 300, p[kCanvasBg]);   // central panel
    expect_color(image, 10, 690, p[kBarBg]);      // status bar
    expect_color(image, 500, 49, p[kBorder]);     // the top panel's rule
    // The column is 760 wide from x = 120: the first card's border is the accent.
    EXPECT_TRUE(column_has(image, 120, 200, 450, p[kAccent]));
    EXPECT_FALSE(column_has(image, 999, 200, 450, p[kAccent]));
    // The settings of a screenshot run are not saved.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "settings.json"));
  }
}

TEST_F(Screenshot, SampleFontAfterAKeyScript) {
  const std::string shot = out("sample.png");
  const ProgramRun r = run({kProgram, kSample, "--data=" + data.path().string(), "--screenshot=" + shot,
                     "--size=1200x800", "--lang=en", "--theme=light", "--keys=x, right",
                     "--export=" + out("export.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  const RgbaImage image = load(shot);
  ASSERT_EQ(image.width, 1200);
  ASSERT_EQ(image.height, 800);
  const Palette p = theme_palette(true);
  expect_color(image, 10, 10, p[kPanelBg]);     // top panel
  expect_color(image, 10, 66, p[kPanelBg]);     // filter bar
  expect_color(image, 1100, 400, p[kPanelBg]);  // side panel
  expect_color(image, 10, 755, p[kPanelBg]);    // command bar
  expect_color(image, 10, 790, p[kBarBg]);      // status bar
  expect_color(image, 916, 400, p[kBorder]);    // the side panel's rule
  // The script ran: the first row is to fix, and the review was saved.
  std::string review;
  for (const auto& f : std::filesystem::directory_iterator(data.path() / "revues")) {
    std::ifstream in(f.path());
    review.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(review.find("\"space\": {\n          \"s\": \"fix\""), std::string::npos) << review;
}

TEST_F(Screenshot, AnUnwritablePathEndsTheRunWithAFailure) {
  const ProgramRun r = run({kProgram, "--data=" + data.path().string(),
                     "--screenshot=/nonexistent-folder/shot.png", "--size=1000x700"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("capture non écrite : /nonexistent-folder/shot.png : No such file or directory"),
            std::string::npos)
      << r.err;
}

TEST_F(Screenshot, UnderAnXServerOfItsOwn) {
  if (!find_on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string shot = out("xvfb.png");
  const ProgramRun r = run({"xvfb-run", "-a", "-s", "-screen 0 1600x1200x24", kProgram,
                     "--data=" + data.path().string(), "--screenshot=" + shot, "--size=1100x720",
                     "--theme=dark"},
                    false);
  ASSERT_EQ(r.status, 0) << r.err;
  const RgbaImage image = load(shot);
  EXPECT_EQ(image.width, 1100);
  EXPECT_EQ(image.height, 720);
  expect_color(image, 10, 300, theme_palette(false)[kCanvasBg]);
}

// A closed contour of off-curve points only (fonts converted from TrueType
// write counters so) is a counter on screen, not nothing.
TEST_F(Screenshot, TrueTypeCounterOfAUfoIsOpen) {
  const std::string shot = out("counter.png");
  const ProgramRun r = run({kProgram, std::string(TV_FIXTURES) + "/ufo/Counter.ufo", "--glyph=o",
                            "--data=" + data.path().string(), "--screenshot=" + shot, "--size=1200x800",
                            "--lang=en", "--theme=light"});
  ASSERT_EQ(r.status, 0) << r.err;
  const RgbaImage image = load(shot);
  ASSERT_EQ(image.width, 1200);
  const Rgba ink = theme_palette(true)[kTextStrong];
  // The glyph's box inside the cell, then the dark runs across its middle:
  // the square's two sides with the counter between them.
  int x0 = image.width, x1 = -1, y0 = image.height, y1 = -1;
  for (int y = 180; y < 625; ++y) {
    for (int x = 25; x < 890; ++x) {
      if (!near(pixel(image, x, y), ink, 24)) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  ASSERT_GT(x1 - x0, 100) << "no glyph in the cell";
  const int ym = (y0 + y1) / 2;
  int runs = 0;
  bool dark = false;
  for (int x = x0; x <= x1; ++x) {
    const bool d = near(pixel(image, x, ym), ink, 24);
    runs += d && !dark;
    dark = d;
  }
  EXPECT_EQ(runs, 2);
  expect_color(image, (x0 + x1) / 2, ym, pixel(image, x0 - 20, ym));
}

}  // namespace
}  // namespace tv
