/*
 * Builds JSON text in one growing string, writing each separator just before the value or key it
 * precedes. A stack of counts, one per open container, decides whether a comma is due and how deep
 * to indent. A key leaves a flag so that its value follows on the same line. Each begin call needs
 * its matching end, and a member's key comes right before its value.
 */
#include "core/json/writer.h"

#include <charconv>
#include <cmath>

#include "core/base/utf8.h"

namespace tv::json {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string finish_number(char* first, char* last) {
  std::string s(first, last);
  // std::to_chars writes whole values bare, so 120 becomes 120.0, while 1e+300 is kept because of
  // its e. The n keeps inf and nan from gaining a fraction.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  auto begin = reinterpret_cast<const unsigned char*>(text.data());
  auto p = begin;
  auto end = p + text.size();
  while (p < end) {
    // Runs of plain bytes are copied at once: the common case.
    auto run = p;
    while (run < end && *run >= 0x20 && *run < 0x80 && *run != '"' && *run != '\\') ++run;
    if (run > p) {
      out.append(text.data() + (p - begin), run - p);
      p = run;
      continue;
    }
    const unsigned char c = *p;
    if (c >= 0x80) {
      const Utf8Sequence q = utf8_sequence(text.substr(p - begin));
      if (q.ok) out.append(text.data() + (p - begin), q.length);
      else out += kReplacement;
      // One replacement stands for all q.length bytes of an ill-formed sequence. The length must
      // be at least 1, or the loop would not advance.
      p += q.length;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++p;
  }
  out += '"';
}

std::string format_f64(double value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return finish_number(buf, r.ptr);
}

std::string format_f32(float value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return finish_number(buf, r.ptr);
}

void Writer::indent(std::size_t level) {
  out_.append(2 * level, ' ');
}

void Writer::before_value() {
  // key() has already counted the member and written its comma.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_ += ',';
  out_ += '\n';
  indent(counts_.size());
}

void Writer::open(char bracket) {
  before_value();
  out_ += bracket;
  // Pushed after before_value(), so the container counts in its parent, not in itself.
  counts_.push_back(0);
}

void Writer::close(char bracket) {
  const std::size_t count = counts_.back();
  counts_.pop_back();
  if (count > 0) {
    out_ += '\n';
    indent(counts_.size());
  }
  out_ += bracket;
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view name) {
  before_value();
  append_quoted(out_, name);
  out_ += ": ";
  after_key_ = true;
}

void Writer::string(std::string_view text) {
  before_value();
  append_quoted(out_, text);
}

void Writer::u64(std::uint64_t value) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void Writer::i64(std::int64_t value) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void Writer::f64(double value) {
  // Tested first because null() calls before_value() itself; a second call would add another
  // separator.
  if (!std::isfinite(value)) return null();
  before_value();
  out_ += format_f64(value);
}

void Writer::f32(float value) {
  if (!std::isfinite(value)) return null();
  before_value();
  out_ += format_f32(value);
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::null() {
  before_value();
  out_ += "null";
}

}  // namespace tv::json
