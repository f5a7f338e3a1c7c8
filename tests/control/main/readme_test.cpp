// The README's own commands, run as a newcomer would run them on a copy of
// the sample font: whatever they promise must hold of the program as built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/review/review.h"

namespace readme_test {

namespace fs = std::filesystem;

const fs::path kRepo = fs::path(TV_FIXTURES).parent_path().parent_path();
const std::string kProgram = std::string(TV_BUILD_DIR) + "/control/tarvenel-control";
const std::string kShown = "build/control/tarvenel-control";

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The README's indented command lines (its code blocks) that start the program.
std::vector<std::string> program_commands(const std::string& readme) {
  std::vector<std::string> out;
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("    " + kShown + " ", 0) == 0) out.push_back(line.substr(4));
  }
  return out;
}

// Runs `command` in `folder` through the shell, the program named by its
// built path; the shell's status.
int run_in(const fs::path& folder, const std::string& command) {
  std::string line = kProgram + command.substr(kShown.size());
  const std::string shell = "cd '" + folder.string() + "' && env -u TARVENEL_CONTROL_DATA " + line +
                            " >/dev/null 2>>readme-commands.err";
  const int status = std::system(shell.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path scratch_folder() {
  fs::path folder = fs::temp_directory_path() / ("tv-readme-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "examples");
  fs::copy_file(kRepo / "examples/Specimen.tarvenel", folder / "examples/Specimen.tarvenel");
  return folder;
}

// The single review file of a data folder, parsed.
tv::Review review_in(const fs::path& data) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(data / "revues", ec)) {
    if (e.path().extension() == ".json") files.push_back(e.path());
  }
  EXPECT_EQ(files.size(), 1u) << data;
  if (files.size() != 1) return {};
  tv::Result<tv::Review> review = tv::parse_review_text(read_text(files.front()));
  EXPECT_TRUE(review.ok()) << files.front();
  return review.ok() ? review.value() : tv::Review{};
}

TEST(Readme, ItsCommandsReviewExportAndImportAsItSays) {
  if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
  const std::string readme = read_text(kRepo / "README.md");
  const std::vector<std::string> commands = program_commands(readme);
  std::vector<std::string> headless;
  for (const std::string& c : commands) {
    if (c.find("--screenshot=") != std::string::npos) headless.push_back(c);
  }
  // One run reviews and exports, the next imports into another folder.
  ASSERT_EQ(headless.size(), 2u) << readme;
  const fs::path folder = scratch_folder();
  for (const std::string& c : headless) {
    EXPECT_EQ(run_in(folder, c), 0) << c << "\n" << read_text(folder / "readme-commands.err");
  }

  // The picture the README shows is the one its first command makes.
  EXPECT_TRUE(fs::exists(folder / "first-pass.png"));
  EXPECT_NE(readme.find("](assets/first-pass.png)"), std::string::npos);
  EXPECT_TRUE(fs::exists(kRepo / "assets/first-pass.png"));

  // "space" approved, "period" to fix with the typed note, in the review
  // file of the named data folder, in the export, and once imported.
  for (const char* data : {"reviews", "elsewhere"}) {
    SCOPED_TRACE(data);
    const tv::Review review = review_in(folder / data);
    ASSERT_EQ(review.passes.size(), 1u);
    const auto& st = review.passes.front().st;
    ASSERT_TRUE(st.count("space") && st.count("period"));
    EXPECT_EQ(st.at("space").s, "ok");
    EXPECT_EQ(st.at("period").s, "fix");
    EXPECT_EQ(st.at("period").n, "bowl too dark");
  }
  const std::string exported = read_text(folder / "pass1.json");
  EXPECT_NE(exported.find("\"bowl too dark\""), std::string::npos) << exported;
  fs::remove_all(folder);
}

// Every option the README names is one the program lists in --help, and
// every make target it names exists.
TEST(Readme, NamesOnlyOptionsAndTargetsThatExist) {
  if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
  const std::string readme = read_text(kRepo / "README.md");
  const fs::path help_file = fs::temp_directory_path() / ("tv-readme-help-" + std::to_string(::getpid()));
  ASSERT_EQ(std::system((kProgram + " --help --lang=en > '" + help_file.string() + "'").c_str()), 0);
  const std::string help = read_text(help_file);
  fs::remove(help_file);
  const std::regex option("`[^`]*?(--[a-z][a-z-]*=?)");
  std::set<std::string> named;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), option); it != std::sregex_iterator(); ++it) {
    named.insert((*it)[1].str());
  }
  for (const std::string& c : program_commands(readme)) {
    const std::regex any("(--[a-z][a-z-]*=?)");
    for (auto it = std::sregex_iterator(c.begin(), c.end(), any); it != std::sregex_iterator(); ++it) {
      named.insert((*it)[1].str());
    }
  }
  EXPECT_GE(named.size(), 8u);
  for (const std::string& o : named) EXPECT_NE(help.find("  " + o), std::string::npos) << o;

  const std::string makefile = read_text(kRepo / "Makefile");
  const std::regex target("`make ([a-z]+)`");
  int targets = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), target); it != std::sregex_iterator(); ++it) {
    ++targets;
    EXPECT_NE(makefile.find("\n" + (*it)[1].str() + ":"), std::string::npos) << (*it)[1].str();
  }
  EXPECT_GE(targets, 2);
}

// The output of a shell command, or "" when it fails.
std::string output_of(const std::string& command) {
  const fs::path out = fs::temp_directory_path() / ("tv-readme-out-" + std::to_string(::getpid()));
  const int status = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
  std::string text = read_text(out);
  fs::remove(out);
  return status == 0 ? text : "";
}

// `make run` builds what the window needs and nothing else: the build step's
// target, as make would run it, needs no test, benchmark or fuzz source, so
// the first run of a newcomer cannot silently grow back to the whole tree.
TEST(Readme, MakeRunBuildsTheProgramAlone) {
  const std::string build = TV_BUILD_DIR;
  const std::string dry =
      output_of("make -n -o deps -C '" + kRepo.string() + "' run BUILD='" + build + "' JOBS=2");
  const std::regex step("cmake --build \\S+ [^\\n]*--target ([A-Za-z0-9_-]+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dry, m, step)) << "no build step naming its target in:\n" << dry;
  const std::string target = m[1].str();
  EXPECT_EQ(dry.find("cmake --build " + build + " -j 2\n"), std::string::npos) << dry;

  const std::string commands = output_of("ninja -C '" + build + "' -t commands " + target);
  ASSERT_FALSE(commands.empty()) << target;
  EXPECT_NE(commands.find("-o control/tarvenel-control"), std::string::npos) << target;
  for (const char* outside : {"/tests/", "/bench/", "/fuzz/", "gtest"}) {
    EXPECT_EQ(commands.find(outside), std::string::npos) << target << " builds from " << outside;
  }
}

// A second `make run` reconfigures nothing: the build folder CMake wrote is
// left as it was, and ninja alone decides what to rebuild.
TEST(Readme, ASecondRunDoesNotConfigureAgain) {
  const fs::path folder = fs::temp_directory_path() / ("tv-readme-build-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const std::string configure =
      "make -s -o deps -C '" + kRepo.string() + "' configure BUILD='" + folder.string() + "' CMAKE_ARGS=";
  ASSERT_EQ(std::system((configure + " >/dev/null 2>&1").c_str()), 0);
  ASSERT_TRUE(fs::exists(folder / "build.ninja"));
  const auto written = fs::last_write_time(folder / "CMakeCache.txt");
  const auto ninja_written = fs::last_write_time(folder / "build.ninja");
  ASSERT_EQ(std::system((configure + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(fs::last_write_time(folder / "CMakeCache.txt"), written);
  EXPECT_EQ(fs::last_write_time(folder / "build.ninja"), ninja_written);

  // The settings the checks give, quotes and all, reach the cache.
  const std::string ci = read_text(kRepo / ".ci/run");
  std::smatch given;
  ASSERT_TRUE(std::regex_search(ci, given, std::regex("CMAKE_ARGS='([^']*)'")));
  const std::string args = given[1];
  ASSERT_EQ(std::system((configure + "'" + args + "' >/dev/null 2>&1").c_str()), 0);
  const std::string cache = read_text(folder / "CMakeCache.txt");
  const std::regex setting("-D([A-Za-z_]+)=(\"[^\"]*\"|\\S+)");
  int settings = 0;
  for (auto it = std::sregex_iterator(args.begin(), args.end(), setting); it != std::sregex_iterator(); ++it) {
    std::string value = (*it)[2];
    if (value.front() == '"') value = value.substr(1, value.size() - 2);
    const std::string name = (*it)[1];
    std::smatch stored;
    ASSERT_TRUE(std::regex_search(cache, stored, std::regex("\n" + name + ":[A-Z]+=([^\n]*)\n"))) << name;
    EXPECT_EQ(stored[1], value) << name;
    ++settings;
  }
  EXPECT_GE(settings, 2);
  fs::remove_all(folder);
}

}  // namespace readme_test
