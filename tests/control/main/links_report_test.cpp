#include "control/main/links_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace tv {
namespace links_report_test {
namespace {

namespace fs = std::filesystem;

const fs::path JOINS_SOURCE = fs::path(TV_FIXTURES) / "source/joins.tarvenel";
// Its letters are not exported, so nothing can be built.
const fs::path UNBUILDABLE = fs::path(TV_FIXTURES) / "source/blank_family.tarvenel";
constexpr const char* LOBSTER_TWO = "/usr/share/fonts/opentype/lobstertwo/LobsterTwo-Regular.otf";

const fs::path& scratch_dir() {
  static const fs::path dir =
      fs::temp_directory_path() / ("tv-links-report-" + std::to_string(::getpid()));
  return dir;
}

fs::path scratch(const std::string& name) {
  fs::create_directories(scratch_dir());
  return scratch_dir() / name;
}

// The reports go when the program ends.
class ScratchCleanup : public testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_dir(), ignored);
  }
};
const testing::Environment* const cleanup = testing::AddGlobalTestEnvironment(new ScratchCleanup);

std::string read_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct ReportRun {
  int status = 0;
  std::string out;
  std::string err;
};

ReportRun run(const std::vector<std::string>& fonts, const fs::path& report, ReportWait wait = {},
              bool english = false) {
  std::ostringstream out, err;
  ReportRun r;
  r.status = write_links_report(fonts, report.string(), out, err, wait, english);
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST(LinksReport, SourceWithASharpJoinAndAGap) {
  // n overlaps the next letter by 20 units with a slanted top; o stands
  // 60 units off the next letter. Half of the pairs touch, so the gaps
  // count as suspect too.
  const fs::path report = scratch("source.tsv");
  const ReportRun r = run({JOINS_SOURCE.string()}, report);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 mesures écrites dans " + report.string() + "\n");
  EXPECT_EQ(read_text(report),
            "paire\tgroupe\tstyle\tglyphes\ttouche\tecart\tangle\tnoeud\tcroisements\tsuspecte\tou\n"
            "n→n\tLiaisons : minuscules\tRegular\tn n\toui\t\t86.4\t\t2\toui\t320;401\n"
            "n→o\tLiaisons : minuscules\tRegular\tn o\toui\t\t90.0\t\t2\toui\t320;300\n"
            "o→n\tLiaisons : minuscules\tRegular\to n\tnon\t60.0\t0.0\t\t0\toui\t\n"
            "o→o\tLiaisons : minuscules\tRegular\to o\tnon\t60.0\t0.0\t\t0\toui\t\n");
  // Nothing is left beside the report.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(report.parent_path()))
    files += e.path().filename().string().starts_with("source.tsv");
  EXPECT_EQ(files, 1u);
}

TEST(LinksReport, CompiledFontIsMeasuredWithoutWaiting) {
  const fs::path report = scratch("lobster.tsv");
  // Any wait at all would give up at once.
  const ReportRun r = run({LOBSTER_TWO}, report, ReportWait{0.1, -1.0});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = read_text(report);
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_GT(lines, 1352u);
  EXPECT_EQ(r.out, std::to_string(lines - 1) + " mesures écrites dans " + report.string() + "\n");
  EXPECT_NE(text.find("\nn→n\tLiaisons : minuscules\tRegular\tn n\toui\t\t28.8\t\t2\t\t"),
            std::string::npos);
  EXPECT_NE(text.find("\nA→n\tLiaisons : capitale et minuscule\tRegular\tA n\tnon\t92.0\t0.0\t\t0\t"),
            std::string::npos);
}

// Capitals alone make no join pair: nothing would be shaped with the
// built font, so nothing is built or waited for.
TEST(LinksReport, ASourceWithoutPairsIsWrittenWithoutABuild) {
  const fs::path report = scratch("capitals.tsv");
  // Any wait at all would give up at once.
  const ReportRun r = run({(fs::path(TV_FIXTURES) / "source/two_masters.tarvenel").string()}, report,
                          ReportWait{0.1, -1.0});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "0 mesures écrites dans " + report.string() + "\n");
  EXPECT_EQ(read_text(report),
            "paire\tgroupe\tstyle\tglyphes\ttouche\tecart\tangle\tnoeud\tcroisements\tsuspecte\tou\n");
}

TEST(LinksReport, FailuresSayWhyAndLeaveNoReport) {
  struct Case {
    const char* why;
    std::vector<std::string> fonts;
    fs::path report;
    std::string err;
    std::string err_english;
  };
  const Case cases[] = {
      {"no font", {}, scratch("none.tsv"), "aucun fichier\n", "no file\n"},
      {"a build that fails", {UNBUILDABLE.string()}, scratch("failed.tsv"),
       "la fonte n'a pas pu être compilée : la fonte ne contient aucun glyphe à exporter\n",
       "the font could not be built: the font holds no glyph to export\n"},
      {"a folder that does not exist", {JOINS_SOURCE.string()}, scratch("missing") / "r.tsv",
       "fichier ou dossier introuvable\n", "no such file or folder\n"},
  };
  for (const Case& c : cases) {
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (english ? " (English)" : " (French)"));
      const ReportRun r = run(c.fonts, c.report, {}, english);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, english ? c.err_english : c.err);
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(fs::exists(c.report));
    }
  }
}

TEST(LinksReport, SaysWhatItWroteInTheUsersLanguage) {
  const fs::path report = scratch("english.tsv");
  const ReportRun r = run({JOINS_SOURCE.string()}, report, {}, true);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 measures written to " + report.string() + "\n");
  // The report's own columns stay as its readers expect them.
  EXPECT_EQ(read_text(report).rfind("paire\tgroupe\tstyle\t", 0), 0u);
}

TEST(LinksReport, AFailedRunKeepsTheEarlierReport) {
  const fs::path report = scratch("kept.tsv");
  std::ofstream(report) << "earlier";
  EXPECT_EQ(run({UNBUILDABLE.string()}, report).status, 1);
  EXPECT_EQ(read_text(report), "earlier");
}

constexpr const char* kJoinsHeader =
    "paire\tgroupe\tstyle\tglyphes\ttouche\tecart\tangle\tnoeud\tcroisements\tsuspecte\tou\n";

// A link keeps being a link: its target gets the report.
TEST(LinksReport, WritesThroughASymbolicLink) {
  const fs::path target = scratch("target.tsv");
  const fs::path link = scratch("link.tsv");
  std::ofstream(target) << "earlier";
  fs::create_symlink(target, link);
  const ReportRun r = run({JOINS_SOURCE.string()}, link);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_TRUE(read_text(target).starts_with(kJoinsHeader));
  // A link to nowhere yet creates what it names.
  const fs::path later = scratch("later.tsv");
  const fs::path dangling = scratch("dangling.tsv");
  fs::create_symlink(later, dangling);
  ASSERT_EQ(run({JOINS_SOURCE.string()}, dangling).status, 0);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
  EXPECT_TRUE(read_text(later).starts_with(kJoinsHeader));
}

// Standard output, named "-" or "/dev/stdout", and a named pipe get the
// report itself; the success line then goes to standard error.
TEST(LinksReport, PrintsToStandardOutputAndPipes) {
  {
    const ReportRun r = run({JOINS_SOURCE.string()}, "-");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(kJoinsHeader));
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5);
    EXPECT_EQ(r.err, "4 mesures écrites dans -\n");
  }
  {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    const ReportRun r = run({JOINS_SOURCE.string()}, "/dev/stdout");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fds[1]);
    std::string printed;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) printed.append(buf, n);
    ::close(fds[0]);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(printed.starts_with(kJoinsHeader)) << printed;
    EXPECT_EQ(r.err, "4 mesures écrites dans /dev/stdout\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("/dev/stdout")));
  }
  {
    const fs::path fifo = scratch("report.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = read_text(fifo); });
    const ReportRun r = run({JOINS_SOURCE.string()}, fifo);
    reader.join();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(got.starts_with(kJoinsHeader));
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  }
}

// A pipe that nobody reads fails the run instead of holding it, and so does
// a reader that stops before the end (not a signal ending the program).
TEST(LinksReport, APipeNobodyReadsToTheEndFails) {
  const fs::path fifo = scratch("unread.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    const ReportRun r = run({JOINS_SOURCE.string()}, fifo);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "personne ne lit à cet endroit (un tube sans lecteur ?)\n");
    EXPECT_EQ(r.out, "");
  }
  {
    // More than a pipe holds, and a reader that takes one byte.
    std::thread reader([&] {
      const int fd = ::open(fifo.c_str(), O_RDONLY);
      char byte = 0;
      if (fd >= 0 && ::read(fd, &byte, 1) == 1) ::close(fd);
    });
    const ReportRun r = run({LOBSTER_TWO}, fifo, ReportWait{0.1, -1.0}, true);
    reader.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "the pipe's reader stopped before the end\n");
  }
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// A path the report cannot go to fails the run, whatever it is.
TEST(LinksReport, UnwritablePlacesFail) {
  const fs::path file = scratch("plain.txt");
  std::ofstream(file) << "x";
  const fs::path folder = scratch("a-folder");
  fs::create_directories(folder);
  struct Case {
    fs::path report;
    std::string err;
  };
  const Case cases[] = {
      // The report speaks French, system errors too.
      {folder, "c'est un dossier\n"},
      {file / "under-a-file.tsv", "un élément du chemin n'est pas un dossier\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const ReportRun r = run({JOINS_SOURCE.string()}, c.report);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(read_text(file), "x");
}

// The program itself, for what only a whole process shows.
const std::string kProgram = std::string(TV_BUILD_DIR) + "/control/tarvenel-control";

struct ProgramRun {
  bool exited = false;  // false: ended by a signal
  int status = -1;      // the exit status, or the signal
  std::string err;
};

// Starts the program with `args`, its standard error into `err_path`, its
// standard output into `out` (nowhere when -1).
pid_t start_program(const std::vector<std::string>& args, const fs::path& err_path, int out = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    if (out < 0) out = ::open("/dev/null", O_WRONLY);
    if (out >= 0) ::dup2(out, STDOUT_FILENO);
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    ::execv(kProgram.c_str(), pointers.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for the program, killing it after a minute: a hang fails the test
// instead of holding it.
ProgramRun finish_program(pid_t pid, const fs::path& err_path) {
  ProgramRun r;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.exited = WIFEXITED(status);
  r.status = r.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  r.err = read_text(err_path);
  return r;
}

// An editor saving over a source while the report reads it: the file is cut
// to one page at moments spread over its reading (from its opening on), so
// that some cut lands while it is copied and some while it is parsed. A run
// whose cut lands in the reading ends with a message and status 1; one that
// read the whole file first (a slow machine, the sanitizers) writes its
// report. None ends with a signal, and the earliest cuts land in the reading.
TEST(LinksReport, ASourceCutShortWhileItIsReadEndsWithAMessage) {
  if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
  const fs::path source = scratch("cut.tarvenel");
  const fs::path err_path = scratch("cut.err");
  const std::string note(std::size_t{64} << 20, 'n');
  int cut_in_reading = 0;
  for (const int delay_ms : {0, 1, 3, 10, 30, 60}) {
    SCOPED_TRACE(delay_ms);
    {
      std::ofstream out(source, std::ios::binary);
      out << R"({"glyphs": [{"name": "a", "export": false, "note": ")" << note << R"("}]})";
    }
    fs::remove(scratch("cut.tsv"));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, source.c_str(), IN_OPEN), 0);
    const pid_t pid = start_program({"--lang=en", "--links-report=" + scratch("cut.tsv").string(),
                                     source.string()},
                                    err_path);
    pollfd opened{watch, POLLIN, 0};
    const bool seen = ::poll(&opened, 1, 60'000) == 1;
    if (seen) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      fs::resize_file(source, 4096);
    }
    ::close(watch);
    const ProgramRun r = finish_program(pid, err_path);
    ASSERT_TRUE(seen) << "the program never opened the source";
    ASSERT_TRUE(r.exited) << "ended by signal " << r.status << ": " << r.err;
    if (r.status == 0) {
      EXPECT_TRUE(fs::exists(scratch("cut.tsv"))) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(r.err.empty());
    ++cut_in_reading;
  }
  EXPECT_GT(cut_in_reading, 0) << "no cut landed while the source was read";
}

// Standard output into a reader that stops after a byte (the report is
// more than a pipe holds): under either of its names the run says so and
// fails, as a signal would not.
TEST(LinksReport, AReaderThatStopsEarlyOnStandardOutputIsSaidSo) {
  if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
  if (!fs::exists(LOBSTER_TWO)) GTEST_SKIP() << LOBSTER_TWO << " is not installed";
  const fs::path err_path = scratch("early.err");
  for (const char* name : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(name);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid =
        start_program({"--lang=en", std::string("--links-report=") + name, LOBSTER_TWO}, err_path, fds[1]);
    ::close(fds[1]);
    char byte = 0;
    EXPECT_EQ(::read(fds[0], &byte, 1), 1);
    ::close(fds[0]);
    const ProgramRun r = finish_program(pid, err_path);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.status << ": " << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "the pipe's reader stopped before the end\n");
  }
}

}  // namespace
}  // namespace links_report_test
}  // namespace tv
