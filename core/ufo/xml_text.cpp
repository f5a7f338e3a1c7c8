/*
 * Gives the UFO readers their low-level steps: reading a file, parsing it with pugixml, placing
 * errors by line and column, and converting attribute text to numbers. xml_fault and at_node both
 * get their position from text_position, so they need the text as it was before parsing. parse_xml
 * leaves that text intact, while parse_xml_in_place overwrites it, and its callers need another
 * copy to report positions. Numbers that cannot be read come back as nullopt, without a message.
 */
#include "core/ufo/xml_text.h"

#include "core/base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/base/message.h"

namespace tv::ufo_detail {

Result<std::string> read_file_bytes(const std::filesystem::path& path, std::uint64_t max_bytes) {
  return read_regular_file(path, max_bytes);
}

Result<std::string> read_file_bytes_at(int dir_fd, const char* name, std::uint64_t max_bytes) {
  return read_regular_file_at(dir_fd, name, max_bytes);
}

std::string text_position(std::string_view text, std::ptrdiff_t offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) > text.size()) return {};
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(offset); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return message(MessageKey::xml_position,
                 {std::to_string(line), std::to_string(static_cast<std::size_t>(offset) - line_start + 1)});
}

// The parameter `message` hides the function of that name here. When pugixml has no offset for the
// node it gives -1, text_position returns an empty string, and the message goes out without a
// prefix.
std::string at_node(std::string_view text, const pugi::xml_node& node, std::string_view message) {
  std::ptrdiff_t offset = node.offset_debug();
  // pugixml points at the element's name; the column of its "<" reads better.
  if (offset > 0 && static_cast<std::size_t>(offset) <= text.size() && text[offset - 1] == '<') {
    --offset;
  }
  std::string where = text_position(text, offset);
  if (where.empty()) return std::string(message);
  return where + " : " + std::string(message);
}

namespace {

// The switch has no default, so compilers that check enum switches can point out a status without
// a case; such a value gets the general wording at the end.
std::string describe(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_ok: return message(MessageKey::xml_status_ok);
    case pugi::status_file_not_found: return message(MessageKey::xml_status_file_not_found);
    case pugi::status_io_error: return message(MessageKey::xml_status_io_error);
    case pugi::status_out_of_memory: return message(MessageKey::xml_status_out_of_memory);
    case pugi::status_internal_error: return message(MessageKey::xml_status_internal_error);
    case pugi::status_unrecognized_tag: return message(MessageKey::xml_status_unrecognized_tag);
    case pugi::status_bad_pi: return message(MessageKey::xml_status_bad_pi);
    case pugi::status_bad_comment: return message(MessageKey::xml_status_bad_comment);
    case pugi::status_bad_cdata: return message(MessageKey::xml_status_bad_cdata);
    case pugi::status_bad_doctype: return message(MessageKey::xml_status_bad_doctype);
    case pugi::status_bad_pcdata: return message(MessageKey::xml_status_bad_pcdata);
    case pugi::status_bad_start_element: return message(MessageKey::xml_status_bad_start_element);
    case pugi::status_bad_attribute: return message(MessageKey::xml_status_bad_attribute);
    case pugi::status_bad_end_element: return message(MessageKey::xml_status_bad_end_element);
    case pugi::status_end_element_mismatch: return message(MessageKey::xml_status_end_element_mismatch);
    case pugi::status_append_invalid_root: return message(MessageKey::xml_status_append_invalid_root);
    case pugi::status_no_document_element: return message(MessageKey::xml_status_no_document_element);
  }
  return message(MessageKey::xml_status_unreadable);
}

}  // namespace

std::string xml_fault(std::string_view text, const pugi::xml_parse_result& result) {
  std::string what = message(MessageKey::xml_malformed, {describe(result.status)});
  std::string where = text_position(text, result.offset);
  if (where.empty()) return what;
  return where + " : " + what;
}

namespace {
// Shared by both parse functions, so a text gives the same tree whichever one reads it.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
}  // namespace

// pugixml works on its own copy, so `text` may go away after the call.
pugi::xml_parse_result parse_xml(pugi::xml_document& doc, std::string_view text) {
  return doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
}

// The nodes point into `text`: changing, moving or destroying the string while `doc` is in use
// breaks them.
pugi::xml_parse_result parse_xml_in_place(pugi::xml_document& doc, std::string& text) {
  return doc.load_buffer_inplace(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
}

namespace {

// Strips the four characters XML counts as white space, independent of the locale.
std::string_view trim_blanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

template <class T>
std::optional<T> parse_finite(std::string_view text) {
  std::string_view s = trim_blanks(text);
  // from_chars does not accept a leading "+", so it is removed here. The second test refuses
  // "+-5", which would otherwise pass as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  // Most coordinates are short integers, which every double holds exactly:
  // read them without the general conversion.
  {
    const bool negative = s.front() == '-';
    const std::size_t from = negative ? 1 : 0;
    // Seven digits stay below 2^24 and fifteen below 2^53, the limits up to which float and double
    // hold every integer, so the cast below does not round.
    constexpr std::size_t exact_digits = std::is_same_v<T, float> ? 7 : 15;
    if (s.size() > from && s.size() - from <= exact_digits) {
      std::int64_t n = 0;
      std::size_t i = from;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
      // Anything but digits, as in "12.5" or "1e3", stops the loop early and falls through to
      // from_chars. A lone "-" skips this block and fails there.
      if (i == s.size()) {
        const T value = static_cast<T>(n);
        // Negating after the conversion keeps the sign of "-0".
        return negative ? -value : value;
      }
    }
  }
  T value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The end test refuses trailing text such as "12px". from_chars also reads "inf" and "nan",
  // which isfinite turns away.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<double> parse_finite_double(std::string_view text) { return parse_finite<double>(text); }
std::optional<float> parse_finite_float(std::string_view text) { return parse_finite<float>(text); }

// Only direct children count; text inside nested elements is left out. Text split by a comment is
// joined again: "a<!-- x -->b" gives "ab".
std::string element_text(const pugi::xml_node& node) {
  std::string out;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  }
  return out;
}

std::string guillemets(std::string_view name) { return "« " + std::string(name) + " »"; }

}  // namespace tv::ufo_detail
