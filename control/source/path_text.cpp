/*
 * Takes the extension, name, label and stem of a path from its last component, and tests whether
 * one path lies under another. The name functions share one helper that works on the raw bytes;
 * conversion to valid UTF-8 comes after the cutting, except in file_name_path, which keeps the
 * bytes.
 */
#include "control/source/path_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>

#include "core/base/utf8.h"

namespace tv {

namespace {

// The last component of the path as bytes; "." components at the end and
// trailing separators are skipped, as a folder given as "a.ufo/" is meant.
std::string_view last_component(std::string_view p) {
  // Each round can uncover more to strip: "a.ufo/./" becomes "a.ufo/." and then "a.ufo". A lone
  // "/" is kept so that the root is recognised below.
  for (;;) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    if (p.size() >= 2 && p.substr(p.size() - 2) == "/.") {
      p.remove_suffix(2);
      continue;
    }
    break;
  }
  if (p == "/" || p == "." || p == "..") return {};
  const std::size_t slash = p.rfind('/');
  std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  if (name == "..") return {};
  return name;
}

}  // namespace

std::string file_extension(const std::filesystem::path& path) {
  const std::string_view name = last_component(path.native());
  const std::size_t dot = name.rfind('.');
  // A dot at position 0 starts a hidden name and no extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return {};
  std::string lower;
  // The root locale keeps the result the same for every user language; Turkish rules would turn
  // "I" into a dotless letter, and "TIF" would no longer match "tif".
  icu::UnicodeString::fromUTF8(icu::StringPiece(ext.data(), static_cast<std::int32_t>(ext.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  return lower;
}

bool is_compiled_extension(std::string_view ext) {
  return ext == "ttf" || ext == "otf" || ext == "woff" || ext == "woff2";
}

std::string file_name(const std::filesystem::path& path) {
  return lossy_utf8(last_component(path.native()));
}

std::filesystem::path file_name_path(const std::filesystem::path& path) {
  return std::filesystem::path(std::string(last_component(path.native())));
}

std::string file_label(const std::filesystem::path& path) {
  std::string name = file_name(path);
  return name.empty() ? lossy_utf8(path.native()) : name;
}

std::string file_stem(const std::filesystem::path& path) {
  const std::string_view name = last_component(path.native());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return lossy_utf8(name);
  return lossy_utf8(name.substr(0, dot));
}

// Whole components are compared, so "/a/bc" is not within "/a/b". An empty folder holds every
// path, as there is nothing to mismatch.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f) {
    if (f->empty()) continue;  // the empty last component of "dir/"
    if (p == path.end() || *p != *f) return false;
    ++p;
  }
  return true;
}

}  // namespace tv
