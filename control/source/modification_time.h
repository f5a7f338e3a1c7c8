#pragma once
// The newest modification time under a source path, so that a font edited
// on disk while it is reviewed can be noticed and reloaded.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tv {

// A wall-clock time as the file system reports it.
struct ModificationTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;

  auto operator<=>(const ModificationTime&) const = default;
};

// The newest time among the path itself (links followed), and, for a
// folder, its entries and the entries of its direct sub-folders (entries
// not followed). None when the path cannot be read or a folder cannot be
// listed. Sources are often folders (UFO, Glyphs package) whose own time
// does not change when a file inside is rewritten.
std::optional<ModificationTime> latest_modification_time(const std::filesystem::path& path);

// The time that says whether a document's source changed: for a designspace
// the newest of the file's own time and that of every UFO it names (a
// designer edits the masters, not the designspace); for any other path
// latest_modification_time. None when any part cannot be read.
std::optional<ModificationTime> source_modification_time(const std::filesystem::path& path);

}  // namespace tv
