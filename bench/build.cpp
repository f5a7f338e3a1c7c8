// Our build of a source beside fontmake's, like with like, in alternating
// runs; and the regeneration of the generated feature blocks, on each source
// and on a 6,000-glyph font, which must never show in the build time.
//
//   bench_build [SOURCE ...] [--runs=N] [--files] [--ours-only] [--no-cuts]
//
// Three figures a source, each said by its line:
// - whole processes, on every core: our headless build entry
//   (bench_build_entry: the program's reading and background build, then the
//   font written) and fontmake, each started afresh, reading the source and
//   writing its font; our interpreter's start is in our time as Python's is
//   in fontmake's;
// - in-process builds, the bench pinned to one core: our compiler started
//   and its modules loaded beforehand, fontmake imported beforehand in one
//   Python (bench/fontmake_in_process.py); each run reads the source, builds
//   and writes the font;
// - ours alone on that core: the background build of the read model (the
//   check, the build, the font opened; nothing read or written), the first
//   build (the one a user waits for) and the median; --files also times the
//   build through written UFO files.
// Each source is then cut to its first 100, 400, 1,600 and 6,000 glyphs (those
// it has) and given whole, the glyphs their components use kept, and both
// whole processes are handed our own export of exactly the font we build, so
// both read and compile the same UFOs. fontmake keeps overlaps as our build
// does (--keep-overlaps); a failed run is said so. --ours-only leaves fontmake
// out; --no-cuts leaves the cuts out. bench/make_glyphs_source.py makes a
// 2-master Glyphs source; bench/make_filtered_family.py OUT makes three
// designspaces of three Inter masters (OUT/plain, OUT/filters listing the
// filters real families list, OUT/slanted adding one that changes
// contours), measured with
//   TARVENEL_PROFILE=1 bench_build OUT/*/Inter.designspace --no-cuts
// TARVENEL_PROFILE=1 says how many glyphs each build converted and compiled
// in C++; TARVENEL_PROFILE_PYTHON=FILE writes the compiler's own profile of
// the last build (pstats). bench/same_tables.py A.ttf B.ttf tells whether
// two builds hold the same tables.
//
// A SOURCE is anything the program opens as a source document: a designspace,
// a UFO, a Glyphs file or package, a native file. Without one, two Karla
// instances are extracted into a designspace first, and the sample font is
// measured after it. fontmake reads the
// designspace, UFO or Glyphs source itself; a native file has no fontmake
// reader, so it is handed our own designspace export of it (made untimed).
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/source/session.h"
#include "core/fontbuild/build.h"
#include "core/fontbuild/compiler.h"
#include "core/fontbuild/interpolation.h"
#include "core/fontbuild/ufo_export.h"
#include "core/compiled/compiled_font.h"
#include "core/features/generated.h"
#include "core/glyphdata/glyph_names.h"
#include "whole_process.h"

namespace fs = std::filesystem;

using bench::median;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string quoted(const fs::path& p) {
  std::string s = "'";
  for (char c : p.string()) {
    if (c == '\'') s += "'\\''";
    else s += c;
  }
  return s + "'";
}

// What our background build does: the check, the build, the font opened.
bool build_ours(const tv::Font& font, tv::BuildRoute route = tv::BuildRoute::InMemory) {
  tv::BuildResult bytes = tv::find_incompatible_glyphs(font).empty()
                              ? tv::compile_font(font, route)
                              : tv::compile_font(tv::single_master_font(font, ""), route);
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.message().c_str());
    return false;
  }
  return tv::load_compiled_font(std::move(bytes).value()).ok();
}

// The fontmake command line for the same source, variable when it can be.
std::string fontmake_command(const fs::path& source, bool variable, const fs::path& out) {
  std::string ext = source.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string input = ext == ".designspace" ? "-m "
                      : (ext == ".glyphs" || ext == ".glyphspackage") ? "-g "
                                                                      : "-u ";
  std::string kind = variable ? " -o variable" : " -o ttf";
  return "cd " + quoted(out) + " && fontmake " + input + quoted(source) + kind + " --keep-overlaps" +
         " --output-dir " + quoted(out / "fontmake") + " > /dev/null 2>&1";
}

// Letters and figures with the suffixes designers use, ligatures, accented
// letters and encoded glyphs up to `count` glyphs, two axes and fixes.
tv::Font large_font(std::size_t count) {
  tv::Font f;
  auto add = [&](std::string name, std::uint32_t cp = 0) {
    tv::Glyph g;
    g.name = std::move(name);
    if (cp) g.unicodes.push_back(cp);
    g.export_ = true;
    f.glyphs.push_back(std::move(g));
  };
  const char* suffixes[] = {"sc", "ss01", "ss02", "ss03", "alt1", "alt2", "init", "medi", "fina",
                            "loclTRK", "swsh", "case", "salt"};
  for (std::uint32_t c = 'a'; c <= 'z'; ++c) {
    add(std::string(1, static_cast<char>(c)), c);
    add(std::string(1, static_cast<char>(c - 32)), c - 32);
    for (const char* s : suffixes) add(std::string(1, static_cast<char>(c)) + "." + s);
  }
  const char* figures[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  for (int i = 0; i < 10; ++i) {
    add(figures[i], 0x30 + i);
    for (const char* s : {"osf", "tf", "tosf", "numr", "dnom", "sups", "subs"}) add(std::string(figures[i]) + "." + s);
  }
  add("fraction", 0x2044);
  add("slash", 0x2F);
  add("ordfeminine", 0xAA);
  add("ordmasculine", 0xBA);
  for (std::uint32_t m : {0x300u, 0x301u, 0x302u, 0x303u, 0x308u, 0x30Au, 0x327u}) add(tv::standard_glyph_name(m), m);
  for (std::uint32_t cp = 0xC0; cp <= 0x24F; ++cp) add(tv::standard_glyph_name(cp), cp);
  for (const char* l : {"f_f", "f_i", "f_l", "f_f_i", "f_f_l", "T_h", "c_t.dlig", "s_t.dlig"}) add(l);
  for (std::uint32_t cp = 0x628; f.glyphs.size() < count; ++cp) add("uni" + std::to_string(cp), cp);
  f.axes.push_back(tv::Axis{"wght", "Weight", 100, 400, 900, {}});
  f.axes.push_back(tv::Axis{"wdth", "Width", 75, 100, 100, {}});
  for (const char* style : {"Thin", "Regular", "Bold", "Black"}) f.instances.push_back(tv::Instance{style, {}});
  f.fixes = {{"f", "i", tv::FixKind::Ligature}, {"r", "a", tv::FixKind::Alternate}};
  f.auto_features = true;
  f.features = "feature kern {\n  pos a a -10;\n} kern;\n";
  tv::rebuild_glyph_index(f);
  return f;
}

// Best of a few runs of the regeneration, each on a fresh copy.
double generation_seconds(const tv::Font& font) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    tv::Font copy = font;
    copy.auto_features = true;
    auto start = std::chrono::steady_clock::now();
    tv::update_generated_features(copy);
    best = std::min(best, seconds_since(start));
  }
  return best;
}

// The font cut to its first `count` glyphs and every glyph their components
// use, at any depth. The feature text is kept when the cut font still builds
// with it; `features_kept` says which.
tv::Font first_glyphs(const tv::Font& font, std::size_t count, bool* features_kept) {
  std::vector<bool> keep(font.glyphs.size(), false);
  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < font.glyphs.size() && i < count; ++i) todo.push_back(i);
  while (!todo.empty()) {
    std::size_t i = todo.back();
    todo.pop_back();
    if (keep[i]) continue;
    keep[i] = true;
    for (const auto& [id, layer] : font.glyphs[i].layers) {
      for (const tv::Component& c : layer.components) {
        if (auto at = tv::glyph_index_by_name(font, c.base)) todo.push_back(*at);
      }
    }
  }
  tv::Font cut = font;
  cut.glyphs.clear();
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    if (keep[i]) cut.glyphs.push_back(font.glyphs[i]);
  }
  tv::rebuild_glyph_index(cut);
  *features_kept = true;
  if (!tv::compile_font(cut).ok()) {
    cut.features.clear();
    *features_kept = false;
  }
  return cut;
}

// Our headless build entry and fontmake, each a whole process that starts,
// reads the source and writes its font.
bench::ProcessRun ours_whole(const fs::path& source, const fs::path& out) {
  return bench::run_process({std::string(TV_BUILD_DIR) + "/bench/bench_build_entry", source.string(),
                             (out / "ours.ttf").string()});
}

double fontmake_whole(const fs::path& source, bool variable, const fs::path& out) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(fontmake_command(source, variable, out).c_str()) != 0) return -1;
  return seconds_since(start);
}

// The median of the times, negative when any run failed.
double median_or_failed(const std::vector<double>& times) {
  if (times.empty() || std::any_of(times.begin(), times.end(), [](double t) { return t < 0; })) return -1;
  return median(times);
}

void print_pair(const char* what, double ours, double theirs) {
  std::printf("  %-58s ours ", what);
  if (ours < 0) std::printf("failed");
  else std::printf("%.3f s", ours);
  std::printf(", fontmake ");
  if (theirs < 0) std::printf("failed");
  else std::printf("%.3f s", theirs);
  if (ours > 0 && theirs > 0) std::printf(", ratio %.2f", ours / theirs);
  std::printf("\n");
}

// The calling thread (and the threads it starts) on the core it runs on;
// gives the mask it had.
cpu_set_t pin_to_one_core() {
  cpu_set_t before;
  CPU_ZERO(&before);
  sched_getaffinity(0, sizeof before, &before);
  cpu_set_t one;
  CPU_ZERO(&one);
  const int cpu = sched_getcpu();
  CPU_SET(cpu < 0 ? 0 : cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
  return before;
}

// fontmake's own runs inside one Python, on the core the bench is pinned to.
std::vector<double> fontmake_in_process(const fs::path& source, bool variable, const fs::path& out, int runs) {
  const std::string command = "/usr/bin/python3 " + quoted(fs::path(TV_BENCH_DIR) / "fontmake_in_process.py") +
                              " " + quoted(source) + " " + quoted(out / "fontmake-in-process") + " " +
                              std::to_string(runs) + (variable ? " variable" : " static") + " 2>/dev/null";
  std::vector<double> times;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1};
  char line[128];
  while (std::fgets(line, sizeof line, pipe)) times.push_back(std::atof(line));
  if (::pclose(pipe) != 0 || times.size() != static_cast<std::size_t>(runs)) return {-1};
  return times;
}

// Ours in the process, as the window does it with the compiler started:
// the source read, the context font built and written.
double ours_in_process(const fs::path& path, const fs::path& out) {
  const auto start = std::chrono::steady_clock::now();
  tv::Result<tv::FontSession> session = tv::open_font_session({path}, false);
  if (!session || !session->model) return -1;
  const tv::Font& font = *session->model;
  const bool variable = !font.axes.empty() && font.masters.size() >= 2 && tv::find_incompatible_glyphs(font).empty();
  tv::BuildResult bytes =
      variable ? tv::compile_font(font) : tv::build_font_binary(tv::single_master_font(font, font.masters.front().id));
  if (!bytes) return -1;
  std::ofstream file(out / "ours-in-process.ttf", std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.value().data()), static_cast<std::streamsize>(bytes.value().size()));
  file.close();
  return file ? seconds_since(start) : -1;
}

// Both builds of the same cut of the font, from our export of it, as whole
// processes, alternating.
void bench_size(const tv::Font& font, std::size_t count, int runs, bool fontmake, const fs::path& scratch) {
  bool features_kept = true;
  tv::Font cut = first_glyphs(font, count, &features_kept);
  const bool variable = !cut.axes.empty() && cut.masters.size() >= 2 &&
                        tv::find_incompatible_glyphs(cut).empty();
  const tv::Font built = variable ? cut : tv::single_master_font(cut, cut.masters.front().id);
  fs::path folder = scratch / ("cut-" + std::to_string(count));
  tv::Result<fs::path> source = tv::export_designspace(built, folder / "export", true);
  if (!source) {
    std::printf("  %5zu glyphs: export failed: %s\n", count, source.message().c_str());
    return;
  }
  std::vector<double> ours, theirs;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(ours_whole(*source, folder).seconds);
    if (fontmake) theirs.push_back(fontmake_whole(*source, variable, folder));
  }
  char what[160];
  std::snprintf(what, sizeof what, "%5zu glyphs (%zu kept, %s%s):", count, cut.glyphs.size(),
                variable ? "variable" : "first master", features_kept ? "" : ", features left out");
  print_pair(what, median_or_failed(ours), fontmake ? median_or_failed(theirs) : -1);
}

int bench_one(const fs::path& path, int runs, bool files, bool fontmake, bool cuts, const fs::path& scratch) {
  const auto open_start = std::chrono::steady_clock::now();
  tv::Result<tv::FontSession> session = tv::open_font_session({path}, false);
  const double open_seconds = seconds_since(open_start);
  if (!session || !session->model) {
    std::fprintf(stderr, "%s : %s\n", path.c_str(),
                 session ? "not a source document" : session.message().c_str());
    return 1;
  }
  const tv::Font& font = *session->model;
  std::printf("%s: generated feature blocks (%zu glyphs): %.1f ms\n", path.filename().c_str(), font.glyphs.size(),
              generation_seconds(font) * 1000.0);
  const bool variable = !font.axes.empty() && font.masters.size() >= 2 &&
                        tv::find_incompatible_glyphs(font).empty();

  fs::path fontmake_source = path;
  std::string ext = path.extension().string();
  if (ext == ".tarvenel" || ext == ".mondrevel") {
    tv::Result<fs::path> ds = tv::export_designspace(font, scratch / "export", true);
    if (!ds) {
      std::fprintf(stderr, "%s\n", ds.message().c_str());
      return 1;
    }
    fontmake_source = *ds;
  }
  std::printf("%s (%zu glyphs, %zu masters, %s)\n", path.c_str(), font.glyphs.size(), font.masters.size(),
              variable ? "variable" : "first master");

  // 1. Whole processes, as a user runs them: each starts (our compiler's
  //    interpreter, fontmake's Python), reads the source, builds and writes
  //    its font; on every core the machine gives them.
  std::vector<double> ours_processes, fontmake_processes;
  for (int i = 0; i < runs; ++i) {
    ours_processes.push_back(ours_whole(path, scratch).seconds);
    if (fontmake) fontmake_processes.push_back(fontmake_whole(fontmake_source, variable, scratch));
  }
  print_pair("whole processes (start, read, build, write; all cores):", median_or_failed(ours_processes),
             fontmake ? median_or_failed(fontmake_processes) : -1);

  // 2. In-process builds on one core: our interpreter and its modules
  //    already loaded, fontmake already imported; each run reads the
  //    source, builds and writes the font.
  const cpu_set_t all_cores = pin_to_one_core();
  std::vector<double> ours_in, theirs_in;
  for (int i = 0; i < runs; ++i) ours_in.push_back(ours_in_process(path, scratch));
  if (fontmake) theirs_in = fontmake_in_process(fontmake_source, variable, scratch, runs);
  print_pair("in-process, one core (loaded; read, build, write):", median_or_failed(ours_in),
             fontmake ? median_or_failed(theirs_in) : -1);
  // The process's first build is the one a user waits for.
  if (!ours_in.empty() && ours_in.front() >= 0)
    std::printf("  %-58s ours %.3f s\n", "  of which the process's first:", ours_in.front());

  // 3. Ours alone, on the same core: the background build of a read model
  //    (the check, the build, the font opened; nothing written).
  std::vector<double> ours, through_files;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!build_ours(font)) return 1;
    ours.push_back(seconds_since(start));
    if (files) {
      start = std::chrono::steady_clock::now();
      if (!build_ours(font, tv::BuildRoute::Files)) return 1;
      through_files.push_back(seconds_since(start));
    }
  }
  sched_setaffinity(0, sizeof all_cores, &all_cores);
  std::printf("  ours alone, one core (background build of the read model, nothing written): median %.3f s, "
              "first %.3f s; the source read %.3f s\n",
              median(ours), ours.front(), open_seconds);
  if (files) std::printf("  ours alone through UFO files, one core: median %.3f s\n", median(through_files));

  if (!cuts) return 0;
  // The whole font last, so that fontmake also compiles our export of it:
  // like with like when it reads the source through another converter.
  std::printf("  cuts, from our export of each, whole processes (all cores):\n");
  std::vector<std::size_t> counts;
  for (std::size_t count : {100, 400, 1600, 6000}) {
    if (count < font.glyphs.size()) counts.push_back(count);
  }
  counts.push_back(font.glyphs.size());
  for (std::size_t count : counts) bench_size(font, count, runs, fontmake, scratch);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  bool files = false;
  bool fontmake = true;
  bool cuts = true;
  std::vector<fs::path> sources;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
    else if (a == "--files") files = true;
    else if (a == "--ours-only") fontmake = false;
    else if (a == "--no-cuts") cuts = false;
    else sources.emplace_back(a);
  }
  std::string pattern = (fs::temp_directory_path() / "tv-bench-build-XXXXXX").string();
  fs::path dir = ::mkdtemp(pattern.data());
  if (sources.empty()) {
    std::string make = "/usr/bin/python3 " + quoted(fs::path(TV_TOOLS) / "../core/fontbuild/make_families.py") +
                       " " + quoted(dir) + " > /dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      std::fprintf(stderr, "les sources de Karla n'ont pas pu être faites\n");
      return 1;
    }
    sources.push_back(dir / "Karla.designspace");
    // The sample font `make run` opens: a small source, where the start of
    // each process weighs most in its whole time.
    sources.push_back(fs::path(TV_BENCH_DIR) / "../examples/Specimen.tarvenel");
  }
  {
    tv::Font large = large_font(6000);
    std::printf("generated feature blocks, %zu glyphs: %.1f ms (goal under 20 ms)\n", large.glyphs.size(),
                generation_seconds(large) * 1000.0);
  }
  // Started before the in-process runs, as the window starts it; the whole
  // processes pay their own.
  tv::start_compiler();

  int status = 0;
  for (const fs::path& source : sources) {
    fs::path scratch = dir / ("run-" + std::to_string(&source - sources.data()));
    fs::create_directories(scratch);
    status |= bench_one(fs::absolute(source), runs, files, fontmake, cuts, scratch);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}
