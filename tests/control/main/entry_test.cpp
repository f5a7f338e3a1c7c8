#include "control/main/entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/base/message.h"

namespace tv {
namespace entry_test {
namespace {

namespace fs = std::filesystem;

// Records which part the entry handed over to.
struct Calls {
  std::vector<std::string> report_paths;
  std::string report;
  bool report_english = false;
  // Empty until the window part is called, then holds the latest start; an empty value proves the
  // window was not reached.
  std::optional<WindowStart> window;
  // Grows over successive runs sharing one Calls, so the expected size goes up by one with each
  // failed run.
  std::vector<std::string> errors;
  Status window_result = ok_status();
  Status report_result = ok_status();
};

// The parts keep a reference to `calls`, which must outlive them. Results are read when a part is
// called, so a test sets them before the run.
ProgramParts parts_for(Calls& calls) {
  ProgramParts parts;
  parts.run_links_report = [&calls](const std::vector<std::string>& paths,
                                    const std::string& report, bool english) {
    calls.report_paths = paths;
    calls.report = report;
    calls.report_english = english;
    return calls.report_result;
  };
  parts.run_window = [&calls](WindowStart start) {
    calls.window = std::move(start);
    return calls.window_result;
  };
  parts.show_error = [&calls](const std::string& title, const std::string& text) {
    calls.errors.push_back(title + "|" + text);
  };
  return parts;
}

class EntryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at once apart; tests within one process share the
    // path, hence the removal before each.
    dir_ = fs::temp_directory_path() / ("tv-entry-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // run_program leaves the data folder in the environment, so it is unset here, or a later test
    // would inherit a folder that is gone.
    fs::remove_all(dir_);
    ::unsetenv("TARVENEL_CONTROL_DATA");
  }
  std::string data_arg() const { return "--data=" + dir_.string(); }
  fs::path dir_;
};

TEST_F(EntryTest, HelpAndVersionPrintAndEnd) {
  Calls calls;
  std::ofstream(dir_ / "settings.json") << R"({"lang": "Fr"})";  // the help speaks it
  testing::internal::CaptureStdout();
  EXPECT_TRUE(run_program({data_arg(), "--help", "--links-report=x"}, parts_for(calls)).ok());
  const std::string help = testing::internal::GetCapturedStdout();
  // rfind from position 0 is a "starts with" test; the space before the colon is the French form,
  // which shows the settings were read.
  EXPECT_EQ(help.rfind("Tarvenel Control 1.2.0\nusage : tarvenel-control", 0), 0u);
  EXPECT_STREQ(std::getenv("TARVENEL_CONTROL_DATA"), dir_.c_str());

  testing::internal::CaptureStdout();
  EXPECT_TRUE(run_program({"--version"}, parts_for(calls)).ok());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tarvenel Control 1.2.0\n");
  // --links-report=x was given along with --help, yet the report part never ran: help wins.
  EXPECT_TRUE(calls.report.empty());
  EXPECT_FALSE(calls.window);
}

TEST_F(EntryTest, ReportRunsWithoutWindowOrSettings) {
  Calls calls;
  // The failure must come back from run_program with its message unchanged.
  calls.report_result = Failure{"aucun fichier"};
  const Status st =
      run_program({data_arg(), "--links-report=out.tsv", "--lang=en", "a.ttf"}, parts_for(calls));
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.message(), "aucun fichier");
  EXPECT_EQ(calls.report, "out.tsv");
  EXPECT_EQ(calls.report_paths, (std::vector<std::string>{"a.ttf"}));
  EXPECT_TRUE(calls.report_english);
  EXPECT_FALSE(calls.window);
  EXPECT_FALSE(fs::exists(dir_ / "settings.json"));
}

TEST_F(EntryTest, WindowSizeFromCommandLineOrSettings) {
  Calls calls;
  ASSERT_TRUE(run_program({data_arg()}, parts_for(calls)).ok());
  ASSERT_TRUE(calls.window);
  EXPECT_EQ(calls.window->width, 1380.0f);
  EXPECT_EQ(calls.window->height, 880.0f);

  // Both values lie far outside the accepted range: the negative width is raised to 980 and the
  // huge height lowered to 16384.
  std::ofstream(dir_ / "settings.json") << R"({"window_w": -1e30, "window_h": 1e38})";
  ASSERT_TRUE(run_program({data_arg(), "f.ufo"}, parts_for(calls)).ok());
  EXPECT_EQ(calls.window->width, 980.0f);
  EXPECT_EQ(calls.window->height, 16384.0f);
  EXPECT_EQ(calls.window->options.font_paths, (std::vector<std::string>{"f.ufo"}));

  // The out-of-range settings are still on disk, so getting 1200 by 800 shows that --size= wins
  // over them.
  ASSERT_TRUE(run_program({data_arg(), "--size=1200x800"}, parts_for(calls)).ok());
  EXPECT_EQ(calls.window->width, 1200.0f);
  EXPECT_EQ(calls.window->height, 800.0f);
}

// The window's failure speaks as everything else: --lang=, else the
// settings file.
TEST_F(EntryTest, WindowFailureSpeaksTheProgramLanguage) {
  Calls calls;
  calls.window_result = Failure{"no adapter"};
  std::ofstream(dir_ / "settings.json") << R"({"lang": "Fr"})";
  EXPECT_FALSE(run_program({data_arg()}, parts_for(calls)).ok());
  ASSERT_EQ(calls.errors.size(), 1u);
  EXPECT_EQ(calls.errors[0],
            "Tarvenel Control|Impossible d'initialiser l'affichage (carte graphique compatible "
            "Metal, Vulkan ou DirectX 12 requise).\n\nno adapter");
  // The settings file still says French; --lang= takes precedence.
  EXPECT_FALSE(run_program({data_arg(), "--lang=en"}, parts_for(calls)).ok());
  ASSERT_EQ(calls.errors.size(), 2u);
  EXPECT_EQ(calls.errors[1],
            "Tarvenel Control|Could not initialise the display (a Metal, Vulkan or DirectX 12 "
            "capable graphics card is required).\n\nno adapter");
  // A failure of the library is worded in that language too.
  calls.window_result = Failure{"/x/a.png : " + message(MessageKey::png_write_failed)};
  std::ofstream(dir_ / "settings.json") << R"({"lang": "Fr"})";
  EXPECT_FALSE(run_program({data_arg(), "--lang=en"}, parts_for(calls)).ok());
  ASSERT_EQ(calls.errors.size(), 3u);
  // Compares only what follows the blank line, the heading having been checked above. The " : "
  // put in by the test must come out as the English ": ".
  EXPECT_EQ(calls.errors[2].substr(calls.errors[2].find("\n\n")), "\n\n/x/a.png: could not write the PNG");
}

TEST_F(EntryTest, ProgramEntryExitStatus) {
  const std::string data = data_arg();
  // Unlike run_program, program_entry expects the program's name first.
  std::vector<std::string> texts = {"tarvenel-control", data, "--version"};
  std::vector<char*> argv;
  for (auto& t : texts) argv.push_back(t.data());
  testing::internal::CaptureStdout();
  EXPECT_EQ(program_entry(static_cast<int>(argv.size()), argv.data()), 0);
  testing::internal::GetCapturedStdout();

  // The joins report ends the process itself, with its own message and
  // status: here, no font to report on.
  const std::pair<const char*, const char*> runs[] = {{"--lang=fr", "^aucun fichier\n$"},
                                                       {"--lang=en", "^no file\n$"}};
  for (const auto& [lang, said] : runs) {
    texts = {"tarvenel-control", data, "--links-report=r.tsv", lang};
    // The old pointers referred to the previous strings, so they are gathered again after `texts`
    // is replaced.
    argv.clear();
    for (auto& t : texts) argv.push_back(t.data());
    // Runs in a child process, so the exit does not end the tests; the pattern is matched against
    // its standard error.
    EXPECT_EXIT(program_entry(static_cast<int>(argv.size()), argv.data()),
                testing::ExitedWithCode(1), said);
  }
}

}  // namespace
}  // namespace entry_test
}  // namespace tv

namespace tv {
namespace entry_test {
namespace {

// The interpreter starts with the window only when something may build.
TEST(CompilerStart, OnlyForWindowsThatOpenASource) {
  struct Case {
    std::vector<std::string> paths;
    bool starts;
  };
  // Compiled fonts are recognised in either letter case, and a single other path among them is
  // enough to start the compiler. A folder's trailing slash does not hide its extension, and a
  // path without one counts as a source.
  const Case cases[] = {
      {{}, false},
      {{"a.ttf"}, false},
      {{"A.OTF", "b.woff", "c.woff2"}, false},
      {{"Font.ufo/"}, true},
      {{"a.ttf", "Family.designspace"}, true},
      {{"x.glyphs"}, true},
      {{"x.glyphspackage/"}, true},
      {{"Specimen.tarvenel"}, true},
      {{"no-extension"}, true},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& p : c.paths) shown += p + " ";
    EXPECT_EQ(opens_a_source(c.paths), c.starts) << shown;
  }
}

}  // namespace
}  // namespace entry_test
}  // namespace tv
