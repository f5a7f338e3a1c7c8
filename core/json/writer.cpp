#include "core/json/writer.h"

#include <charconv>
#include <cmath>

namespace tv::json {

namespace {

// Length of the UTF-8 sequence starting at `p`, when it is well formed;
// otherwise 0 and `bad` gets the length of its longest valid prefix (at
// least 1), which is replaced by a single U+FFFD.
std::size_t sequence_length(const unsigned char* p, const unsigned char* end,
                            std::size_t& bad) {
  const unsigned char b = p[0];
  if (b < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b == 0xE0) {
    need = 2, lo = 0xA0;
  } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    need = 2;
  } else if (b == 0xED) {
    need = 2, hi = 0x9F;  // no surrogates
  } else if (b == 0xF0) {
    need = 3, lo = 0x90;
  } else if (b >= 0xF1 && b <= 0xF3) {
    need = 3;
  } else if (b == 0xF4) {
    need = 3, hi = 0x8F;  // nothing above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (p + i >= end) break;
    const unsigned char c = p[i];
    const unsigned char min = i == 1 ? lo : 0x80;
    const unsigned char max = i == 1 ? hi : 0xBF;
    if (c < min || c > max) break;
  }
  if (i == need + 1) return i;
  bad = i;
  return 0;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string finish_number(char* first, char* last) {
  std::string s(first, last);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  auto end = p + bytes.size();
  while (p < end) {
    std::size_t bad = 0;
    std::size_t n = sequence_length(p, end, bad);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto begin = reinterpret_cast<const unsigned char*>(bytes.data());
  auto p = begin;
  auto end = p + bytes.size();
  while (p < end) {
    std::size_t bad = 0;
    std::size_t n = sequence_length(p, end, bad);
    if (n == 0) {
      out += kReplacement;
      p += bad;
    } else {
      out.append(bytes.data() + (p - begin), n);
      p += n;
    }
  }
  return out;
}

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
      std::size_t bad = 0;
      std::size_t n = sequence_length(p, end, bad);
      if (n == 0) {
        out += kReplacement;
        p += bad;
      } else {
        out.append(text.data() + (p - begin), n);
        p += n;
      }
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
