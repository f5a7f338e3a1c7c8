// Loading a large Glyphs source: DejaVu Sans and its bold (about 6,300
// glyphs, 2 masters) converted by glyphsLib, against glyphsLib's own reader.
//
// usage: bench_glyphs_load [file.glyphs...]   (without files, both generations
// of the DejaVu source are made)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/glyphs/glyphs_import.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// glyphsLib's load time of `path`, in seconds; negative when it failed.
double python_load_seconds(const std::filesystem::path& path) {
  std::string command =
      "/usr/bin/python3 -c \"import sys, time, glyphsLib; t = time.perf_counter(); "
      "glyphsLib.GSFont(sys.argv[1]); print(time.perf_counter() - t)\" '" +
      path.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double s = -1;
  if (std::fscanf(pipe, "%lf", &s) != 1) s = -1;
  pclose(pipe);
  return s;
}

// Prints our load rate and glyphsLib's for one file; false when ours fails.
bool measure(const std::filesystem::path& file) {
  std::error_code ec;
  std::printf("source: %s (%.1f MB)\n", file.c_str(),
              static_cast<double>(std::filesystem::file_size(file, ec)) / 1e6);
  const int runs = 5;
  std::vector<double> times;
  std::size_t glyphs = 0;
  std::size_t masters = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    tv::Result<tv::Font> font = tv::load_glyphs_file(file);
    times.push_back(seconds_since(start));
    if (!font.ok()) {
      std::fprintf(stderr, "load failed: %s\n", font.message().c_str());
      return false;
    }
    glyphs = font->glyphs.size();
    masters = font->masters.size();
  }
  std::sort(times.begin(), times.end());
  double ours = times[runs / 2];
  std::printf("  load_glyphs_file: %zu glyphs x %zu masters, median of %d runs %.1f ms, %.0f glyphs/s\n", glyphs,
              masters, runs, ours * 1e3, static_cast<double>(glyphs) / ours);
  double theirs = python_load_seconds(file);
  if (theirs > 0) {
    std::printf("  glyphsLib.GSFont: %.1f ms, %.0f glyphs/s\n", theirs * 1e3, static_cast<double>(glyphs) / theirs);
    std::printf("  speed-up: %.1fx (goal: at least 20x)\n", theirs / ours);
  } else {
    std::printf("  glyphsLib.GSFont: could not run\n");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files(argv + 1, argv + argc);
  fs::path folder;
  if (files.empty()) {
    folder = fs::temp_directory_path() / ("tv-bench-glyphs-" + std::to_string(::getpid()));
    // The generator sits beside the Glyphs tests, next to tests/tools.
    std::string script = (fs::path(TV_TOOLS).parent_path() / "core/glyphs/make_glyphs_sources.py").string();
    std::printf("making the sources with glyphsLib (about half a minute)...\n");
    std::fflush(stdout);
    std::string command = "/usr/bin/python3 '" + script + "' '" + folder.string() + "' --full > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "could not make the sources with %s\n", script.c_str());
      return 1;
    }
    files = {folder / "DejaVu2.glyphs", folder / "DejaVu3.glyphs"};
  }
  bool ok = true;
  for (const fs::path& file : files) ok = measure(file) && ok;
  std::error_code ec;
  if (!folder.empty()) fs::remove_all(folder, ec);
  return ok ? 0 : 1;
}
