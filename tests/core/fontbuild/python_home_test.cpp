// The embedded compiler with a virtual environment's python3 first on
// PATH, as a designer working inside one runs the program. The interpreter
// starts once per process, so the build runs in a fresh copy of this
// program.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/fontbuild/build.h"
#include "core/compiled/compiled_font.h"
#include "core/compiled/shape.h"
#include "support.h"

namespace tv {
namespace python_home_test {
namespace {

namespace fs = std::filesystem;

// The exit status of `command`, its output and errors in `output`.
int run(const std::string& command, std::string* output) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output->append(buf, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Run only by the test below, in the copy of the program it starts.
TEST(PythonHome, DISABLED_BuildsInThisProcess) {
  Font f = test::small_font(2);
  BuildResult r = compile_font(f);
  ASSERT_TRUE(r.ok()) << r.message();
  Result<CompiledFont> font = load_compiled_font(r.value());
  ASSERT_TRUE(font.ok()) << font.message();
  EXPECT_EQ(font->axes.size(), 1u);
  // The feature code was compiled: the ligature is one glyph.
  const std::vector<ShapedGlyph> fb = shape_text(*font, "fb", {}, {});
  ASSERT_EQ(fb.size(), 1u);
  EXPECT_EQ(font->glyph_names[fb[0].glyph_id], "f_b");
}

TEST(PythonHome, AVirtualEnvironmentFirstOnPathDoesNotMatter) {
  test::TempDir dir;
  const fs::path venv = dir.path() / "v";
  std::string log;
  ASSERT_EQ(run("/usr/bin/python3 -m venv --without-pip '" + venv.string() + "'", &log), 0) << log;
  // The environment's own python3 cannot import the compiler: were the
  // program's interpreter to take its home from it, the build would fail.
  log.clear();
  ASSERT_NE(run("'" + (venv / "bin" / "python3").string() + "' -c 'import fontTools'", &log), 0) << log;

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  log.clear();
  const int status = run("PATH='" + (venv / "bin").string() + "':\"$PATH\" '" + self +
                             "' --gtest_also_run_disabled_tests"
                             " --gtest_filter=PythonHome.DISABLED_BuildsInThisProcess",
                         &log);
  EXPECT_EQ(status, 0) << log;
  EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
}

}  // namespace
}  // namespace python_home_test
}  // namespace tv
