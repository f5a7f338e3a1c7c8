// A native document, then what lies behind its reader: every layer inked as
// for the build and for the canvas, every glyph's outline with its
// components, and the generated feature text, which must hold balanced
// braces, no control character and only tags the generator knows.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/features/generated.h"
#include "core/geom/affine.h"
#include "core/ink/ink.h"
#include "core/model/layer_outline.h"
#include "core/native/reader.h"
#include "fuzz/fuzz_input.h"

namespace {

[[noreturn]] void fault(const char* what, const std::string& text) {
  std::fprintf(stderr, "generated feature text: %s\n%s\n", what, text.c_str());
  std::abort();
}

// The text without comments and quoted strings, which may hold anything.
std::string code_of(const std::string& text) {
  std::string out;
  bool comment = false, quoted = false;
  for (char c : text) {
    if (comment) {
      if (c == '\n') {
        comment = false;
        out += c;
      }
      continue;
    }
    if (quoted) {
      if (c == '"') quoted = false;
      continue;
    }
    if (c == '#') comment = true;
    else if (c == '"') quoted = true;
    else out += c;
  }
  return out;
}

bool is_tag_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The word after each occurrence of `keyword` at a word's start.
std::vector<std::string> words_after(const std::string& code, std::string_view keyword) {
  std::vector<std::string> out;
  for (std::size_t at = code.find(keyword); at != std::string::npos; at = code.find(keyword, at + 1)) {
    if (at > 0 && is_tag_char(code[at - 1])) continue;
    std::size_t i = at + keyword.size();
    if (i >= code.size() || code[i] != ' ') continue;
    while (i < code.size() && code[i] == ' ') ++i;
    std::size_t end = i;
    while (end < code.size() && code[end] != ' ' && code[end] != '\n' && code[end] != ';' &&
           code[end] != '{') {
      ++end;
    }
    out.push_back(code.substr(i, end - i));
  }
  return out;
}

bool known_feature(const std::string& tag) {
  static const std::set<std::string> known = {
      "aalt", "c2sc", "calt", "case", "ccmp", "dlig", "dnom", "fina", "frac", "hist", "hlig",
      "init", "isol", "liga", "lnum", "locl", "medi", "numr", "onum", "ordn", "pnum", "rlig",
      "salt", "sinf", "smcp", "subs", "sups", "swsh", "titl", "tnum", "zero", "mark", "mkmk",
      "kern", "curs", "rclt", "nalt", "ornm", "unic", "cpsp", "pcap", "afrc", "fwid", "hwid"};
  if (known.count(tag)) return true;
  auto two_digits = [&](const char* prefix) {
    return tag.size() == 4 && tag.compare(0, 2, prefix) == 0 && tag[2] >= '0' && tag[2] <= '9' &&
           tag[3] >= '0' && tag[3] <= '9';
  };
  return two_digits("ss") || two_digits("cv");
}

void check_feature_text(const std::string& text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) fault("control character", text);
  }
  const std::string code = code_of(text);
  long depth = 0;
  for (char c : code) {
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) fault("closing brace without its opening", text);
  }
  if (depth != 0) fault("unbalanced braces", text);
  for (const std::string& tag : words_after(code, "feature")) {
    if (!known_feature(tag)) fault("unknown feature tag", text);
  }
  for (const std::string& tag : words_after(code, "table")) {
    if (tag != "STAT" && tag != "GDEF") fault("unknown table tag", text);
  }
  for (const std::string& tag : words_after(code, "DesignAxis")) {
    if (tag.size() != 4) fault("design axis tag not of four characters", text);
    for (char c : tag) {
      if (!is_tag_char(c)) fault("design axis tag with a character outside tags", text);
    }
  }
  // include(...) would make the compiler open a file the source names.
  for (std::size_t at = code.find("include"); at != std::string::npos; at = code.find("include", at + 1)) {
    std::size_t i = at + 7;
    while (i < code.size() && code[i] == ' ') ++i;
    if ((at == 0 || !is_tag_char(code[at - 1])) && i < code.size() && code[i] == '(') {
      fault("include statement", text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tv::Result<tv::Font> read = tv::parse_font_text(tv::fuzz::as_text(data, size));
  if (!read) return 0;
  tv::Font& font = *read;
  for (const tv::Glyph& g : font.glyphs) {
    for (const auto& [key, layer] : g.layers) {
      (void)tv::ink_layer(layer);
      (void)tv::ink_layer_full(layer, false);
      tv::OutlinePath path;
      tv::append_layer_outline(font, layer, key, tv::identity_affine, 0, path);
      (void)tv::layer_bounds(font, layer, key, 0);
    }
  }
  // Only the generated blocks: the designer's own text is theirs to break.
  font.features.clear();
  font.auto_features = true;
  tv::update_generated_features(font);
  check_feature_text(font.features);
  return 0;
}
