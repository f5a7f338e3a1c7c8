#include "control/source/path_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace tv {

namespace {

// The last component of the path as bytes; "." components at the end and
// trailing separators are skipped, as a folder given as "a.ufo/" is meant.
std::string_view last_component(std::string_view p) {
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

// The UTF-8 sequence at the start of `s`: its length and whether it is
// well-formed. An ill-formed one is its longest valid prefix (at least one
// byte), which becomes a single U+FFFD.
struct Sequence {
  std::size_t length;
  bool ok;
};

Sequence utf8_sequence(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t c = b(0);
  if (c < 0x80) return {1, true};
  std::size_t n = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, lo = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) n = 3, hi = 0x9F;
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) n = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) n = 4, hi = 0x8F;
  else return {1, false};
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return {i, false};
    const std::uint8_t l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (b(i) < l || b(i) > h) return {i, false};
  }
  return {n, true};
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const Sequence q = utf8_sequence(text);
    if (!q.ok) return false;
    text.remove_prefix(q.length);
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Sequence q = utf8_sequence(bytes);
    if (q.ok) out.append(bytes.substr(0, q.length));
    else out += "\xEF\xBF\xBD";
    bytes.remove_prefix(q.length);
  }
  return out;
}

std::string file_extension(const std::filesystem::path& path) {
  const std::string_view name = last_component(path.native());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return {};
  std::string lower;
  icu::UnicodeString::fromUTF8(icu::StringPiece(ext.data(), static_cast<std::int32_t>(ext.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  return lower;
}

std::string file_stem(const std::filesystem::path& path) {
  const std::string_view name = last_component(path.native());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return lossy_utf8(name);
  return lossy_utf8(name.substr(0, dot));
}

}  // namespace tv
