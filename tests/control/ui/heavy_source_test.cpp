// The program on sources heavy with points: a glyph of 200,000 points and
// nested components within the bounds open in a window that keeps answering
// (its first picture is quick, the exact fill is made apart) and stays
// within a bounded memory; nested components past the bound of points are
// refused with a message naming the glyph.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace tv {
namespace heavy_source_test {
namespace {

using ui_test::kProgram;

// Writes a source with tests/tools/make_heavy_font.py.
std::string heavy_source(const std::filesystem::path& folder, const std::string& name,
                         const std::string& arguments) {
  const std::string path = (folder / (name + ".tarvenel")).string();
  const std::string command = "/usr/bin/python3 " + std::string(TV_TOOLS) + "/make_heavy_font.py " + path +
                              " " + arguments;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return path;
}

// The peak resident memory of a running process, in KiB; 0 when unknown.
long peak_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

class HeavySource : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "the program is not built";
  }
  ui_test::DataDir data;
};

// The window on each source is given three seconds, then SIGTERM: it ends
// through its closing (status 128 + 15, no forced stop) having stayed under
// a gigabyte.
// Before, the fill of the zigzag took minutes on the interface thread, and
// the nested components of the last source reached 4 GB.
TEST_F(HeavySource, TheWindowAnswersAndItsMemoryStaysBounded) {
  struct Case {
    const char* what;
    std::string arguments;
  };
  const Case cases[] = {
      {"a zigzag of 200,000 points", "zigzag 200000"},
      {"a star whose edges cross a million times", "crossing 2001"},
      {"5 x 20 components of a 1997-point base", "nested 5 20 1997"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = heavy_source(data.path(), "heavy", c.arguments);
    const std::string err_path = (data.path() / "err.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0) ::dup2(err, STDERR_FILENO);
      ::execl(kProgram.c_str(), kProgram.c_str(), "--lang=en", source.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long peak = peak_kib(pid);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    // Not a measure of speed: only a program that never ends is failed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "still running after the signal";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    // Closed as its close button closes it, not stopped by force with its
    // interface thread stuck in a fill.
    std::ifstream in(err_path);
    const std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(err.find("forced stop"), std::string::npos) << err;
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 1L << 20);
  }
}

// 255 components of 255 components of a 2000-point base: 130 million
// points once expanded, refused at once with the glyph's name.
TEST_F(HeavySource, NestedComponentsPastTheBoundOfPointsAreRefused) {
  const std::string source = heavy_source(data.path(), "nested", "nested 255 255 2000");
  const std::string err_path = (data.path() / "err.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    const std::string shot = "--screenshot=" + (data.path() / "shot.png").string();
    ::execl(kProgram.c_str(), kProgram.c_str(), shot.c_str(), "--lang=en", source.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const int status = ui_test::wait_for_program(pid);
  std::ifstream in(err_path);
  const std::string err((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find("glyph \"inner\": more than 200000 points once its components are expanded"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace heavy_source_test
}  // namespace tv
