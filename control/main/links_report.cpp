#include "control/main/links_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "control/app/messages.h"
#include "control/app/notice.h"
#include "control/links/join_verdicts.h"
#include "control/main/seams.h"
#include "control/review/store.h"
#include "control/source/pair_rows.h"
#include "control/source/session.h"
#include "control/source/shaping.h"
#include "core/base/message.h"

namespace tv {
namespace {

constexpr char HEADER[] =
    "paire\tgroupe\tstyle\tglyphes\ttouche\tecart\tangle\tnoeud\tcroisements\tsuspecte\tou";

// C's fixed notation, rounded as C rounds.
std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string line_of(const FontSession& s, const ReportEntry& e,
                    const std::set<GlyphGroup>& touching) {
  const SessionItem& row = s.rows[e.pair];
  const JoinMeasure& m = e.measure;
  std::string line = row.name;
  line += '\t';
  line += glyph_group_name(row.group, false);
  line += '\t';
  line += s.masters[e.master].name;
  line += '\t';
  line += join_glyph_names(compose_pair(s, e.pair, e.master), " ");
  line += '\t';
  line += m.ligature ? "ligature" : m.gap ? "non" : "oui";
  line += '\t';
  if (m.gap) line += fixed(m.gap->distance, 1);
  line += '\t';
  line += fixed(m.max_angle, 1);
  line += '\t';
  if (m.knot)
    line += fixed(m.knot->depth, 1) + "@" + fixed(m.knot->position.x, 0) + ";" +
            fixed(m.knot->position.y, 0);
  line += '\t';
  line += std::to_string(m.hits.size());
  line += '\t';
  if (measure_suspect(m, touching.count(row.group) > 0, s.units_per_em)) line += "oui";
  line += '\t';
  const JoinHit* widest = nullptr;
  for (const JoinHit& h : m.hits)
    if (!widest || h.angle >= widest->angle) widest = &h;  // the later of equal angles
  if (widest) line += fixed(widest->x, 0) + ";" + fixed(widest->y, 0);
  return line;
}

// Whether `path` is where standard output goes (as /dev/stdout is), so
// that the report there is not mixed with the success line.
bool is_standard_output(const std::string& path) {
  struct stat named {}, out {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

// Writes the report to `out`; standard output itself is written as every
// output of the program is (write_at_user_path), past its buffer, so that a
// reader gone away or one that never reads is told apart from another
// failure. 0 or the error.
int write_standard_output(std::ostream& out, const std::string& text) {
  if (&out != &std::cout) {
    out << text << std::flush;
    return out ? 0 : EIO;
  }
  out.flush();
  return write_at_user_path("-", text);
}

}  // namespace

std::vector<ReportEntry> measure_report_entries(const FontSession& session) {
  std::vector<ReportEntry> entries;
  for (std::size_t p = 0; p < session.rows.size(); ++p) {
    for (std::size_t m = 0; m < session.masters.size(); ++m) {
      const std::optional<PairOutlines> o = pair_outlines(session, p, m);
      if (!o) continue;
      entries.push_back({p, m,
                         o->ligature ? ligature_measure()
                                     : analyze_join(o->first, o->second, session.units_per_em)});
    }
  }
  return entries;
}

std::string links_report_text(const FontSession& session, const std::vector<ReportEntry>& entries) {
  std::vector<GroupedMeasure> grouped;
  grouped.reserve(entries.size());
  for (const ReportEntry& e : entries) {
    const GlyphGroup g = session.rows[e.pair].group;
    if (g >= GROUP_JOINS_LOWERCASE && g <= GROUP_JOINS_ARABIC) grouped.push_back({g, &e.measure});
  }
  const std::set<GlyphGroup> touching = collect_touching_groups(grouped);
  std::string text = HEADER;
  text += '\n';
  for (const ReportEntry& e : entries) {
    text += line_of(session, e, touching);
    text += '\n';
  }
  return text;
}

int write_links_report(const std::vector<std::string>& font_paths, const std::string& report_path,
                       std::ostream& out, std::ostream& err, const ReportWait& wait, bool english) {
  std::vector<std::filesystem::path> paths(font_paths.begin(), font_paths.end());
  Result<FontSession> opened = open_font_session(paths, ContextBuild::WhenAsked);
  if (!opened.ok()) {
    err << word(opened.message(), english) << '\n';
    return 1;
  }
  FontSession session = std::move(opened).value();
  set_pairs_mode(session, true);
  // Every pair is shaped with the built font; a font without pairs writes
  // its header alone and needs no build (nor the compiler's start).
  if (!session.rows.empty()) start_context_build_now(session);

  const auto start = std::chrono::steady_clock::now();
  ContextStatus status = poll_context_state(session);
  while (status.kind == ContextStatus::Kind::Compiling) {
    const auto waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    if (std::floor(waited.count()) > wait.give_up_seconds) {
      err << tr(english, "la fonte n'a pas pu être compilée à temps\n", "the font could not be built in time\n");
      return 1;
    }
    // sleep_for resumes after a signal until the whole interval has passed.
    std::this_thread::sleep_for(std::chrono::duration<double>(wait.poll_seconds));
    status = poll_context_state(session);
  }

  const std::vector<ReportEntry> entries = measure_report_entries(session);
  if (status.kind == ContextStatus::Kind::Failed) {
    // Not a success: no pair could be composed without the font.
    err << word(context_failure_text(status), english) << '\n';
    if (entries.empty() && !session.rows.empty()) return 1;
  }
  const std::string text = links_report_text(session, entries);
  // "-" is standard output; any other path is written as the user named it
  // (a link through to its target, a device or a pipe as it is).
  std::ostream* said = &out;
  if (report_path == "-") {
    const int error = write_standard_output(out, text);
    if (error != 0) {
      err << word(system_message(error), english) << '\n';
      return 1;
    }
    said = &err;
  } else {
    if (is_standard_output(report_path)) said = &err;
    if (const int error = write_at_user_path(report_path, text); error != 0) {
      err << word(system_message(error), english) << '\n';
      return 1;
    }
  }
  *said << entries.size() << tr(english, " mesures écrites dans ", " measures written to ") << report_path << '\n';
  return 0;
}

Status run_links_report(const std::vector<std::string>& font_paths, const std::string& report_path,
                        bool english) {
  // A reader that stops early fails the write, whichever name standard
  // output was given, instead of ending the program unsaid.
  std::signal(SIGPIPE, SIG_IGN);
  const int code = write_links_report(font_paths, report_path, std::cout, std::cerr, {}, english);
  // The context build may still run detached: end here, as the program's
  // own end does, without static destructors underneath it.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace tv
