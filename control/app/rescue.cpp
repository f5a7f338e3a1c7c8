#include "control/app/rescue.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>

#include "control/app/app.h"
#include "control/app/documents.h"
#include "control/app/export.h"
#include "control/app/notice.h"
#include "control/review/store.h"
#include "control/source/path_text.h"
#include "core/base/file_read.h"
#include "core/base/message.h"
#include "core/model/source_bounds.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTitle = "Tarvenel Control";

// Whether a process of that id runs that this user could signal. Ids that
// kill(2) would read as a process group or as every process are no process
// at all; an id now held by another user's process (EPERM) is not the
// exporting program, which ran as this user.
bool process_runs(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0;
}


// A marker is a short regular file; anything else in its place (a FIFO
// would hold the start) is no marker.
constexpr std::uint64_t kMarkerMaxBytes = 1 << 16;

std::optional<std::string> read_marker(const fs::path& path) {
  Result<std::string> text = read_regular_file(path, kMarkerMaxBytes);
  if (!text) return std::nullopt;
  return std::move(text).value();
}

// The canonical place of an export a marker names, when it is a regular
// file of the exports folder; a marker is only a file, and what it holds
// must not lead the program anywhere else.
std::optional<fs::path> kept_export(const std::string& named, const fs::path& exports) {
  std::error_code ec;
  const fs::path real = fs::canonical(fs::path(named), ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  const fs::path folder = fs::canonical(exports, ec);
  if (ec || real == folder || !path_within(real, folder)) return std::nullopt;
  return real;
}

}  // namespace

std::optional<std::uint32_t> marker_pid(std::string_view file_name) {
  if (file_name.substr(0, kExportMarkerPrefix.size()) != kExportMarkerPrefix) return std::nullopt;
  std::string_view rest = file_name.substr(kExportMarkerPrefix.size());
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::string> find_rescued_export() {
  const fs::path exports = exports_dir();
  std::error_code ec;
  fs::directory_iterator it(exports, ec);
  if (ec) return std::nullopt;
  const auto own_pid = static_cast<std::uint32_t>(::getpid());
  const auto now = fs::file_time_type::clock::now();
  std::optional<std::string> kept;
  std::optional<fs::file_time_type> kept_time;
  bool have_kept = false;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path marker = it->path();
    const std::optional<std::uint32_t> pid = marker_pid(path_text(marker.filename()));
    if (!pid) continue;
    std::error_code time_ec;
    const fs::file_time_type time = fs::last_write_time(marker, time_ec);
    const bool old = !time_ec && time <= now && now - time >= std::chrono::hours(1);
    if (*pid != own_pid && process_runs(*pid) && !old) continue;  // an export in progress

    const std::optional<std::string> named = read_marker(marker);
    std::error_code remove_ec;
    fs::remove(marker, remove_ec);
    if (!named || !kept_export(*named, exports)) continue;
    const std::optional<fs::file_time_type> t = time_ec ? std::nullopt : std::optional(time);
    // The later marker wins; equal times keep the first found.
    if (!have_kept || (t && (!kept_time || *t > *kept_time))) {
      kept = *named;
      kept_time = t;
      have_kept = true;
    }
  }
  return kept;
}

void offer_rescued_export(App& app, const std::string& path) {
  if (!app.dialogs) return;
  const bool en = app.lang;
  const std::array<std::string, 3> buttons = {
      std::string(tr(en, "Enregistrer sous…", "Save as…")),
      std::string(tr(en, "Montrer le fichier", "Show the file")),
      std::string(tr(en, "Plus tard", "Later"))};
  const std::string message =
      std::string(tr(en,
                     "Tarvenel Control s'est fermé pendant l'export de la revue. Rien n'est "
                     "perdu : la revue est enregistrée, et le fichier d'export a été gardé.",
                     "Tarvenel Control closed while exporting the review. Nothing is lost: the "
                     "review is saved, and the export file was kept.")) +
      "\n\n" + file_label(path);
  const std::optional<std::string> answer = app.dialogs->ask_warning(kTitle, message, buttons);

  if (answer == buttons[0]) {
    const SaveChoice choice = app.dialogs->save_file(
        tr(en, "Enregistrer la revue récupérée", "Save the recovered review"),
        file_name(path), FileFilter{"JSON", {"json"}});
    if (!choice.path) return;
    std::error_code ec;
    // Saving onto the kept file itself must leave it whole.
    if (!fs::equivalent(path, *choice.path, ec)) {
      const Result<std::string> text = read_regular_file(path, max_native_file_bytes);
      if (!text) {
        notify(app, path_text(path) + " : " + text.message());
        return;
      }
      if (const Status written = write_user_file(*choice.path, *text); !written.ok()) {
        notify(app, written.message());
        return;
      }
    }
    set_notice(app, std::string(tr(en, "Revue exportée", "Review exported")) +
                        std::string(sep(en)) + file_label(*choice.path));
  } else if (answer == buttons[1]) {
    // The marker was read at start; the file is checked again now.
    if (const auto real = kept_export(path, exports_dir())) 
      app.dialogs->show_folder(real->parent_path().string());
  } else {
    set_long_notice(app, std::string(tr(en, "Export gardé dans", "Export kept in")) + " " + path);
  }
}

}  // namespace tv
