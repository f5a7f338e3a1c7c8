// The program itself making a new pass and opening a comparison on a family
// of eight masters and 3,000 glyphs: the window goes on drawing while the
// sources are copied and opened, the pass is the one asked for, and a stop
// meanwhile leaves neither a pass nor a copy.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "tools/large_family.h"

namespace tv {
namespace pass_preparation_test {
namespace {

namespace fs = std::filesystem;
using ui_test::kProgram;

struct Ran {
  int status = -1;
  std::string err;
};

// Starts a screenshot run on `data`; its standard error goes to `err`.
pid_t start(const fs::path& data, const std::string& err, std::vector<std::string> args) {
  std::vector<std::string> argv = {kProgram, "--data=" + data.string(),
                                   "--screenshot=" + (data / "shot.png").string(), "--size=900x600"};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::dup2(fd, STDERR_FILENO);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
    ::setenv("TARVENEL_PROFILE", "1", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> c;
    for (std::string& a : argv) c.push_back(a.data());
    c.push_back(nullptr);
    ::execv(c[0], c.data());
    ::_exit(127);
  }
  return pid;
}

Ran run(const fs::path& data, std::vector<std::string> args) {
  const std::string err = (data.parent_path() / (data.filename().string() + ".err")).string();
  Ran r;
  r.status = ui_test::wait_for_program(start(data, err, std::move(args)));
  std::ifstream in(err);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  return r;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The one review file of the data folder.
std::string review_text(const fs::path& data) {
  std::string text;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(data / "revues", ec))
    if (e.path().extension() == ".json") text += slurp(e.path());
  return text;
}

std::size_t passes_in(const std::string& review) {
  std::size_t n = 0;
  for (std::size_t at = review.find("\"created\""); at != std::string::npos; at = review.find("\"created\"", at + 1)) ++n;
  return n;
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  return names;
}

// What the program says of the frames it drew while the work ran:
// "<what> en T ms : N images, écart le plus long G ms".
struct Frames {
  long total_ms = -1, frames = -1, gap_ms = -1;
};
Frames frames_during(const std::string& err, const std::string& what) {
  std::smatch m;
  const std::regex line(what + " en ([0-9]+) ms : ([0-9]+) images, écart le plus long ([0-9]+) ms");
  Frames f;
  if (std::regex_search(err, m, line)) f = {std::stol(m[1]), std::stol(m[2]), std::stol(m[3])};
  return f;
}

// The family and a first pass with one glyph to fix are made once; each
// test works on its own copy of that data folder.
class PassPreparation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(kProgram)) return;
    shared = new ui_test::DataDir;
    family = large_family::write(shared->path() / "family", 8, 3000);
    const fs::path first = shared->path() / "first";
    fs::create_directories(first);
    // The context line is off: building a font of 24,000 glyphs is no part
    // of this.
    std::ofstream(first / "settings.json")
        << "{\n  \"lang\": \"Fr\",\n  \"theme\": \"Dark\",\n  \"recent\": [],\n  \"window_w\": 900,\n"
           "  \"window_h\": 600,\n  \"points\": false,\n  \"context\": false,\n  \"ghost\": true\n}";
    marked = new Ran(run(first, {family.string(), "--glyph=g00010", "--fix"}));
  }
  static void TearDownTestSuite() {
    delete shared;
    delete marked;
  }
  void SetUp() override {
    if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
    ASSERT_EQ(marked->status, 0) << marked->err;
    data = root.path() / "data";
    fs::copy(shared->path() / "first", data, fs::copy_options::recursive);
    ASSERT_NE(review_text(data).find("\"fix\""), std::string::npos);
  }
  static inline ui_test::DataDir* shared = nullptr;
  static inline Ran* marked = nullptr;
  static inline fs::path family;
  ui_test::DataDir root;
  fs::path data;
};

TEST_F(PassPreparation, FramesKeepComingWhileAPassIsMadeAndItIsTheOneAskedFor) {
  const Ran made = run(data, {family.string(), "--new-pass"});
  ASSERT_EQ(made.status, 0) << made.err;
  const Frames f = frames_during(made.err, "passe 2 préparée");
  ASSERT_GE(f.frames, 0) << "no frame was drawn while the pass was made ready:\n" << made.err;
  // Made in one go the copy and its opening took the whole time of one frame.
  EXPECT_GE(f.frames, 3) << made.err;
  EXPECT_LT(f.gap_ms * 2, f.total_ms) << made.err;
  // The pass, with its copy for a previous version, in place and complete.
  const std::string review = review_text(data);
  EXPECT_EQ(passes_in(review), 2u) << review;
  EXPECT_NE(review.find("-passe2/Family.designspace"), std::string::npos) << review;
  const std::vector<std::string> versions = entries(data / "versions");
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_TRUE(versions[0].ends_with("-passe2")) << versions[0];
  EXPECT_EQ(entries(data / "versions" / versions[0]).size(), 9u);  // the designspace and its UFOs
  EXPECT_EQ(entries(data / "versions" / versions[0] / "Family-W800.ufo" / "glyphs").size(), 3001u);
  EXPECT_EQ(made.err.find("incomplète"), std::string::npos) << made.err;
}

TEST_F(PassPreparation, FramesKeepComingWhileAComparisonOpens) {
  const Ran compared = run(data, {family.string(), "--compare=" + family.string(), "--mode=changed"});
  ASSERT_EQ(compared.status, 0) << compared.err;
  const Frames f = frames_during(compared.err, "version précédente ouverte");
  ASSERT_GE(f.frames, 0) << "no frame was drawn while the comparison opened:\n" << compared.err;
  EXPECT_GE(f.frames, 3) << compared.err;
  EXPECT_LT(f.gap_ms * 2, f.total_ms) << compared.err;
  EXPECT_EQ(passes_in(review_text(data)), 1u);
}

TEST_F(PassPreparation, AStopMeanwhileLeavesNoPassAndNoCopy) {
  const std::string err = (root.path() / "stop.err").string();
  const pid_t pid = start(data, err, {family.string(), "--new-pass"});
  // The stop as soon as the copy has begun.
  bool copying = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!copying && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : entries(data / "versions"))
      if (name.starts_with(".")) copying = true;
    if (!copying) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(copying) << slurp(err);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << slurp(err);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << slurp(err);
  // Neither a pass nor a copy, whole or in part; pass 1 as it was.
  const std::string review = review_text(data);
  EXPECT_EQ(passes_in(review), 1u) << review;
  EXPECT_EQ(review.find("passe2"), std::string::npos) << review;
  EXPECT_NE(review.find("\"fix\""), std::string::npos) << review;
  const std::vector<std::string> left = entries(data / "versions");
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
}  // namespace pass_preparation_test
}  // namespace tv
