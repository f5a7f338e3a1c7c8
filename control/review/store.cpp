#include "control/review/store.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "core/base/file_read.h"
#include "core/base/message.h"
#include "core/base/utf8.h"
#include "core/glyphdata/transliterate.h"
#include "core/json/writer.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

// Far past any review: a thousand passes of every glyph of a large font.
constexpr std::uint64_t kMaxReviewBytes = std::uint64_t{1} << 30;

// The value of an environment variable, none when unset.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> account_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found) return std::nullopt;
  if (!found->pw_dir || !*found->pw_dir) return std::nullopt;
  return std::string(found->pw_dir);
}

fs::path data_home() {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') return *xdg;
  std::optional<std::string> home = env("HOME");
  if (!home || home->empty()) home = account_home();
  if (home) return fs::path(*home) / ".local/share";
  auto tmp = env("TMPDIR");
  return tmp && !tmp->empty() ? fs::path(*tmp) : fs::path("/tmp");
}

void create_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);  // a failure shows at the first write
}

// Decodes one code point from the front of `s`; invalid bytes give U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size() || !is_valid_utf8(s.substr(i, n))) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return c;
}

bool is_alphanumeric(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string system_error(const fs::path& path, int error) {
  return path_text(path) + " : " + system_message(error);
}

// A name of this process's own beside `path`: two instances saving into
// one data folder, or two threads of one, never share a temporary file.
fs::path temporary_name(const fs::path& path) {
  static std::atomic<unsigned long> counter{0};
  return path.native() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Writes all of `text` to an open file: 0, or the system's reason.
int write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int replace_through_temporary(const fs::path& path, std::string_view text);

// The extended attribute that names a review file's writer.
constexpr const char* kWriterAttribute = "user.tarvenel.instance";

// Writes all of `text` to a file it creates (never one that exists), or
// fails with the system's reason. A signature is kept with the file where
// the file system allows it.
int write_new_file(const fs::path& path, std::string_view text, const std::string* signature = nullptr) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  if (signature) ::fsetxattr(fd, kWriterAttribute, signature->data(), signature->size(), 0);
  if (const int error = write_all(fd, text); error != 0) {
    ::close(fd);
    return error;
  }
  // Synced before the caller renames it into place: otherwise a power loss
  // can leave the new name on an empty file.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0) return errno;
  return 0;
}

// The names a file set aside from `path` may take: the original's name, why
// it was set aside and when, then a counter for a second one in the same
// second.
fs::path aside_name(const fs::path& path, std::string_view why, int attempt) {
  const std::string base = path.native() + "." + std::string(why) + "-" + now_utc_timestamp();
  return attempt == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(attempt));
}
constexpr int kAsideAttempts = 1000;

// Moves a review file that could not be read out of the way of the next
// save.
std::optional<fs::path> keep_aside(const fs::path& path) {
  for (int i = 1; i < kAsideAttempts; ++i) {
    fs::path target = aside_name(path, "illisible", i);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    if (::rename(path.c_str(), target.c_str()) == 0) return target;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string path_text(const fs::path& path) { return lossy_utf8(path.native()); }

namespace {

// `path` made absolute against the working directory, "." and ".." gone.
fs::path absolute_form(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path.empty() ? fs::path(".") : path, ec);
  if (ec) return path;
  fs::path normal = absolute.lexically_normal();
  if (normal.filename().empty() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

fs::path data_dir_location() {
  if (auto given = env("TARVENEL_CONTROL_DATA"); given && is_valid_utf8(*given)) {
    return absolute_form(*given);  // empty means the working directory
  }
  return absolute_form(data_home() / "Tarvenel Control");
}

void settle_data_dir() {
  const auto given = env("TARVENEL_CONTROL_DATA");
  if (!given || !is_valid_utf8(*given)) return;
  ::setenv("TARVENEL_CONTROL_DATA", absolute_form(*given).c_str(), 1);
}

fs::path data_dir() {
  fs::path dir = data_dir_location();
  if (!dir.empty()) create_folder(dir);
  return dir;
}

fs::path exports_dir() {
  fs::path dir = data_dir() / "exports";
  create_folder(dir);
  remove_stale_temporaries_in(dir);
  return dir;
}

std::string review_key(const std::vector<fs::path>& paths) {
  std::vector<std::string> texts;
  texts.reserve(paths.size());
  for (const fs::path& p : paths) {
    std::error_code ec;
    fs::path canonical = fs::canonical(p, ec);
    texts.push_back(path_text(ec ? p : canonical));
  }
  std::sort(texts.begin(), texts.end());  // char_traits<char> compares bytes unsigned
  std::string key;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) key += '\n';
    key += texts[i];
  }
  return key;
}

std::string file_slug(std::string_view name) {
  // Words are the runs between characters that are neither letters nor
  // digits; empty runs count, so that separators become hyphens below.
  std::string joined;
  std::size_t i = 0;
  std::size_t word_start = 0;
  auto end_word = [&](std::size_t end) {
    joined += ascii_transliterate(name.substr(word_start, end - word_start));
  };
  while (i < name.size()) {
    const std::size_t at = i;
    const char32_t c = next_code_point(name, i);
    if (!is_alphanumeric(c)) {
      end_word(at);
      joined += '-';
      word_start = i;
    }
  }
  end_word(name.size());

  std::string slug;
  for (char c : joined) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      slug += c;
    } else if (c >= 'A' && c <= 'Z') {
      slug += static_cast<char>(c - 'A' + 'a');
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "fonte" : slug;
}

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string hex16(std::uint64_t value) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
  return buf;
}

fs::path review_location(std::string_view family, std::string_view key) {
  return data_dir_location() / "revues" / (file_slug(family) + "-" + hex16(fnv1a64(key)) + ".json");
}

fs::path review_path(std::string_view family, std::string_view key) {
  create_folder(data_dir() / "revues");
  return review_location(family, key);
}

std::optional<Review> load_review(const fs::path& path, fs::path* kept_aside) {
  ReviewLoad load;
  std::optional<Review> review = load_review(path, load);
  if (kept_aside) *kept_aside = load.kept_aside;
  return review;
}

std::optional<Review> load_review(const fs::path& path, ReviewLoad& load) {
  load.kept_aside.clear();
  load.newer_original.reset();
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;

  if (!load.read_only) remove_stale_temporaries(path);

  std::optional<Review> review;
  {
    // Only a regular file of a bounded size: a FIFO put in its place would
    // hold the opening, a device would be read without end.
    Result<std::string> read = read_regular_file(path, kMaxReviewBytes);
    if (read.ok()) {
      std::string bytes = std::move(read).value();
      load.seen = fnv1a64(bytes);
      if (is_valid_utf8(bytes)) {
        bool unknown_members = false;
        Result<Review> parsed = parse_review_text(bytes, &unknown_members);
        if (parsed.ok()) review = std::move(parsed).value();
        if (review && unknown_members) load.newer_original = std::move(bytes);
      }
    }
  }
  if (!review) {
    if (load.read_only) return std::nullopt;
    if (auto moved = keep_aside(path)) {
      load.kept_aside = *moved;
      load.seen.reset();
    }
    return std::nullopt;
  }
  if (review->passes.empty()) {
    Pass pass;
    pass.created = now_utc_timestamp();
    review->passes.push_back(std::move(pass));
  }
  if (review->current >= review->passes.size()) review->current = review->passes.size() - 1;
  return review;
}

Result<fs::path> keep_original_aside(const fs::path& path, std::string_view bytes) {
  fs::path target = aside_name(path, "version-recente", 1);
  int error = write_new_file(target, bytes);
  for (int i = 2; i < kAsideAttempts && error == EEXIST; ++i) {
    target = aside_name(path, "version-recente", i);
    error = write_new_file(target, bytes);
  }
  if (error == 0) return target;
  if (error != EEXIST) ::unlink(target.c_str());  // no partial copy
  return Failure{system_error(target, error)};
}

namespace {


// An exclusive lock on a folder for the life of the object, taken within
// kLockWait. Where the folder cannot be locked at all (a file system without
// locks) the save goes on unlocked.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) {
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;  // the save fails on its own
    const StoreSeams& seams = store_seams();
    const auto lock = seams.lock ? seams.lock : ::flock;
    const auto give_up = std::chrono::steady_clock::now() + seams.lock_wait;
    while (lock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EWOULDBLOCK && !waited_) {
        waited_ = true;
        if (seams.on_wait) seams.on_wait();
      }
      if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) {
        busy_ = error == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool busy() const { return busy_; }
  bool held() const { return fd_ >= 0; }
  bool waited() const { return waited_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
  bool waited_ = false;
};

// The signature a review file carries, empty when none.
std::string writer_of(const fs::path& path) {
  char buffer[256];
  const ssize_t n = ::getxattr(path.c_str(), kWriterAttribute, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// What stands at `path`: its bytes and its writer, none when it does not
// exist or cannot be read.
struct StoredVersion {
  std::string bytes;
  std::string writer;
};
std::optional<StoredVersion> stored_version(const fs::path& path) {
  // The writer read on both sides of the bytes: a file replaced meanwhile
  // by a writer that takes no lock is nobody's.
  const std::string before = writer_of(path);
  Result<std::string> now = read_regular_file(path, kMaxReviewBytes);
  if (!now) return std::nullopt;
  StoredVersion version{std::move(now).value(), writer_of(path)};
  if (version.writer != before) version.writer.clear();
  return version;
}

// Keeps another writer's version aside: in that writer's own copy when it
// made one already this run, else in a new file. 0, or the system's reason
// with the copy's path in `target`.
int keep_other_version(const fs::path& path, const StoredVersion& other, ReviewSaves& saves,
                       fs::path& target) {
  // A version signed as ours that is not what we wrote came from a writer
  // that signs nothing, or from a copy of a file: no copy of its own known.
  const bool signed_by_other = !other.writer.empty() && other.writer != saves.signature;
  const std::pair<fs::path, std::string> whose{path, signed_by_other ? other.writer : std::string()};
  if (signed_by_other) {
    const auto kept = saves.kept_by_writer.find(whose);
    if (kept != saves.kept_by_writer.end()) {
      target = kept->second;
      return replace_through_temporary(target, other.bytes);
    }
  }
  target = aside_name(path, "autre-instance", 1);
  int error = write_new_file(target, other.bytes);
  for (int i = 2; i < kAsideAttempts && error == EEXIST; ++i) {
    target = aside_name(path, "autre-instance", i);
    error = write_new_file(target, other.bytes);
  }
  if (error != 0) {
    if (error != EEXIST) ::unlink(target.c_str());
    return error;
  }
  if (signed_by_other) saves.kept_by_writer[whose] = target;
  saves.other_kept = target;
  // Without signatures every colliding save makes a copy: the reviewer is
  // told of the first one of each file.
  saves.other_first = saves.told.insert(whose).second;
  return 0;
}

// Puts `tmp` in the place of `path` without a lock: the two are swapped, so
// that the version replaced comes out under `tmp` whoever wrote it last,
// and is kept aside unless it is this writer's own last one (or ours
// again). Where a swap is not possible the file is moved aside before the
// new one is linked in, which fails rather than replace a version that came
// in meanwhile. 0, or the system's reason.
int replace_keeping(const fs::path& path, const fs::path& tmp, std::uint64_t text_hash,
                    ReviewSaves& saves) {
  auto keep_if_other = [&](const fs::path& out) -> int {
    const std::optional<StoredVersion> version = stored_version(out);
    int error = 0;
    if (version) {
      const std::uint64_t hash = fnv1a64(version->bytes);
      fs::path target;
      if (hash != saves.seen && hash != text_hash) error = keep_other_version(path, *version, saves, target);
    }
    if (error == 0) ::unlink(out.c_str());
    return error;
  };
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0)
    return keep_if_other(tmp);
  if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) return errno;
  for (int tries = 0; tries < 100; ++tries) {
    const fs::path out = temporary_name(path);
    if (::rename(path.c_str(), out.c_str()) == 0) {
      if (const int error = keep_if_other(out); error != 0) {
        ::rename(out.c_str(), path.c_str());  // back, unless another came in
        return error;
      }
    } else if (errno != ENOENT) {
      return errno;
    }
    if (::link(tmp.c_str(), path.c_str()) == 0) {
      ::unlink(tmp.c_str());
      return 0;
    }
    if (errno == EEXIST) continue;  // another writer's version: out with it too
    // No hard links (FAT): a rename that replaces nothing.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) continue;
    if (::rename(tmp.c_str(), path.c_str()) == 0) return 0;
    return errno;
  }
  return EBUSY;
}

}  // namespace

const std::string& this_run_signature() {
  static const std::string signature = [] {
    std::random_device device;
    const std::uint64_t draw = (std::uint64_t{device()} << 32) ^ device();
    return std::to_string(::getpid()) + "-" + hex16(draw);
  }();
  return signature;
}

Status save_review(const Review& review, const fs::path& path, ReviewSaves* saves) {
  // The folder may have been removed while the review was open.
  create_folder(path.parent_path());
  const std::string text = review_to_json(review);
  const std::uint64_t text_hash = fnv1a64(text);
  if (!saves) return write_through_temporary(path, text);
  saves->other_kept.clear();
  saves->other_first = false;
  // Another instance's save never lands between the check and the rename:
  // both happen under the folder's lock, which its saves take too.
  const FolderLock lock(path.parent_path());
  saves->waited = lock.waited();
  if (lock.busy()) return Failure{system_error(path, EBUSY)};
  if (lock.held()) {
    const std::optional<StoredVersion> found = stored_version(path);
    const std::optional<std::uint64_t> found_hash =
        found ? std::optional<std::uint64_t>(fnv1a64(found->bytes)) : std::nullopt;
    if (found_hash && found_hash != saves->seen && *found_hash != text_hash) {
      fs::path target;
      if (const int error = keep_other_version(path, *found, *saves, target); error != 0)
        return Failure{system_error(target, error)};
    }
  }
  fs::path tmp = temporary_name(path);
  int error = write_new_file(tmp, text, &saves->signature);
  for (int tries = 0; error == EEXIST && tries < 100; ++tries) {
    tmp = temporary_name(path);
    error = write_new_file(tmp, text, &saves->signature);
  }
  if (error != 0) {
    if (error != EEXIST) ::unlink(tmp.c_str());
    return Failure{system_error(path, error)};
  }
  if (saves->before_rename) saves->before_rename();
  if (lock.held()) {
    if (::rename(tmp.c_str(), path.c_str()) != 0) error = errno;
  } else {
    error = replace_keeping(path, tmp, text_hash, *saves);
  }
  if (error != 0) {
    ::unlink(tmp.c_str());
    return Failure{system_error(path, error)};
  }
  saves->seen = text_hash;
  return ok_status();
}

StoreSeams& store_seams() {
  static StoreSeams seams;
  return seams;
}

namespace {

// Removes the temporaries of ended processes in `folder` whose names begin
// with `prefix`: <prefix...>.tmp-<pid>-<count>, digits only.
void remove_stale_temporaries_named(const fs::path& folder, const std::string& prefix) {
  constexpr std::string_view kMark = ".tmp-";
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<fs::path> stale;
  for (const fs::directory_entry& e : it) {
    const std::string name = e.path().filename().native();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t mark = name.rfind(kMark);
    if (mark == std::string::npos || mark == 0 || mark + 1 < prefix.size()) continue;
    const std::string rest = name.substr(mark + kMark.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) continue;
    if (rest.find_first_not_of("0123456789-") != std::string::npos ||
        rest.find('-', dash + 1) != std::string::npos || dash > 9) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    // A live process (this one or another instance) may be writing it.
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    stale.push_back(e.path());
  }
  for (const fs::path& p : stale) ::unlink(p.c_str());
}

}  // namespace

void remove_stale_temporaries(const fs::path& path) {
  // The file's own (<name>.tmp-…) and those of the copies kept beside it
  // (<name>.autre-instance-<date>.tmp-…, <name>.sauvetage-<date>.tmp-…).
  remove_stale_temporaries_named(path.parent_path().empty() ? fs::path(".") : path.parent_path(),
                                 path.filename().native() + ".");
}

void remove_stale_temporaries_in(const fs::path& folder) {
  remove_stale_temporaries_named(folder, std::string());
}

namespace {

// write_through_temporary's work: 0, or the system's reason.
int replace_through_temporary(const fs::path& path, std::string_view text) {
  fs::path tmp = temporary_name(path);
  int error = write_new_file(tmp, text);
  // A name left by a crashed process of the same id is someone else's file.
  for (int tries = 0; error == EEXIST && tries < 100; ++tries) {
    tmp = temporary_name(path);
    error = write_new_file(tmp, text);
  }
  if (error == EEXIST) return error;
  if (error == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return 0;
  // A partial file would hold a full disk full and fail the next save too.
  ::unlink(tmp.c_str());
  return error;
}

// How long a pipe is given to find its reader: a reader started just after
// the writer still gets the text, a pipe nobody reads fails at once.
constexpr auto kReaderWait = std::chrono::milliseconds(500);

// SIGPIPE held on this thread while it writes: a reader that goes away
// mid-write ends the write (EPIPE), not the program and its review.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  ~PipeSignalHeld() {
    if (sigismember(&before_, SIGPIPE)) return;
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
      const timespec now{0, 0};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t before_{};
};

// Opens what `path` leads to for writing without waiting on a pipe that
// nobody reads (ENXIO after kReaderWait); the descriptor then blocks as
// usual, for a reader that reads.
int open_for_writing(const fs::path& path) {
  const auto give_up = std::chrono::steady_clock::now() + kReaderWait;
  for (;;) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd >= 0) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO || std::chrono::steady_clock::now() >= give_up) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Writes all of `text` into `fd` (a pipe, a terminal, a device, standard
// output) without ever waiting more than kReaderWait for the reader to take
// more: a reader that opened the pipe and reads nothing fails the write
// (ETIMEDOUT) instead of holding the program. Each piece is at most what a
// pipe takes at once when it says it has room, so that no write blocks.
int write_all_bounded(int fd, std::string_view text) {
  constexpr std::size_t kPiece = 4096;  // PIPE_BUF on Linux
  PipeSignalHeld held;
  std::size_t done = 0;
  while (done < text.size()) {
    pollfd room{fd, POLLOUT, 0};
    const int ready = ::poll(&room, 1, static_cast<int>(kReaderWait.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (ready == 0) return ETIMEDOUT;
    if (room.revents & (POLLERR | POLLNVAL)) return room.revents & POLLNVAL ? EBADF : EPIPE;
    const ssize_t n = ::write(fd, text.data() + done, std::min(kPiece, text.size() - done));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes all of `text` into what `path` opens to, as it is (a terminal, a
// device, a pipe).
int write_into(const fs::path& path, std::string_view text) {
  const int fd = open_for_writing(path);
  if (fd < 0) return errno;
  if (const int error = write_all_bounded(fd, text); error != 0) {
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

// What a chain of symbolic links ends on: the last link's target, relative
// ones read from their link's folder. ELOOP past 40 links.
int follow_links(const fs::path& path, fs::path& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    if (hops == 40) return ELOOP;
    std::error_code ec;
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return ec.value();
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

}  // namespace

Status write_through_temporary(const fs::path& path, std::string_view text) {
  const int error = replace_through_temporary(path, text);
  if (error == 0) return ok_status();
  return Failure{system_error(path, error)};
}

int write_at_user_path(const fs::path& path, std::string_view text) {
  if (path == "-") {
    std::fflush(stdout);  // what the program printed before comes first
    return write_all_bounded(STDOUT_FILENO, text);
  }
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0) {
    if (errno != ENOENT) return errno;
    return replace_through_temporary(path, text);
  }
  if (S_ISREG(own.st_mode)) return replace_through_temporary(path, text);
  if (S_ISDIR(own.st_mode)) return EISDIR;
  if (S_ISLNK(own.st_mode)) {
    // A link is written through to the file it ends on, beside which the
    // temporary file is made: a full disk leaves the target whole, and the
    // link stays a link. A link to nothing yet makes its target.
    struct stat end {};
    if (::stat(path.c_str(), &end) != 0) {
      if (errno != ENOENT) return errno;
      fs::path target;
      if (const int error = follow_links(path, target); error != 0) return error;
      return replace_through_temporary(target, text);
    }
    if (S_ISDIR(end.st_mode)) return EISDIR;
    // /dev/stdout led into a file the shell opened: a new file in its place
    // would never reach the shell's, so it is written as it is.
    bool open_here = false;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat st {};
      open_here = open_here || (::fstat(fd, &st) == 0 && st.st_dev == end.st_dev && st.st_ino == end.st_ino);
    }
    if (S_ISREG(end.st_mode) && !open_here) {
      char* real = ::realpath(path.c_str(), nullptr);
      if (!real) return errno;
      const fs::path target(real);
      std::free(real);
      return replace_through_temporary(target, text);
    }
  }
  // A rename would put a regular file in the place of the link or the
  // device (even /dev/stdout, run as root) and never reach what it names.
  return write_into(path, text);
}

Status write_user_file(const fs::path& path, std::string_view text) {
  const int error = write_at_user_path(path, text);
  if (error == 0) return ok_status();
  return Failure{system_error(path, error)};
}

Status write_whole_file(const fs::path& path, std::string_view text) {
  return write_through_temporary(path, text);  // its messages already name `path`
}

Review new_review(std::string_view family, const std::vector<fs::path>& paths) {
  Review review;
  review.family = std::string(family);
  for (const fs::path& p : paths) review.paths.push_back(path_text(p));
  Pass pass;
  pass.created = now_utc_timestamp();
  review.passes.push_back(std::move(pass));
  return review;
}

}  // namespace tv
