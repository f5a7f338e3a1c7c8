#pragma once
// The JSON writer of every file the system stores: pretty text with two
// spaces per level, one member or element per line, ": " after keys, "[]"
// and "{}" for empty containers and no newline after the last bracket.
//
// Usage, writing {"s": "ok", "m": []}:
//
//   tv::json::Writer w;
//   w.begin_object();
//   w.key("s");  w.string("ok");
//   w.key("m");  w.begin_array();  w.end_array();
//   w.end_object();
//   std::string text = w.take();
//
// Members come out in the order the caller writes them; leaving a member out
// is the caller's choice. The writer always produces valid JSON: strings that
// are not valid UTF-8 have their bad bytes replaced, and a number that JSON
// cannot hold (NaN, infinity) is written as null.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv::json {

class Writer {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();

  // The key of the next member of the open object.
  void key(std::string_view name);

  void string(std::string_view text);
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  // Shortest text that reads back to the same value, ".0" kept on whole ones.
  void f64(double value);
  void f32(float value);
  void boolean(bool value);
  void null();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  // Separator and indentation before a value or a key.
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void indent(std::size_t level);

  std::string out_;
  // Per open container: how many members or elements it holds so far.
  std::vector<std::size_t> counts_;
  bool after_key_ = false;
};

// Number texts as the writer puts them: 120.0, 0.1, 1e+300, -0.0. Callers
// pass finite values only (the writer itself turns the others into null).
std::string format_f64(double value);
std::string format_f32(float value);

// Appends `text` as a quoted JSON string: quote, backslash and control
// characters escaped, everything else written as UTF-8 (ill-formed sequences
// replaced as lossy_utf8 does).
void append_quoted(std::string& out, std::string_view text);

}  // namespace tv::json
