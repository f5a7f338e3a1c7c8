/*
 * Finds the newest time stamp that bears on a source, using file system metadata and, for a
 * designspace, the list of files it names. Both public functions start from the path's own time
 * and raise it through keep_latest, and an empty result tells the caller that the answer is
 * unknown.
 */
#include "control/source/modification_time.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "control/source/path_text.h"
#include "core/base/file_read.h"
#include "core/model/source_bounds.h"
#include "core/ufo/designspace.h"

namespace tv {

namespace {

ModificationTime time_of(const struct stat& st) {
  return {static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

void keep_latest(std::optional<ModificationTime>& result, ModificationTime t) {
  // Seconds are compared before nanoseconds, following the member order: 5 s 900 ns is older than
  // 6 s 0 ns.
  if (!result || t > *result) result = t;
}

// Calls `each` with the path of every entry of the folder; false when the
// folder cannot be listed.
template <class F>
bool list_folder(const std::string& folder, F each) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    // The parent entry would bring in the times of unrelated neighbours.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += entry->d_name;
    each(path);
  }
  closedir(dir);
  return true;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<ModificationTime> latest_modification_time(const std::filesystem::path& path) {
  const std::string top = path.native();
  struct stat st;
  if (stat(top.c_str(), &st) != 0) return std::nullopt;
  std::optional<ModificationTime> result = time_of(st);
  if (!S_ISDIR(st.st_mode)) return result;

  auto consider = [&result](const std::string& entry) {
    struct stat own;
    // An entry that vanishes between listing and this call is passed over.
    if (lstat(entry.c_str(), &own) == 0) keep_latest(result, time_of(own));
  };
  const bool listed = list_folder(top, [&](const std::string& entry) {
    consider(entry);
    if (is_folder(entry)) list_folder(entry, consider);  // not entered further
  });
  if (!listed) return std::nullopt;
  return result;
}

std::optional<ModificationTime> source_modification_time(const std::filesystem::path& path) {
  std::optional<ModificationTime> result = latest_modification_time(path);
  if (!result || file_extension(path) != "designspace") return result;
  const Result<std::string> text = read_regular_file(path, max_xml_file_bytes);
  if (!text) return std::nullopt;
  const Result<Designspace> doc = parse_designspace(*text);
  // Without a parsed list of sources only the file's own time is left to go by.
  if (!doc.ok()) return result;  // the file's own time says when it is mended
  for (const DsSource& source : doc->sources) {
    const std::filesystem::path file(source.filename);
    const std::optional<ModificationTime> t =
        latest_modification_time(file.is_absolute() ? file : path.parent_path() / file);
    if (!t) return std::nullopt;
    keep_latest(result, *t);
  }
  return result;
}

}  // namespace tv
