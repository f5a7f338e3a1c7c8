// The batch joins report of a whole font family, its wall time split into
// opening, waiting for the context build, measuring every pair at every
// master, and making the report's text. With compiled fonts the build wait
// is nil; give a source to time the background build too. The goal: a
// three-master Latin script family measured in under 2 s.
//
// usage: bench_links_report [FONT...]   (default: Lobster Two Regular,
//        Bold and Italic, opened as one three-master document)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "control/main/links_report.h"
#include "control/source/pair_rows.h"
#include "control/source/session.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

double since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> fonts(argv + 1, argv + argc);
  if (fonts.empty()) {
    const fs::path dir = "/usr/share/fonts/opentype/lobstertwo";
    fonts = {dir / "LobsterTwo-Regular.otf", dir / "LobsterTwo-Bold.otf",
             dir / "LobsterTwo-Italic.otf"};
  }
  auto start = clock_type::now();
  tv::Result<tv::FontSession> opened = tv::open_font_session(fonts, true);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.message().c_str());
    return 1;
  }
  tv::FontSession s = std::move(opened).value();
  tv::set_pairs_mode(s, true);
  const double open = since(start);

  start = clock_type::now();
  while (tv::poll_context_state(s).kind == tv::ContextStatus::Kind::Compiling)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double wait = since(start);

  start = clock_type::now();
  const std::vector<tv::ReportEntry> entries = tv::measure_report_entries(s);
  const double measure = since(start);

  start = clock_type::now();
  const std::string text = tv::links_report_text(s, entries);
  const double write = since(start);

  std::printf("%zu pairs × %zu masters: %zu measures, %zu bytes of report\n", s.rows.size(),
              s.masters.size(), entries.size(), text.size());
  std::printf("open %.3f s, build wait %.3f s, measuring %.3f s, report text %.3f s\n", open, wait,
              measure, write);
  std::printf("measuring against the 2 s goal: %.2f\n", measure / 2.0);
  std::fflush(nullptr);
  std::_Exit(0);  // a context build may still run detached
}
