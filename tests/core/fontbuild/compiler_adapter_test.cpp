// The compiler's Python side, embedded into the program from its own file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tv {

extern const char compiler_adapter_source[];

namespace compiler_adapter_test {
namespace {

namespace fs = std::filesystem;

// A rebuild that missed a change of the file, or an embedding that stops
// early (at a byte it cannot write), shows here before any build fails.
TEST(CompilerAdapter, TheProgramHoldsTheFilesWholeText) {
  const fs::path file = fs::path(TV_FIXTURES).parent_path().parent_path() / "core/fontbuild/compiler_adapter.py";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(text.size(), 10000u);
  EXPECT_EQ(std::string(compiler_adapter_source), text);
}

}  // namespace
}  // namespace compiler_adapter_test
}  // namespace tv
