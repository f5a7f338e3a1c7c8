#include "control/app/comparison.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <signal.h>
#include <unistd.h>
#include <sstream>
#include <thread>

#include "control/app/app.h"
#include "control/app/documents.h"
#include "control/app/notice.h"
#include "control/app/version_work.h"
#include "control/source/pair_rows.h"
#include "control/review/store.h"
#include "control/source/outlines.h"
#include "control/source/path_text.h"
#include "core/base/file_read.h"
#include "core/model/source_bounds.h"
#include "core/base/message.h"
#include "core/ufo/designspace.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

Status io_failure(const fs::path& path, const std::error_code& ec) {
  return Failure{path_text(path) + " : " + system_message(ec.value())};
}

// The folders snapshots are being copied into, so that a program ending
// meanwhile removes them: a copy is put in place only once complete.
struct CopiesAside {
  std::timed_mutex lock;  // held while one file is written into a folder
  std::set<fs::path> folders;
  bool closed = false;  // the process is ending: no file is written any more
};
CopiesAside& copies_aside() {
  static CopiesAside* aside = new CopiesAside;  // never destroyed under a copy
  return *aside;
}

// Where the current snapshot of this thread counts what it copied.
thread_local SnapshotProgress* progress_here = nullptr;

Status ending_failure(const fs::path& path) {
  return Failure{path_text(path) + " : " + system_message(ECANCELED)};
}

Status copy_one_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  {
    std::lock_guard<std::timed_mutex> held(copies_aside().lock);
    if (copies_aside().closed) return ending_failure(to);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);  // contents and mode
  }
  if (ec) return io_failure(from, ec);
  if (progress_here) {
    std::error_code size_ec;
    const std::uintmax_t bytes = fs::file_size(to, size_ec);
    if (!size_ec) progress_here->copied.fetch_add(bytes, std::memory_order_relaxed);
  }
  return ok_status();
}

Status make_folders(const fs::path& path) {
  std::error_code ec;
  {
    std::lock_guard<std::timed_mutex> held(copies_aside().lock);
    if (copies_aside().closed) return ending_failure(path);
    fs::create_directories(path, ec);
  }
  if (ec) return io_failure(path, ec);
  return ok_status();
}

Status write_copy(const fs::path& path, std::string_view text) {
  std::lock_guard<std::timed_mutex> held(copies_aside().lock);
  if (copies_aside().closed) return ending_failure(path);
  return write_whole_file(path, text);
}

// The bytes a snapshot of `paths` will copy, about: every regular file
// under them.
std::uint64_t bytes_under(const std::vector<fs::path>& paths) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (const fs::path& p : paths) {
    if (fs::is_regular_file(p, ec)) {
      total += fs::file_size(p, ec);
      if (file_extension(p) != "designspace") continue;
      // Its UFOs lie beside it.
      Result<std::string> text = read_regular_file(p, max_xml_file_bytes);
      if (!text) continue;
      Result<Designspace> doc = parse_designspace(*text);
      if (!doc.ok()) continue;
      std::vector<fs::path> ufos;
      for (const DsSource& s : doc->sources) {
        const fs::path f(s.filename);
        fs::path place = f.is_absolute() ? f : p.parent_path() / f;
        if (std::find(ufos.begin(), ufos.end(), place) == ufos.end()) ufos.push_back(place);
      }
      total += bytes_under(ufos);
      continue;
    }
    for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (it->is_regular_file(kind)) total += it->file_size(kind);
    }
  }
  return total;
}

// Removes the copies aside that ended processes left: the pid is in the
// name, ".{snapshot name}.copie-{pid}".
void remove_stale_copies(const fs::path& versions) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(versions, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::size_t at = name.rfind(".copie-");
    if (name.empty() || name[0] != '.' || at == std::string::npos) continue;
    const std::string digits = name.substr(at + 7);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)) stale.push_back(it->path());
  }
  for (const fs::path& folder : stale) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

Status copy_tree(const fs::path& from, const fs::path& to, const fs::path& root) {
  std::error_code ec;
  if (Status s = make_folders(to); !s.ok()) return s;
  fs::directory_iterator it(from, ec);
  if (ec) return io_failure(from, ec);
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return io_failure(from, ec);
    const fs::path source = it->path();
    const fs::path target = to / source.filename();
    const fs::file_status own = it->symlink_status(ec);
    if (ec) return io_failure(source, ec);
    if (fs::is_directory(own)) {
      if (Status s = copy_tree(source, target, root); !s.ok()) return s;
      continue;
    }
    if (fs::is_symlink(own)) {
      // A link is followed only to a file of the same tree: the copy must
      // not take in, or later read, anything from outside the source.
      const fs::path named = fs::canonical(source, ec);
      if (ec || !path_within(named, root) || !fs::is_regular_file(named, ec)) continue;
    }
    if (Status s = copy_one_file(source, target); !s.ok()) return s;
  }
  if (ec) return io_failure(from, ec);
  return ok_status();
}

fs::path common_ancestor(const fs::path& a, const fs::path& b) {
  fs::path out;
  auto i = a.begin(), j = b.begin();
  for (; i != a.end() && j != b.end() && *i == *j; ++i, ++j) out /= *i;
  return out;
}

// Only a regular file: a FIFO or a device named on the command line must
// neither hold the start nor be read without end.
Result<std::string> read_text(const fs::path& path) {
  Result<std::string> text = read_regular_file(path, max_xml_file_bytes);
  if (!text) return Failure{path_text(path) + " : " + text.message()};
  return text;
}

std::string xml_unescape(std::string_view s) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities)
      if (s.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        replaced = true;
        break;
      }
    if (!replaced) out += s[i++];
  }
  return out;
}

std::string xml_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The text with the values of the `filename` attributes found in
// `replacements` replaced; every other byte stays as it was.
std::string replace_filenames(const std::string& text,
                              const std::map<std::string, std::string>& replacements) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find("filename"); at != std::string::npos;
       at = text.find("filename", at + 1)) {
    std::size_t i = at + 8;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] != '=') continue;
    ++i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
    const char quote = text[i];
    const std::size_t start = i + 1;
    const std::size_t end = text.find(quote, start);
    if (end == std::string::npos) break;
    auto it = replacements.find(xml_unescape(std::string_view(text).substr(start, end - start)));
    if (it == replacements.end()) continue;
    out.append(text, done, start - done);
    out += xml_escape(it->second);
    done = end;
    at = end;
  }
  out.append(text, done, std::string::npos);
  return out;
}

// A designspace and the UFOs it names, copied so that the copy names the
// copies: the tree from the nearest folder holding all of them is mirrored
// into `folder`. The copy of the designspace, or the first failure.
Result<fs::path> copy_designspace(const fs::path& path, const fs::path& folder) {
  Result<std::string> text = read_text(path);
  if (!text.ok()) return Failure{text.message()};
  Result<Designspace> doc = parse_designspace(*text);
  if (!doc.ok()) return Failure{path_text(path) + " : " + doc.message()};
  std::error_code ec;
  fs::path base = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec);
  if (ec) return Failure{io_failure(path, ec).message()};

  std::map<std::string, fs::path> sources;  // filename as written, its place
  fs::path root = base;
  for (const DsSource& s : doc->sources) {
    if (sources.count(s.filename)) continue;
    const fs::path file(s.filename);
    fs::path place = (file.is_absolute() ? file : base / file).lexically_normal();
    if (!place.has_filename()) place = place.parent_path();  // "Bold.ufo/"
    sources.emplace(s.filename, place);
    root = common_ancestor(root, place.parent_path());
  }
  const fs::path copy = folder / base.lexically_relative(root) / file_name_path(path);
  if (Status s = make_folders(copy.parent_path()); !s.ok()) return Failure{s.message()};

  std::map<std::string, std::string> rewritten;
  for (const auto& [filename, place] : sources) {
    const fs::path target = folder / place.lexically_relative(root);
    if (Status s = copy_dir_recursive(place, target); !s.ok()) return Failure{s.message()};
    // Relative names already lead to the copies; absolute ones would lead
    // back to the live sources.
    if (fs::path(filename).is_absolute())
      rewritten[filename] = target.lexically_relative(copy.parent_path()).generic_string();
  }
  if (rewritten.empty()) {
    if (Status s = copy_one_file(path, copy); !s.ok()) return Failure{s.message()};
  } else if (Status s = write_copy(copy, replace_filenames(*text, rewritten)); !s.ok()) {
    return Failure{s.message()};
  }
  return copy;
}

// A previous version of thousands of glyphs at eight masters takes tens of
// milliseconds to free: it goes on a thread of its own.
void let_go_of(std::optional<FontSession>& session) {
  if (!session) return;
  auto old = std::make_shared<FontSession>(std::move(*session));
  session.reset();
  try {
    std::thread([old = std::move(old)]() mutable { old.reset(); }).detach();
  } catch (...) {
    // freed here, with the last share
  }
}

bool compiling(const std::optional<FontSession>& session) {
  return session && context_pending(poll_context_state(*session));
}

bool changed_row(const FontSession& now, const FontSession& before, const std::string& name,
                 bool exact) {
  for (std::size_t i = 0; i < now.masters.size(); ++i) {
    const std::optional<std::size_t> j = previous_master(now, before, i);
    if (!j) continue;
    const std::optional<OutlinePath> old = glyph_outline(before, name, *j);
    const std::optional<OutlinePath> current = glyph_outline(now, name, i);
    // A glyph without a layer at that master in both versions did not change.
    if (!old) {
      if (current) return true;
      continue;
    }
    if (outline_changed(current.value_or(OutlinePath{}), *old, exact)) return true;
  }
  return false;
}

}  // namespace

fs::path snapshot_folder(const std::string& document_key, std::size_t pass_number) {
  return data_dir() / "versions" /
         (hex16(fnv1a64(document_key)) + "-passe" + std::to_string(pass_number));
}

std::vector<std::string> snapshot_source(const std::vector<fs::path>& source_paths,
                                         const std::string& document_key,
                                         std::size_t pass_number, SnapshotProgress* progress) {
  const fs::path folder = snapshot_folder(document_key, pass_number);
  const fs::path versions = folder.parent_path();
  remove_stale_copies(versions);
  // Copied aside under a hidden name and put in place once complete: a
  // program stopped meanwhile leaves no half copy where a pass would look.
  const fs::path aside =
      versions / ("." + folder.filename().string() + ".copie-" + std::to_string(::getpid()));
  std::error_code ec;
  {
    std::unique_lock<std::timed_mutex> held(copies_aside().lock);
    if (copies_aside().closed) return {};
    fs::remove_all(aside, ec);
    ec.clear();
    fs::create_directories(aside, ec);
    if (ec) return {};
    copies_aside().folders.insert(aside);
  }
  const auto let_go = [&aside] {
    std::lock_guard<std::timed_mutex> held(copies_aside().lock);
    copies_aside().folders.erase(aside);
  };
  // A copy that fails halfway is no version to compare with.
  const auto fail = [&] {
    std::error_code ignored;
    fs::remove_all(aside, ignored);
    let_go();
    progress_here = nullptr;
    return std::vector<std::string>{};
  };
  if (progress) progress->total.store(bytes_under(source_paths), std::memory_order_relaxed);
  progress_here = progress;
  std::vector<std::string> copies;
  for (const fs::path& source : source_paths) {
    const fs::path name = file_name_path(source);  // "Font.ufo/" names Font.ufo
    if (name.empty()) return fail();
    fs::path copy = aside / name;
    if (file_extension(source) == "designspace") {
      Result<fs::path> copied = copy_designspace(source, aside);
      if (!copied.ok()) return fail();
      copy = copied.value();
    } else if (fs::is_directory(source, ec)) {
      if (!copy_dir_recursive(source, copy).ok()) return fail();
    } else if (!copy_one_file(source, copy).ok()) {
      return fail();
    }
    copies.push_back(path_text((folder / copy.lexically_relative(aside)).lexically_normal()));
  }
  progress_here = nullptr;
  {
    std::lock_guard<std::timed_mutex> held(copies_aside().lock);
    if (copies_aside().closed) return {};  // removed by the ending program
    fs::remove_all(folder, ec);  // an earlier pass of that number is replaced
    ec.clear();
    fs::rename(aside, folder, ec);
    copies_aside().folders.erase(aside);
  }
  if (ec) {
    std::error_code ignored;
    fs::remove_all(aside, ignored);
    return {};
  }
  return copies;
}

void remove_copies_aside() {
  CopiesAside& aside = copies_aside();
  // A copy holds the lock only while it writes one file.
  std::unique_lock<std::timed_mutex> held(aside.lock, std::chrono::seconds(2));
  if (!held) return;
  aside.closed = true;
  for (const fs::path& folder : aside.folders) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  aside.folders.clear();
}

Status copy_dir_recursive(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::path root = fs::canonical(from, ec);
  if (ec) return io_failure(from, ec);
  return copy_tree(from, to, root);
}

bool comparison_build(const std::vector<std::string>& paths, bool joins) {
  if (!joins) return false;
  for (const std::string& p : paths) {
    const std::string ext = file_extension(p);
    for (const char* source : {"ufo", "glyphs", "tarvenel", "mondrevel", "designspace", "glyphspackage"})
      if (ext == source) return true;
  }
  return false;
}

void reset_comparison(App& app, const std::vector<std::string>& before) {
  app.compare_paths = before;
  if (app.version_job && app.version_job->kind == VersionJob::Kind::Comparison) app.version_job.reset();
  let_go_of(app.compare_source);  // a running build of it ends on its own
  app.changed_rows.reset();
  ++app.changed_rows_serial;
  app.changed_rows_stale = false;
  app.comparing_rows = ComparingRows{};
  app.compare_error.clear();
  app.show_before = false;
  std::erase_if(app.mesh_cache, [](const auto& item) { return item.first.previous; });
}

void take_comparison(App& app, const std::vector<std::string>& paths,
                     std::optional<Result<FontSession>> opened) {
  const Pass* pass = current_pass(app);
  // The pass or its previous version changed meanwhile: that one is opened.
  if (!pass || pass->before != paths || app.compare_paths != paths || !app.source || !opened) return;
  if (!opened->ok()) {
    app.compare_error = opened->message();
    return;
  }
  app.compare_source = std::move(*opened).value();
  app.changed_rows_stale = true;
  app.comparing_rows = ComparingRows{};
  compute_changed_rows(app, kCompareBudgetNs);
}

void load_comparison(App& app) {
  const Pass* pass = current_pass(app);
  if (!pass || review_held(app)) return;
  const std::vector<std::string> before = pass->before;
  const bool opening = app.version_job && app.version_job->paths == before;
  if (before == app.compare_paths && (before.empty() || app.compare_source || opening)) return;
  reset_comparison(app, before);
  if (before.empty()) return;
  // Opened off the interface thread; the housekeeping step takes it in.
  auto job = std::make_shared<VersionJob>();
  job->kind = VersionJob::Kind::Comparison;
  job->paths = before;
  job->joins = app.joins_mode;
  job->build = comparison_build(before, app.joins_mode);
  app.version_job = start_version_job(std::move(job));
}

void clear_comparison(App& app) {
  Pass* pass = current_pass(app);
  if (!pass) return;
  if (review_held(app)) return say_review_held(app);
  pass->before.clear();
  pass->before.shrink_to_fit();
  app.review_changed = true;
  load_comparison(app);
}

void choose_previous_version(App& app) {
  Pass* pass = current_pass(app);
  if (!pass || !app.dialogs) return;
  if (review_held(app)) return say_review_held(app);
  const bool en = app.lang;
  const std::vector<std::string> chosen = app.dialogs->open_files(
      tr(en, "Version précédente de la fonte", "Previous version of the font"),
      source_file_filters(en), true);
  if (chosen.empty()) return;
  pass->before.clear();
  for (const std::string& p : chosen) {
    std::string source = chosen_source(p);
    if (std::find(pass->before.begin(), pass->before.end(), source) == pass->before.end())
      pass->before.push_back(std::move(source));
  }
  app.review_changed = true;
  load_comparison(app);
}

void compute_changed_rows(App& app, std::int64_t budget_ns) {
  if (!app.changed_rows_stale) return;
  if (app.joins_mode && (compiling(app.source) || compiling(app.compare_source))) return;
  if (!app.source || !app.compare_source) {
    app.changed_rows_stale = false;
    return;
  }
  const FontSession& now = *app.source;
  const FontSession& before = *app.compare_source;
  // A source against compiled fonts cannot match point for point.
  const bool exact = (now.model != nullptr) == (before.model != nullptr);
  const auto start = std::chrono::steady_clock::now();
  ComparingRows& at = app.comparing_rows;
  if (!now.masters.empty())
    while (at.next < app.list.size()) {
      // Thousands of rows at eight masters take a third of a second: a
      // frame compares for its budget and the next frames go on.
      if (budget_ns > 0 && std::chrono::steady_clock::now() - start >= std::chrono::nanoseconds(budget_ns))
        return;
      const std::string* name = row_name(app, app.list[at.next++]);
      if (name && changed_row(now, before, *name, exact)) at.found.insert(*name);
    }
  app.changed_rows_stale = false;
  app.changed_rows = std::move(at.found);
  at = ComparingRows{};
  ++app.changed_rows_serial;
}

}  // namespace tv
