#pragma once
// Whole-file reads that neither block nor run without end: only a regular
// file is read, opened with O_NONBLOCK so that a FIFO named in its place
// cannot hold the open, and never more than a stated number of bytes.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/base/result.h"

namespace tv {

// The bytes of `name` relative to the open folder `dir_fd` (AT_FDCWD: the
// working folder), or why they are not given as a coded message: the
// system's error, not_a_regular_file or file_too_large.
Result<std::string> read_regular_file_at(int dir_fd, const char* name, std::uint64_t max_bytes);

Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// Whether the path names something that is neither a regular file nor a
// folder (a FIFO, a device, a socket; links followed), without opening it.
bool names_special_file(const std::filesystem::path& path);

}  // namespace tv
