#pragma once
// The batch joins report: a font opened without a window, switched to its
// letter pairs, measured at every master once its context font is built,
// and written as tab-separated lines with the verdicts and suspicion.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "control/links/glyph_groups.h"
#include "control/links/join_measure.h"

namespace tv {

struct FontSession;

struct ReportEntry {
  std::size_t pair = 0;
  std::size_t master = 0;
  JoinMeasure measure;
};

// How long the run waits for the context font, polling its state.
struct ReportWait {
  double poll_seconds = 0.1;
  double give_up_seconds = 300.0;  // more whole seconds than this fail
};

// Every pair row at every master in order; a pair that cannot be composed
// there gives no entry.
std::vector<ReportEntry> measure_report_entries(const FontSession& session);

// The report's text: the header and one line per entry, each ended by a
// line feed.
std::string links_report_text(const FontSession& session, const std::vector<ReportEntry>& entries);

// The whole run; its messages go to `out` and `err`, in English when
// `english` (the report itself keeps its French columns). Gives the exit
// status: 0 when the report was written.
int write_links_report(const std::vector<std::string>& font_paths, const std::string& report_path,
                       std::ostream& out, std::ostream& err, const ReportWait& wait = {},
                       bool english = false);

}  // namespace tv
