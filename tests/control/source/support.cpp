/*
 * Gives the session tests opened sessions, file bytes, script output and folders to write in.
 * scratch_dir makes one folder per process on its first call and removes it at exit; run_python
 * writes its scripts there and generated_dir hands a subfolder of it to two Python scripts.
 * Failures are reported as gtest expectations that do not stop the helper, so the caller still
 * gets a value back.
 */
#include "support.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "control/source/session.h"

namespace tv::test {

FontSession open_ok(std::vector<std::filesystem::path> paths, bool build) {
  Result<FontSession> r = open_font_session(paths, build);
  EXPECT_TRUE(r.ok()) << r.message();
  if (!r.ok()) return FontSession{};
  return std::move(r).value();
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string run_python(const std::string& script) {
  const std::filesystem::path file =
      scratch_dir() / ("script-" + std::to_string(std::rand()) + ".py");
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before python opens it.
  std::ofstream(file) << script;
  FILE* pipe = popen(("/usr/bin/python3 '" + file.string() + "'").c_str(), "r");
  std::string out;
  if (!pipe) {
    ADD_FAILURE() << "cannot start python";
    return out;
  }
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // Reached only at the end of the output: closing earlier would break the pipe under a script
  // still printing.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << "python script failed:\n" << script;
  return out;
}

namespace {

struct Scratch {
  std::filesystem::path path;
  Scratch() {
    path = std::filesystem::temp_directory_path() / ("tv-session-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
  ~Scratch() {
    // With the error_code overload a failed removal does not throw; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::filesystem::path& scratch_dir() {
  static Scratch s;
  return s.path;
}

}  // namespace tv::test

namespace tv::test {

const std::filesystem::path& generated_dir() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path d = scratch_dir() / "generated";
    // The scripts live beside this file (not found through __FILE__, which a
    // compiler cache may make relative to the build folder).
    const std::string here = TV_FIXTURES "/../control/source/";
    for (const char* script : {"make_compiled_fonts.py", "make_sources.py"}) {
      const std::string cmd = "/usr/bin/python3 '" + here + script + "' '" + d.string() + "'";
      EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    return d;
  }();
  return dir;
}

}  // namespace tv::test
