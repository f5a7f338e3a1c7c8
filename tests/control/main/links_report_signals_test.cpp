// The report run by the program itself, stopped by a signal while the
// embedded compiler builds its context font.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace tv {
namespace links_report_signals_test {
namespace {

namespace fs = std::filesystem;

const std::string PROGRAM = std::string(TV_BUILD_DIR) + "/control/tarvenel-control";
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string read_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// DejaVu Sans as a two-master source: its build lasts well beyond the
// compiler's start.
const fs::path& big_source() {
  static const fs::path path = [] {
    const fs::path dir = fs::temp_directory_path() / ("tv-report-signals-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "DejaVuSans.tarvenel";
    const std::string command = "/usr/bin/python3 '" + std::string(TV_TOOLS) + "/make_native_font.py' '" +
                                DEJAVU + "' '" + out.string() + "' --masters 2";
    return std::system(command.c_str()) == 0 ? out : fs::path();
  }();
  return path;
}

class SourceCleanup : public testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(fs::temp_directory_path() / ("tv-report-signals-" + std::to_string(::getpid())), ignored);
  }
};
const testing::Environment* const cleanup = testing::AddGlobalTestEnvironment(new SourceCleanup);

// The compiler's modules are loaded: the last of the compiled ones its start
// imports is mapped (by then the interpreter has also imported its signal
// module, which took SIGINT for itself).
bool compiler_loaded(pid_t pid) {
  return read_text("/proc/" + std::to_string(pid) + "/maps").find("cu2qu.cpython") != std::string::npos;
}

// The exit status as a shell gives it: 128 + the signal that ended the process.
int shell_status(int wait_status) {
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

TEST(LinksReportSignals, StopsOnSigintAsOnSigtermOnceTheCompilerRuns) {
  if (!fs::exists(DEJAVU)) GTEST_SKIP() << DEJAVU << " is not installed";
  ASSERT_FALSE(big_source().empty()) << "make_native_font.py failed";
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    const fs::path report = big_source().parent_path() / "report.tsv";
    const std::string option = "--links-report=" + report.string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // As a terminal starts it: both signals left to the system.
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGTERM, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execl(PROGRAM.c_str(), PROGRAM.c_str(), big_source().c_str(), option.c_str(), nullptr);
      ::_exit(127);
    }
    int status = 0;
    bool ended = false;
    while (!compiler_loaded(pid)) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(ended) << "the program ended before its compiler started, status " << shell_status(status);
    ASSERT_EQ(::kill(pid, sig), 0);
    // Were the signal lost, the report would be written and the program end with 0.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(shell_status(status), 128 + sig);
    EXPECT_FALSE(fs::exists(report));
  }
}

}  // namespace
}  // namespace links_report_signals_test
}  // namespace tv
