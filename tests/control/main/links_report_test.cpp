#include "control/main/links_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tv {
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

ReportRun run(const std::vector<std::string>& fonts, const fs::path& report, ReportWait wait = {}) {
  std::ostringstream out, err;
  ReportRun r;
  r.status = write_links_report(fonts, report.string(), out, err, wait);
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

TEST(LinksReport, FailuresSayWhyAndLeaveNoReport) {
  struct Case {
    const char* why;
    std::vector<std::string> fonts;
    fs::path report;
    std::string err;
  };
  const Case cases[] = {
      {"no font", {}, scratch("none.tsv"), "aucun fichier\n"},
      {"a build that fails", {UNBUILDABLE.string()}, scratch("failed.tsv"),
       "la fonte n'a pas pu être compilée : la fonte n'a pas pu être compilée pour le contexte\n"},
      {"a folder that does not exist", {JOINS_SOURCE.string()}, scratch("missing") / "r.tsv",
       "fichier ou dossier introuvable\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ReportRun r = run(c.fonts, c.report);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(c.report));
  }
}

TEST(LinksReport, AFailedRunKeepsTheEarlierReport) {
  const fs::path report = scratch("kept.tsv");
  std::ofstream(report) << "earlier";
  EXPECT_EQ(run({UNBUILDABLE.string()}, report).status, 1);
  EXPECT_EQ(read_text(report), "earlier");
}

}  // namespace
}  // namespace tv
