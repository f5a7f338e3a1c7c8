// The program itself in a real window: screenshot runs on the welcome page
// and on the sample font, rendered by Mesa without a display (SDL's
// offscreen driver) and once under an Xvfb server of the test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "control/ui/desktop_dialogs.h"
#include "control/ui/palette.h"
#include "control/ui/panels.h"
#include "control/ui/png.h"
#include "control/ui/theme.h"
#include "support.h"

namespace tv {
namespace screenshot_test {
namespace {

using ui_test::kProgram;
const std::string kSample = std::string(TV_FIXTURES) + "/../../examples/Specimen.tarvenel";

struct ProgramRun {
  int status = -1;  // exit status; -1 when killed or not run
  std::string err;
};

// Variables set (or, without a value, unset) for the program only.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs the program with a bound on its time: a screenshot run that never
// completes would otherwise wait for a person to close it.
ProgramRun run(std::vector<std::string> argv, bool offscreen = true, const Environment& env = {}) {
  ProgramRun r;
  const std::string err_path = "/tmp/tv-ui-shot-" + std::to_string(::getpid()) + ".err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    for (const auto& [name, value] : env) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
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
  r.status = ui_test::wait_for_program(pid);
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

// Every file and folder under `root`, with the bytes of the files.
std::map<std::string, std::string> tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    if (e.is_directory()) {
      out[name + "/"] = "";
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    out[name].assign(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Screenshot, ARunOnTheUsersOwnDataFolderReadsItAndWritesNothingThere) {
  // The name of the sample's review, from a run on a folder of the test's own.
  const std::string shot = out("shot.png");
  ProgramRun r = run({kProgram, kSample, "--data=" + out("given"), "--screenshot=" + shot,
                      "--keys=x"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(std::filesystem::is_directory(out("given") + "/revues"));
  const auto given = tree(out("given") + "/revues");
  ASSERT_EQ(given.size(), 1u);
  const std::string review_name = given.begin()->first;

  // The user's folder, found through the desktop's data home.
  const std::filesystem::path user = data.path() / "xdg" / "Tarvenel Control";
  std::filesystem::create_directories(user / "revues");
  std::ofstream(user / "settings.json") << "{\"lang\": \"En\", \"theme\": \"Light\"}";
  std::ofstream(user / "revues" / "autre-0123456789abcdef.json")
      << "{\"family\": \"Autre\", \"passes\": [{}]}";
  const Environment env = {{"TARVENEL_CONTROL_DATA", std::nullopt},
                           {"XDG_DATA_HOME", (data.path() / "xdg").string()}};
  struct Case {
    const char* review;  // the sample's review in the user's folder
    const char* note;    // what the export then shows of it
  };
  const Case cases[] = {
      {"{\"family\": 3", nullptr},  // unreadable: it would be set aside
      {"{\"passes\": [{\"st\": {\"space\": {\"s\": \"ok\", \"n\": \"vu par Ada\"}}}]}",
       "\"space\": \"ok\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.review);
    std::ofstream(user / "revues" / review_name) << c.review;
    const auto before = tree(user);
    const std::string exported = out("export.json");
    // The script marks a row, goes on and exports: a run that may write
    // would save the review here, and set an unreadable one aside.
    r = run({kProgram, kSample, "--screenshot=" + shot, "--keys=x, right, x",
             "--export=" + exported},
            true, env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(user), before);
    const std::string text = read_text(exported);
    EXPECT_NE(text.find("\"fix\""), std::string::npos) << text;  // the script ran
    if (c.note) {
      EXPECT_NE(text.find(c.note), std::string::npos) << text;  // the user's review was read
    } else {
      // In the language of the user's settings.
      EXPECT_NE(r.err.find("unreadable review left in place: " + (user / "revues" / review_name).string()),
                std::string::npos)
          << r.err;
    }
  }
}

// Whether some column of the box holds `length` pixels of the colour one
// above the other: the side of a control's border (no letter is that tall).
bool has_vertical_run(const RgbaImage& image, int x0, int y0, int x1, int y1, Rgba color,
                      int length) {
  for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
    int run = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y) {
      run = near(pixel(image, x, y), color) ? run + 1 : 0;
      if (run >= length) return true;
    }
  }
  return false;
}

// Pixels of the box beyond the grey `text` towards the grey `strong`: text
// painted in `text` never gets there (its edges only blend towards the
// ground), text painted in `strong` does.
int count_beyond(const RgbaImage& image, int x0, int y0, int x1, int y1, Rgba text, Rgba strong) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
      const int r = pixel(image, x, y).r;
      n += (strong.r < text.r ? r < text.r - 4 : r > text.r + 4) ? 1 : 0;
    }
  return n;
}

TEST_F(Screenshot, ControlsShowTheThemesBorderAndTextOfTheirState) {
  // Places on the filter bar of the sample at 1200 x 800: the "Approved"
  // toggle (off), the group menu and the go-to field.
  struct Target {
    const char* what;
    const char* entry;  // where the script puts the pointer
    int x, y;
    bool hovered;  // else pressed: the field being edited
    PaletteEntry rest_text;  // its text at rest
  };
  const Target targets[] = {
      {"toggle", "hover:611;65", 611, 65, true, kTextMuted},
      {"group menu", "hover:300;65", 300, 65, true, kText},
      {"go-to field", "click:120;65", 120, 65, false, kText},
  };
  for (const bool light : {true, false}) {
    SCOPED_TRACE(light ? "light" : "dark");
    const Palette p = theme_palette(light);
    const ThemeStyle style = theme_style(light);
    auto shot = [&](const std::string& name, const std::string& entry) {
      const std::string path = out((name + (light ? "-light" : "-dark") + ".png").c_str());
      const ProgramRun r = run({kProgram, kSample, "--data=" + data.path().string(),
                                "--screenshot=" + path, "--size=1200x800", "--lang=en",
                                std::string("--theme=") + (light ? "light" : "dark"),
                                "--keys=" + entry});
      EXPECT_EQ(r.status, 0) << r.err;
      return load(path);
    };
    const RgbaImage rest = shot("rest", "hover:600;790");  // over the status line
    ASSERT_EQ(rest.width, 1200);
    for (const Target& t : targets) {
      SCOPED_TRACE(t.what);
      const RgbaImage image = shot(std::string("state-") + t.what, t.entry);
      ASSERT_EQ(image.width, 1200);
      const WidgetVisuals& v = t.hovered ? style.hovered : style.active;
      const int x0 = t.x - 100, x1 = t.x + 110, y0 = t.y - 20, y1 = t.y + 20;
      EXPECT_TRUE(has_vertical_run(image, x0, y0, x1, y1, v.border.color, 15));
      EXPECT_FALSE(has_vertical_run(rest, x0, y0, x1, y1, v.border.color, 15));
      if (!t.hovered) continue;  // the empty field shows only its hint
      ASSERT_EQ(v.foreground.color, p[kTextStrong]);
      const Rgba at_rest = p[t.rest_text];
      EXPECT_GT(count_beyond(image, x0, y0, x1, y1, at_rest, p[kTextStrong]), 10);
      EXPECT_EQ(count_beyond(rest, x0, y0, x1, y1, at_rest, p[kTextStrong]), 0);
    }
  }
}

// While a note is typed, characters beyond 16 bits that an installed font
// draws show as themselves in the box: its picture differs from that of the
// same note with "?" in their places, which is what the toolkit would draw.
TEST_F(Screenshot, ANoteBeingTypedShowsItsCharactersBeyondSixteenBits) {
  if (!ui_test::installed_font_holds(0x1F642) && !ui_test::installed_font_holds(0x1D400))
    GTEST_SKIP() << "no installed font holds the characters";
  auto command_bar = [&](const std::string& name, const std::string& note) {
    const std::string path = out(name.c_str());
    const ProgramRun r = run({kProgram, kSample, "--data=" + data.path().string(),
                              "--screenshot=" + path, "--size=1200x800", "--lang=en",
                              "--theme=light", "--keys=n, text:" + note});
    EXPECT_EQ(r.status, 0) << r.err;
    const RgbaImage image = load(path);
    // The note box, left of the approve button, within the bar.
    std::vector<Rgba> strip;
    for (int y = 740; y < 770 && image.width == 1200; ++y)
      for (int x = 0; x < 700; ++x) strip.push_back(pixel(image, x, y));
    return strip;
  };
  const std::vector<Rgba> typed = command_bar("typed.png", "ok \U0001F642 \U0001D400");
  const std::vector<Rgba> marks = command_bar("marks.png", "ok ? ?");
  const std::vector<Rgba> plain = command_bar("plain.png", "ok");
  ASSERT_EQ(typed.size(), 30u * 700u);
  ASSERT_EQ(marks.size(), typed.size());
  ASSERT_EQ(plain.size(), typed.size());
  int differ = 0, against_plain = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    differ += !near(typed[i], marks[i], 8);
    against_plain += !near(typed[i], plain[i], 8);
  }
  EXPECT_GT(differ, 10);
  EXPECT_GT(against_plain, 10);  // something is drawn after "ok"
}

TEST_F(Screenshot, AnUnwritablePathEndsTheRunWithAFailure) {
  // In the language of the run, system error included.
  const ProgramRun r = run({kProgram, "--data=" + data.path().string(), "--lang=fr",
                     "--screenshot=/nonexistent-folder/shot.png", "--size=1000x700"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("capture non écrite : /nonexistent-folder/shot.png : fichier ou dossier introuvable"),
            std::string::npos)
      << r.err;
  const ProgramRun en = run({kProgram, "--data=" + data.path().string(), "--lang=en",
                      "--screenshot=/nonexistent-folder/shot.png", "--size=1000x700"});
  EXPECT_EQ(en.status, 1);
  EXPECT_NE(en.err.find("screenshot not written: /nonexistent-folder/shot.png: no such file or folder"),
            std::string::npos)
      << en.err;
}

// A run asked for an export or an import that cannot be made says why and
// ends in failure, whatever stands in the way; the picture is still written.
TEST_F(Screenshot, AFailedExportOrImportEndsTheRunWithAFailure) {
  const std::filesystem::path folder = data.path() / "a-folder";
  std::filesystem::create_directories(folder);
  const std::filesystem::path fifo = data.path() / "review.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string option;
    std::string said;  // on standard error, besides the reason
  };
  const Case cases[] = {
      {"--export=" + folder.string(), "export not written: " + folder.string()},
      {"--export=/dev/full", "export not written: /dev/full"},
      {"--export=/nonexistent-folder/r.json", "export not written: /nonexistent-folder/r.json"},
      {"--import=" + (data.path() / "missing.json").string(),
       "review not imported: " + (data.path() / "missing.json").string()},
      {"--import=" + fifo.string(), "review not imported: " + fifo.string()},
      {"--import=" + folder.string(), "review not imported: " + folder.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string shot = out("failed.png");
    std::filesystem::remove(shot);
    const ProgramRun r = run({kProgram, kSample, "--data=" + data.path().string(), "--screenshot=" + shot,
                              "--size=1000x700", "--lang=en", "--keys=x", c.option});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // The reason comes first, on a line of its own.
    EXPECT_LT(r.err.find('\n'), r.err.find(c.said)) << r.err;
    EXPECT_TRUE(std::filesystem::exists(shot));
  }
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
  // Without a font there is nothing to import or export.
  const std::string exported = out("none.json");
  const std::pair<std::string, std::string> without_font[] = {
      {"--export=" + exported, "export not written: " + exported + ": no font open"},
      {"--import=" + exported, "review not imported: " + exported + ": no font open"},
  };
  for (const auto& [option, said] : without_font) {
    SCOPED_TRACE(option);
    const ProgramRun r = run({kProgram, "--data=" + data.path().string(), "--screenshot=" + out("none.png"),
                              "--size=1000x700", "--lang=en", option});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(exported));
  }
}

// A picture or an export asked into a pipe that nobody reads fails the run
// instead of holding it, and the keyed review is saved all the same.
TEST_F(Screenshot, APipeNobodyReadsFailsTheRunAndTheReviewIsSaved) {
  const std::filesystem::path fifo = data.path() / "out.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> options;
    std::string said;
  };
  const Case cases[] = {
      {{"--screenshot=" + fifo.string()}, "screenshot not written: " + fifo.string()},
      {{"--screenshot=" + out("piped.png"), "--export=" + fifo.string()},
       "export not written: " + fifo.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::filesystem::remove_all(data.path() / "revues");
    std::vector<std::string> argv = {kProgram, kSample, "--data=" + data.path().string(),
                                     "--size=1000x700", "--lang=en", "--keys=x"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const ProgramRun r = run(argv);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing reads at this place"), std::string::npos) << r.err;
    std::string review;
    for (const auto& f : std::filesystem::directory_iterator(data.path() / "revues"))
      if (f.path().extension() == ".json") review = read_text(f.path());
    EXPECT_NE(review.find("\"space\": {\n          \"s\": \"fix\""), std::string::npos) << review;
  }
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// A scripted run whose review cannot be saved (its folder is a file) must
// not look like a success, and the marks it made are kept in a rescue copy.
TEST_F(Screenshot, ASaveThatFailsEndsTheRunWithAFailureAndARescueCopy) {
  const std::filesystem::path given = data.path() / "given";
  const std::filesystem::path tmp = data.path() / "tmp";
  std::filesystem::create_directories(given);
  std::filesystem::create_directories(tmp);
  std::ofstream(given / "revues") << "not a folder";
  const ProgramRun r = run({kProgram, kSample, "--data=" + given.string(), "--screenshot=" + out("s.png"),
                            "--size=1000x700", "--keys=x", "--lang=fr"},
                           true, {{"TMPDIR", tmp.string()}});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("revue non enregistrée : "), std::string::npos) << r.err;
  std::string rescued;
  for (const auto& f : std::filesystem::directory_iterator(tmp)) {
    if (f.path().filename().string().find(".sauvetage-") == std::string::npos) continue;
    rescued = read_text(f.path());
  }
  EXPECT_NE(rescued.find("\"space\": {\n          \"s\": \"fix\""), std::string::npos) << rescued;
}

// SIGTERM and SIGINT end an interactive session through its closing, which
// saves the review, and say so in the exit status.
TEST_F(Screenshot, StopSignalsEndTheProgram) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ::setenv("TARVENEL_CONTROL_DATA", data.path().c_str(), 1);
      ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDERR_FILENO);
      ::execl(kProgram.c_str(), kProgram.c_str(), kSample.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(::kill(pid, sig), 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "still running after the signal";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
  }
}

// Whether the build made one of its temporary folders among the folder's
// creation events so far (they stay queued after the folder went).
bool saw_build_folder(int watch) {
  bool seen = false;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      if (e->len && std::string_view(e->name).starts_with("tarvenel-build-")) seen = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  return seen;
}

// The font is built only for a view that shows what is built from it: the
// context line, the Font page that says how the build went, the join
// pairs. Any other view is taken without the build, and looks exactly as
// it does once a build is over.
TEST_F(Screenshot, OnlyAViewThatShowsTheBuiltFontBuildsIt) {
  struct Case {
    const char* view;
    bool context_line;  // in the settings
    std::vector<std::string> options;
    bool builds;
  };
  const Case cases[] = {
      {"the context line", true, {}, true},
      {"no context line", false, {}, false},
      // The Font page starts the build; the picture waits for it although
      // the script has turned to the Review page by then.
      {"the Font page, then the Review page", false, {"--tab=font", "--keys=click:943;461,hover:700;24"}, true},
  };
  std::map<std::string, RgbaImage> shots;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    const std::filesystem::path folder = data.path() / c.view;
    std::filesystem::create_directories(folder / "tmp");
    {
      std::ofstream settings(folder / "settings.json");
      settings << "{\"context\": " << (c.context_line ? "true" : "false") << "}\n";
    }
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (folder / "tmp").c_str(), IN_CREATE), 0);
    const std::string shot = (folder / "shot.png").string();
    std::vector<std::string> argv = {kProgram, kSample, "--data=" + folder.string(), "--screenshot=" + shot,
                                     "--size=1200x800", "--lang=en"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const ProgramRun r = run(argv, true, {{"TMPDIR", (folder / "tmp").string()}});
    const bool built = saw_build_folder(watch);
    ::close(watch);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(built, c.builds);
    shots[c.view] = load(shot);
  }
  // The line under the cells shows the built font's glyphs, not the text
  // that stands there while the font is being built.
  const RgbaImage& line = shots["the context line"];
  ASSERT_EQ(line.height, 800);
  const Rgba ink = theme_palette(false)[kTextStrong];
  int inked = 0;
  for (int y = 640; y < 725; ++y)
    for (int x = 25; x < 450; ++x) inked += near(pixel(line, x, y), ink, 24);
  EXPECT_GT(inked, 500);
  // Without the build, no trace of one: the same picture as after it,
  // status line included (its left part holds a notice that times out).
  const RgbaImage& without = shots["no context line"];
  const RgbaImage& after = shots["the Font page, then the Review page"];
  ASSERT_EQ(without.width, 1200);
  ASSERT_EQ(after.width, 1200);
  int off = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = y < 800 - static_cast<int>(kStatusBarHeight) ? 0 : 700; x < 1200; ++x)
      off += !(pixel(without, x, y) == pixel(after, x, y));
  EXPECT_EQ(off, 0);
}

// A stop signal while the font is built in the background leaves none of
// the build's temporary folders behind.
TEST_F(Screenshot, StopSignalsDuringABuildLeaveNoTemporaryFolder) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const std::filesystem::path tmp = data.path() / ("tmp-" + std::to_string(sig));
    std::filesystem::create_directories(tmp);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, tmp.c_str(), IN_CREATE), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ::setenv("TARVENEL_CONTROL_DATA", data.path().c_str(), 1);
      ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
      ::setenv("TMPDIR", tmp.c_str(), 1);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDERR_FILENO);
      ::execl(kProgram.c_str(), kProgram.c_str(), kSample.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The signal as soon as the build has made its folder.
    bool building = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!building && std::chrono::steady_clock::now() < deadline) {
      pollfd created{watch, POLLIN, 0};
      if (::poll(&created, 1, 100) != 1) continue;
      alignas(inotify_event) char events[4096];
      const ssize_t n = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        if (e->len && std::string_view(e->name).starts_with("tarvenel-build-")) building = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    ::close(watch);
    ASSERT_EQ(::kill(pid, sig), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(building) << "no build started";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(tmp)) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

// The picture of a screenshot run of `scene` at 1200 x 800, drawn on the CPU
// or through OpenGL; each run starts from an empty data folder of its own.
RgbaImage scene_shot(const std::filesystem::path& data, const std::string& name,
                     const std::vector<std::string>& scene, bool gl) {
  const std::string run_name = name + "-" + std::to_string(gl);
  const std::string shot = (data / (run_name + ".png")).string();
  std::vector<std::string> argv = {kProgram, "--data=" + (data / run_name).string(),
                                   "--screenshot=" + shot, "--size=1200x800"};
  argv.insert(argv.end(), scene.begin(), scene.end());
  Environment env;
  if (gl) env.push_back({"TARVENEL_SCREENSHOT_OPENGL", "1"});
  const ProgramRun r = run(argv, true, env);
  EXPECT_EQ(r.status, 0) << r.err;
  if (r.status != 0) return {};
  RgbaImage image = load(shot);
  EXPECT_EQ(image.width, 1200);
  EXPECT_EQ(image.height, 800);
  return image;
}

// Rounding of blends and filtering may differ by a few levels; a pixel
// further off means a different edge, clip or colour. The status bar is left
// out: its notice lives a few seconds of wall time, so a slow run (a heavy
// cell under the sanitizers) may outlive it in one renderer's run only.
void expect_same_picture(const RgbaImage& cpu, const RgbaImage& gl) {
  ASSERT_EQ(cpu.width, 1200);
  ASSERT_EQ(gl.width, 1200);
  ASSERT_EQ(cpu.height, 800);
  ASSERT_EQ(gl.height, 800);
  int rounded = 0, off = 0;
  std::string first_off;
  for (int y = 0; y < 800 - static_cast<int>(kStatusBarHeight); ++y) {
    for (int x = 0; x < 1200; ++x) {
      const Rgba a = pixel(cpu, x, y), b = pixel(gl, x, y);
      if (a == b) continue;
      if (near(a, b, 4)) {
        ++rounded;
      } else if (++off <= 5) {
        first_off += " (" + std::to_string(x) + ", " + std::to_string(y) + "): " + hex(a) +
                     " on the CPU, " + hex(b) + " through OpenGL;";
      }
    }
  }
  EXPECT_LE(off, 10) << first_off;
  EXPECT_LT(rounded, 1200 * 800 / 100);
  EXPECT_GT(rounded + off, 0);  // two renderers indeed, not one twice
}

// Everything the program writes, standard output and error together.
std::string all_output(std::vector<std::string> argv, const Environment& env) {
  const std::string path = "/tmp/tv-ui-lang-" + std::to_string(::getpid()) + ".out";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    for (const auto& [name, value] : env) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ui_test::wait_for_program(pid);
  std::ifstream in(path);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  ::unlink(path.c_str());
  return text;
}

// One rule gives the language of everything the program says: --lang=,
// else the settings file, else the environment (English without one).
TEST_F(Screenshot, EverythingSpeaksOneLanguage) {
  struct Row {
    const char* what;
    Environment env;
    const char* settings;  // the settings file, or none
    std::vector<std::string> options;
    bool english;
  };
  const Environment none = {{"LANGUAGE", {}}, {"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
  auto with = [&](std::string name, std::string value) {
    Environment e = none;
    for (auto& [n, v] : e)
      if (n == name) v = value;
    return e;
  };
  const Row rows[] = {
      {"LANG=C.UTF-8", with("LANG", "C.UTF-8"), nullptr, {}, true},
      {"nothing set", none, nullptr, {}, true},
      {"LANGUAGE=fr:en", with("LANGUAGE", "fr:en"), nullptr, {}, false},
      {"LANG=en_US with a French settings file", with("LANG", "en_US.UTF-8"), R"({"lang": "Fr"})", {},
       false},
      {"--lang=en over all of them", with("LANGUAGE", "fr:en"), R"({"lang": "Fr"})", {"--lang=en"},
       true},
  };
  const std::string font = std::string(TV_FIXTURES) + "/ufo/Truth.ufo";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::filesystem::path folder = data.path() / "lang";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (row.settings) std::ofstream(folder / "settings.json") << row.settings;
    auto line = [&](std::vector<std::string> args, Environment env = {}) {
      std::vector<std::string> argv = {kProgram, "--data=" + folder.string()};
      argv.insert(argv.end(), args.begin(), args.end());
      argv.insert(argv.end(), row.options.begin(), row.options.end());
      Environment all = row.env;
      all.insert(all.end(), env.begin(), env.end());
      return all_output(argv, all);
    };
    const bool en = row.english;
    // The window: what it says of a file it cannot open.
    const std::string window = line({"/nonexistent.ufo", "--screenshot=" + (folder / "s.png").string()},
                                    {{"SDL_VIDEODRIVER", "offscreen"}});
    EXPECT_NE(window.find(en ? "/nonexistent.ufo: folder not found" : "/nonexistent.ufo : dossier introuvable"),
              std::string::npos)
        << window;
    const std::string help = line({"--help"});
    EXPECT_NE(help.find(en ? "\nusage: tarvenel-control [font…]" : "\nusage : tarvenel-control [fonte…]"),
              std::string::npos)
        << help;
    const std::string report = line({"--links-report=" + (folder / "r.tsv").string(), font});
    EXPECT_NE(report.find(en ? " measures written to " : " mesures écrites dans "), std::string::npos)
        << report;
    const std::string start = line({}, {{"SDL_VIDEODRIVER", "no-such-driver"}});
    EXPECT_NE(start.find(en ? "Error: " : "Erreur : "), std::string::npos) << start;
  }
}

// The processes whose parent is `pid`, from /proc.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(it->path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %ld", &state, &ppid) == 2 && ppid == pid)
      out.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return out;
}

// Whether a process still runs (a zombie waiting for its reaper does not).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return false;
  char state = 0;
  return std::sscanf(line.c_str() + line.rfind(')') + 1, " %c", &state) == 1 && state != 'Z';
}

// SIGTERM while a question is open (its box is a process of its own, forked
// by the toolkit, or the desktop's dialog tool): nothing of the program
// stays, and the review is saved on the way out.
// An Xvfb server of the test's own, on the display it finds free: the
// program then runs as the test's child, so its own exit status is read, not
// that of a wrapper script whose cleanup may fail on its own.
class XServer {
 public:
  explicit XServer(const std::string& font_path) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    std::vector<std::string> argv = {"Xvfb",         "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                     "1600x1200x24", "-nolisten",  "tcp"};
    if (!font_path.empty()) argv.insert(argv.end(), {"-fp", font_path});
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
      }
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(ready[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (::poll(&p, 1, 500) <= 0) continue;
      char c = 0;
      if (::read(ready[0], &c, 1) != 1) break;
      number += c;
    }
    ::close(ready[0]);
    if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
  }
  ~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST_F(Screenshot, AStopWithAQuestionOpenLeavesNoProcessAndSavesTheReview) {
  if (!find_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  // The toolkit's box needs the X core fonts; without them the dialog tool
  // shows the question.
  const std::string fonts = "/usr/share/fonts/X11/misc";
  const XServer server(std::filesystem::exists(fonts) ? fonts : "");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const std::string err_path = out("program.err");
  const pid_t program = ::fork();
  if (program == 0) {
    ::setenv("TARVENEL_CONTROL_DATA", data.path().c_str(), 1);
    ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::unsetenv("XAUTHORITY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    // X marks the first row to fix; then Review > "Clear this pass's statuses…".
    ::execl(kProgram.c_str(), kProgram.c_str(), kSample.c_str(), "--lang=en", "--size=1200x800",
            "--keys=x,click:297;24,click:335;150", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(program, 0);
  const auto errors = [&] {
    std::ifstream in(err_path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The box is a fork of the program that stays one (the toolkit's box), or
  // the dialog tool it runs where the X core fonts are missing: a child the
  // build's Python starts is a fork only until its exec, and leaves soon.
  auto exe = [](pid_t pid) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  };
  auto forks_of = [&](pid_t parent) {
    std::vector<pid_t> found;
    for (pid_t child : children_of(parent)) {
      const std::string name = exe(child).filename().string();
      const bool box = exe(child) == exe(parent) || name == "zenity" || name == "kdialog";
      if (box && running(child)) found.push_back(child);
    }
    return found;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<pid_t> boxes, seen;
  int status = 0;
  bool ended = false;
  while (boxes.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (::waitpid(program, &status, WNOHANG) == program) {
      ended = true;
      break;
    }
    const std::vector<pid_t> now = forks_of(program);
    for (pid_t child : now)
      if (std::find(seen.begin(), seen.end(), child) != seen.end()) boxes.push_back(child);
    if (boxes.empty()) {
      seen = now;
      if (!seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  ASSERT_FALSE(ended) << "the program ended before any question, status " << status << "\n" << errors();
  if (boxes.empty()) {
    ::kill(program, SIGKILL);
    ::waitpid(program, &status, 0);
    FAIL() << "no question opened\n" << errors();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the box is up
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(program, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(program, SIGKILL);
      ::waitpid(program, &status, 0);
      FAIL() << "still running 30 s after the signal\n" << errors();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? WTERMSIG(status) : -1) << "\n" << errors();
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << errors();
  for (pid_t box : boxes) EXPECT_FALSE(running(box)) << box;
  std::string review;
  for (const auto& f : std::filesystem::directory_iterator(data.path() / "revues"))
    review += read_text(f.path());
  EXPECT_NE(review.find("\"s\": \"fix\""), std::string::npos) << review << errors();
}

// A screenshot run draws its picture on the CPU; the window draws through
// OpenGL (Mesa here). The two must give the same picture: thin lines at
// cell edges, zoomed fills, text of every size, both themes.
TEST_F(Screenshot, DrawnWithoutOpenGlAsTheWindowDrawsIt) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const std::string truth = std::string(TV_FIXTURES) + "/ufo/Truth.ufo";
  const std::vector<std::vector<std::string>> scenes = {
      {"--lang=fr"},
      {dejavu, "--glyph=a", "--points", "--theme=light"},
      {dejavu, "--glyph=a", "--theme=light", "--keys=zoom:20@1030;500"},  // fill over the clip
      {truth, "--compare=" + std::string(TV_FIXTURES) + "/ufo/TruthShifted.ufo", "--show-old",
       "--points", "--lang=en"},
  };
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string name = "scene-" + std::to_string(i);
    const RgbaImage cpu = scene_shot(data.path(), name, scenes[i], false);
    const RgbaImage gl = scene_shot(data.path(), name, scenes[i], true);
    expect_same_picture(cpu, gl);
  }
}

// A native font of one glyph "a": a square whose sides hold `nodes` line
// nodes in all, evenly spaced, so that every node has a point to draw.
std::filesystem::path square_font(const std::filesystem::path& folder, int nodes) {
  const std::filesystem::path path = folder / ("square-" + std::to_string(nodes) + ".tarvenel");
  std::ofstream out(path);
  out << R"({"info": {"family": "Square"}, "glyphs": [{"name": "a", "unicodes": [97], "export": true,)"
      << R"( "layers": {"m01": {"width": 1000, "contours": [{"closed": true, "nodes": [)";
  const int per_side = nodes / 4;
  const int corners[4][4] = {{150, 50, 1, 0}, {850, 50, 0, 1}, {850, 750, -1, 0}, {150, 750, 0, -1}};
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < per_side; ++i) {
      const double t = 700.0 * i / per_side;
      out << (side || i ? ", " : "") << "[" << corners[side][0] + corners[side][2] * t << ", "
          << corners[side][1] + corners[side][3] * t << ", \"Line\"]";
    }
  }
  out << "]}]}}}]}";
  return path;
}

// A cell that draws more than 65,536 vertices (the toolkit's 16-bit indices)
// is drawn in several pieces, on the CPU as through OpenGL, never refused.
TEST_F(Screenshot, CellsOfMoreVerticesThanSixteenBitIndicesHoldAreDrawn) {
  const std::string amiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
  std::vector<std::vector<std::string>> scenes = {
      {square_font(data.path(), 7200).string(), "--glyph=a", "--lang=en"},
      {square_font(data.path(), 2100).string(), "--glyph=a", "--points", "--lang=en"},
  };
  if (std::filesystem::exists(amiri)) {
    scenes.push_back({amiri, "--glyph=uniFDFD", "--points", "--lang=en"});
  } else {
    ADD_FAILURE() << "fonts-hosny-amiri is not installed";
  }
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    SCOPED_TRACE(scenes[i][0]);
    const std::string name = "large-" + std::to_string(i);
    const RgbaImage cpu = scene_shot(data.path(), name, scenes[i], false);
    const RgbaImage gl = scene_shot(data.path(), name, scenes[i], true);
    expect_same_picture(cpu, gl);
  }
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
}  // namespace screenshot_test
}  // namespace tv
