// What the program writes where the user names it (a picture, an export,
// a report), through the whole program: a link onto a full disk, a pipe
// nobody reads, "-", and the names an exported right-to-left pair lists.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tv {
namespace outputs_test {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(TV_BUILD_DIR) + "/control/tarvenel-control";
const char* const kKarla = "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf";
const char* const kAmiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() / ("tv-outputs-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter()++));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
};

struct ProgramRun {
  bool exited = false;
  int status = -1;
  std::string err;
  double seconds = 0;
};

// The program in `cwd` with `args`, its standard output into `out` (a
// descriptor, closed here) or a file of `cwd`; killed after a minute, so
// that a hang fails the test instead of holding it.
ProgramRun run(const fs::path& cwd, const std::vector<std::string>& args, int out = -1) {
  const fs::path err_path = cwd / "stderr.txt";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    if (out < 0) out = ::open((cwd / "stdout.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) ::dup2(out, STDOUT_FILENO);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    ::execv(kProgram.c_str(), pointers.data());
    ::_exit(127);
  }
  if (out >= 0) ::close(out);
  ProgramRun r;
  int status = 0;
  const auto deadline = start + std::chrono::seconds(60);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.exited = WIFEXITED(status);
  r.status = r.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  r.err = read_text(err_path);
  return r;
}

bool ready() { return fs::exists(kProgram) && fs::exists(kKarla); }

// A small file system of its own, mounted for the test (root only, as CI
// runs): none where mounting is not allowed.
struct SmallDisk {
  fs::path path;
  bool mounted = false;
  explicit SmallDisk(const fs::path& where) : path(where) {
    fs::create_directories(path);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
  // Fills what is left, so that no new file finds room.
  void fill() const {
    const int fd = ::open((path / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(512, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const std::string byte(1, 'f');
    while (::write(fd, byte.data(), 1) > 0) {
    }
    ::close(fd);
  }
};

// An output named through a symbolic link onto a full disk: the run fails
// saying so, the old file the link leads to stays whole, the link stays a
// link and no temporary file is left beside the target.
TEST(Outputs, ThroughALinkOntoAFullDiskTheTargetStaysWhole) {
  if (!ready()) GTEST_SKIP() << "the program or Karla is missing";
  struct Case {
    const char* what;
    const char* option;  // the output named through the link
    const char* other;   // what else the run needs
  };
  const Case cases[] = {
      {"picture", "--screenshot=", nullptr},
      {"export", "--export=", "--screenshot=shot.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    const SmallDisk disk(folder.path / "disk");
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string old(8192, 'o');
    { std::ofstream(disk.path / "kept") << old; }
    disk.fill();
    fs::create_symlink(disk.path / "kept", folder.path / "link");
    std::vector<std::string> args = {"--lang=en", "--data=" + (folder.path / "data").string(),
                                     std::string(c.option) + "link", kKarla};
    if (c.other) args.push_back(c.other);
    const ProgramRun r = run(folder.path, args);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(disk.path / "kept"), old);
    EXPECT_TRUE(fs::is_symlink(folder.path / "link"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(disk.path)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "kept"}));
  }
}

// A reader that opens the pipe and never reads: the picture is more than
// the pipe holds, and the run ends with status 1 and why after half a
// second of nothing taken, named as a FIFO or given as standard output.
TEST(Outputs, APipeWhoseReaderNeverReadsEndsTheRunWithAMessage) {
  if (!ready()) GTEST_SKIP() << "the program or Karla is missing";
  for (const bool standard_output : {false, true}) {
    SCOPED_TRACE(standard_output ? "-" : "a FIFO");
    Folder folder;
    const fs::path fifo = folder.path / "pipe.png";
    int reader = -1, writer = -1;
    if (standard_output) {
      int fds[2];
      ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
      reader = fds[0];
      writer = fds[1];
    } else {
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
    }
    ::fcntl(reader, F_SETPIPE_SZ, 4096);  // smaller than any picture
    const ProgramRun r = run(folder.path,
                      {"--lang=en", "--data=" + (folder.path / "data").string(),
                       standard_output ? "--screenshot=-" : "--screenshot=" + fifo.string(), kKarla},
                      writer);
    ::close(reader);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.status << ": " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the reader took nothing for half a second"), std::string::npos) << r.err;
    EXPECT_LT(r.seconds, 50.0);
  }
}

// "-" is standard output for the picture and the export, as for the
// report: no file named "-" is made.
TEST(Outputs, DashIsStandardOutput) {
  if (!ready()) GTEST_SKIP() << "the program or Karla is missing";
  {
    Folder folder;
    const ProgramRun r = run(folder.path, {"--lang=en", "--data=" + (folder.path / "data").string(),
                                    "--screenshot=-", kKarla});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string png = read_text(folder.path / "stdout.bin");
    ASSERT_GT(png.size(), 8u + 12u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    EXPECT_FALSE(fs::exists(folder.path / "-"));
  }
  {
    Folder folder;
    const ProgramRun r = run(folder.path, {"--lang=en", "--data=" + (folder.path / "data").string(),
                                    "--keys=x", "--export=-", "--screenshot=shot.png", kKarla});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string json = read_text(folder.path / "stdout.bin");
    EXPECT_EQ(json.substr(0, 1), "{");
    EXPECT_NE(json.find("\"liste_a_corriger\""), std::string::npos) << json;
    EXPECT_FALSE(fs::exists(folder.path / "-"));
    EXPECT_TRUE(fs::exists(folder.path / "shot.png"));
  }
}

// The glyph names of `text` shaped by HarfBuzz's own tool whose cluster (a
// character index) lies in [from, to), in reading order (cluster order; the tool lists a
// right-to-left run as laid out, from the left).
std::vector<std::string> shaped_names_in_reading_order(const char* font, const std::string& text,
                                                       unsigned from, unsigned to) {
  const std::string command =
      std::string("hb-shape --no-positions --font-file='") + font + "' '" + text + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  if (pipe) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  std::vector<std::pair<unsigned, std::string>> glyphs;
  std::string body = out.substr(out.find('[') + 1);
  body = body.substr(0, body.find(']'));
  std::stringstream items(body);
  std::string item;
  while (std::getline(items, item, '|')) {
    const std::size_t eq = item.rfind('=');
    if (eq == std::string::npos) continue;
    const unsigned cluster = static_cast<unsigned>(std::stoul(item.substr(eq + 1)));
    if (cluster >= from && cluster < to) glyphs.emplace_back(cluster, item.substr(0, eq));
  }
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (auto& g : glyphs) names.push_back(g.second);
  return names;
}

// The names the export lists for its first item.
std::vector<std::string> exported_glyph_names(const std::string& json) {
  std::vector<std::string> names;
  const std::size_t key = json.find("\"glyphes\"");
  if (key == std::string::npos) return names;
  const std::size_t open = json.find('[', key), close = json.find(']', key);
  std::size_t at = open;
  while ((at = json.find('"', at + 1)) < close) {
    const std::size_t end = json.find('"', at + 1);
    names.push_back(json.substr(at + 1, end - at - 1));
    at = end;
  }
  return names;
}

// A right-to-left pair's glyphs are exported in reading order, its first
// letter's first, as the information line and the report name them.
TEST(Outputs, AnArabicPairIsExportedInReadingOrder) {
  if (!fs::exists(kProgram) || !fs::exists(kAmiri)) GTEST_SKIP() << "the program or Amiri is missing";
  Folder folder;
  // beh then alef: framed by noon before it (alef joins nothing after).
  const ProgramRun r = run(folder.path, {"--lang=en", "--data=" + (folder.path / "data").string(), "--links",
                                  "--glyph=\u0628\u2192\u0627", "--fix", "--export=out.json",
                                  "--screenshot=shot.png", kAmiri});
  ASSERT_TRUE(r.exited) << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> exported = exported_glyph_names(read_text(folder.path / "out.json"));
  const std::vector<std::string> expected =
      shaped_names_in_reading_order(kAmiri, "\u0646\u0628\u0627", 1, 3);
  ASSERT_GE(expected.size(), 2u);
  EXPECT_EQ(exported, expected);
}

}  // namespace
}  // namespace outputs_test
}  // namespace tv
