#include "core/base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/message.h"

namespace tv {
namespace {

std::string too_large(std::uint64_t max_bytes) {
  return message(MessageKey::file_too_large, {std::to_string(max_bytes)});
}

}  // namespace

Result<std::string> read_regular_file_at(int dir_fd, const char* name, std::uint64_t max_bytes) {
  // One open, one fstat and, for a file that keeps its size, one read: a
  // UFO is thousands of files. Asking one byte more than the size tells a
  // file that grew meanwhile from one read to its end.
  int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Failure{system_message(errno)};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return Failure{system_message(e)};
  }
  if (!S_ISREG(st.st_mode)) {
    // A folder, or a device that could be read forever.
    ::close(fd);
    return Failure{S_ISDIR(st.st_mode) ? system_message(EISDIR) : message(MessageKey::not_a_regular_file)};
  }
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    return Failure{too_large(max_bytes)};
  }
  std::string bytes;
  bytes.resize((st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > max_bytes) {
        ::close(fd);
        return Failure{too_large(max_bytes)};
      }
      bytes.resize(bytes.size() + 4096);
    }
    const std::size_t wanted = bytes.size() - used;
    ssize_t n = ::read(fd, bytes.data() + used, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return Failure{system_message(e)};
    }
    used += static_cast<std::size_t>(n);
    // A regular file gives less than asked only at its end.
    if (n == 0 || static_cast<std::size_t>(n) < wanted) break;
  }
  ::close(fd);
  if (used > max_bytes) return Failure{too_large(max_bytes)};
  bytes.resize(used);
  return bytes;
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  return read_regular_file_at(AT_FDCWD, path.c_str(), max_bytes);
}

bool names_special_file(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace tv
