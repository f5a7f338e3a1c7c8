// A folder source opened as a review session, then asked for what the
// canvas asks: every row's outline and advance at every master. The first
// byte chooses the kind (0 a UFO, 1 a designspace with its UFOs, 2 a
// Glyphs package); the rest is a small archive of the folder's files, each
// one byte of name length, the name (a path inside the folder), two bytes
// (little-endian) of size and the bytes. make_folder_corpus.py writes it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "control/source/outlines.h"
#include "control/source/session.h"
#include "fuzz/fuzz_input.h"

namespace {

namespace fs = std::filesystem;

const fs::path& work_root() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "tv-fuzz-folder-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return root;
}

// A relative path of plain names only, or empty: nothing may land outside.
fs::path safe_name(std::string_view name) {
  fs::path out;
  std::size_t start = 0;
  int parts = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || ++parts > 4) return {};
    for (char c : part) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '.' || c == '_' || c == '-';
      if (!plain) return {};
    }
    out /= std::string(part);
    start = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const sources[] = {"f.ufo", "f.designspace", "f.glyphspackage"};
  const int kind = data[0] % 3;
  const fs::path dir = work_root() / "w";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  // The UFO and the package are folders of their own; the designspace
  // lies beside its UFOs.
  const fs::path base = kind == 1 ? dir : dir / sources[kind];
  std::size_t at = 1;
  int files = 0;
  while (at < size && files < 64) {
    const std::size_t name_size = data[at++];
    if (at + name_size + 2 > size) break;
    const fs::path name = safe_name(tv::fuzz::as_text(data + at, name_size));
    at += name_size;
    const std::size_t bytes = data[at] | (static_cast<std::size_t>(data[at + 1]) << 8);
    at += 2;
    const std::size_t taken = std::min(bytes, size - at);
    if (!name.empty()) {
      fs::create_directories((base / name).parent_path(), ec);
      std::ofstream out(base / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(taken));
      ++files;
    }
    at += taken;
  }
  tv::Result<tv::FontSession> session = tv::open_font_session({dir / sources[kind]}, false);
  if (!session) return 0;
  for (const tv::SessionItem& row : session->rows) {
    for (std::size_t m = 0; m < session->masters.size(); ++m) {
      (void)tv::glyph_outline(*session, row.name, m);
      (void)tv::glyph_advance(*session, row.name, m);
    }
  }
  return 0;
}
