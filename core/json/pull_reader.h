#pragma once
// A streaming (pull) reader of strict JSON text (RFC 8259) over a borrowed
// buffer. The caller asks for the value it expects next; the reader checks
// the syntax as it goes and remembers where each token starts, so that the
// caller can report its own faults (wrong type, missing member, repeated key,
// number out of range) at the right line and column as well.
//
// Faults are sticky: after the first one every call returns false (or a
// neutral value) and the first fault is kept, so a fault reported is always
// the first in document order as long as the caller stops at the first false.
//
// Usage, reading {"name": "A", "width": 500} and skipping anything else:
//
//   tv::json::PullReader r(text);
//   std::string name;
//   std::uint64_t width = 0;
//   std::string_view key;
//   if (r.begin_object()) {
//     while (r.next_key(key)) {            // false at '}' or on a fault
//       if (key == "name") { if (!r.read_string(name)) break; }
//       else if (key == "width") { if (!r.read_uint(65535, width)) break; }
//       else if (!r.skip_value()) break;
//     }
//   }
//   r.finish();                            // only whitespace may follow
//   if (!r.ok()) return tv::Failure{r.fault_text()};  // the fault, line 1 column 9
//
// A lenient caller checks peek() before reading and skips what it does not
// like instead of calling fail(); syntax faults always stop the reader.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/message.h"

namespace tv::json {

// The kind of the next value, judged from its first byte.
enum class Kind : std::uint8_t { Object, Array, String, Number, True, False, Null };

// Name of a kind for messages: a message ("an object", "a string"…) or
// the literal itself ("null", "true", "false").
std::string kind_name(Kind kind);

// A number as written in the text, handed over unconverted so that each
// reader applies its own rules (integer only, range, f32 rounding).
struct Number {
  std::string_view text;  // exactly as written, e.g. "-12.5e3"
  bool negative = false;
  bool integral = false;  // no fraction and no exponent
};

// Conversions of a number's text. They never touch a reader.
// An integral number within [0, max]; none otherwise (fraction, exponent,
// negative other than -0, above max).
std::optional<std::uint64_t> to_unsigned(const Number& n, std::uint64_t max);
// An integral number within [min, max]; none otherwise.
std::optional<std::int64_t> to_signed(const Number& n, std::int64_t min, std::int64_t max);
// The nearest double; none only when the magnitude is beyond the double range.
// A value too small to represent (1e-400) gives 0 or a subnormal, with its sign.
std::optional<double> to_f64(const Number& n);
// The nearest float, rounded once directly from the decimal text; none only
// beyond the float range.
std::optional<float> to_f32(const Number& n);

// Line from 1; column in bytes from the start of the line, from 1.
struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};

// Offset of the first byte that does not belong to well-formed UTF-8
// (RFC 3629), or none when the whole text is.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// Line and column of a byte offset in `text` (an offset at or past the end
// gives the position just after the last byte).
Position position_of(std::string_view text, std::size_t offset);

class PullReader {
 public:
  // Objects and arrays opened with begin_object/begin_array may nest
  // `max_depth` levels; opening one more fails. Values passed over by
  // skip_value do not count.
  explicit PullReader(std::string_view text, std::size_t max_depth = 127);

  // --- State -------------------------------------------------------------
  bool ok() const { return !failed_; }
  // The first fault: its description (a message), its offset and its text
  // with the line and column (the message `json_at`). Meaningful only when
  // !ok().
  const std::string& fault_message() const { return fault_message_; }
  std::size_t fault_offset() const { return fault_offset_; }
  Position fault_position() const { return position_of(text_, fault_offset_); }
  std::string fault_text() const;

  std::string_view text() const { return text_; }
  // Offset of the token most recently looked at: the value last peeked or
  // read, the key last returned, or the closing bracket that ended a
  // container. Faults reported with fail() are placed there.
  std::size_t token_offset() const { return token_; }
  std::size_t depth() const { return depth_; }

  // Record a fault at the current token (or at `offset`) unless one is
  // already recorded. Always returns false, to allow `return r.fail(...)`.
  bool fail(std::string message);
  bool fail_at(std::size_t offset, std::string message);

  // --- Values ------------------------------------------------------------
  // Kind of the next value, skipping whitespace; it becomes the current
  // token. At the end of the text or at a byte that starts no value, records
  // a syntax fault and returns none.
  std::optional<Kind> peek();

  // Open an object; a fault if the next value is not one (or too deep).
  bool begin_object();
  // The next key of the open object, with its ':' consumed; false at '}'
  // (the object is then closed and '}' is the current token) or on a fault.
  // The view is valid until the next call that reads.
  bool next_key(std::string_view& key);

  // Open an array; a fault if the next value is not one (or too deep).
  bool begin_array();
  // True when another element follows (its first byte is the current
  // token); false at ']' (the array is then closed) or on a fault.
  bool next_element();

  // Each reads one value of its kind; a wrong kind records a fault naming
  // `what` ("expected a string for u16 ..."), at the value.
  // The view is valid until the next call that reads; it points into the
  // text itself when the string holds no escape.
  bool read_string(std::string_view& out);
  bool read_string(std::string& out);
  bool read_bool(bool& out);
  bool read_null();
  bool read_number(Number& out);
  // A number then its conversion; out of range or not integral records a
  // fault at the number.
  bool read_uint(std::uint64_t max, std::uint64_t& out);
  bool read_int(std::int64_t min, std::int64_t max, std::int64_t& out);
  bool read_f64(double& out);
  bool read_f32(float& out);

  // Pass over the next value, whatever it holds, checking its syntax.
  // Iterative: any nesting depth is accepted without recursion.
  bool skip_value();

  // After the top-level value: only whitespace may follow.
  bool finish();

  // Describe a value of the wrong kind the way every reader words it:
  // the message `json_invalid_type` of the kind found and `expected`.
  bool fail_type(Kind found, std::string_view expected);

 private:
  bool syntax_fault(std::size_t offset, std::string message);
  void skip_ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
  }
  bool scan_string(std::string_view& out);
  bool scan_number(Number& out);
  bool expect_literal(std::string_view word);
  bool close_container();
  // Passes the separator before the next member or element of the open
  // container; false when it closed (`close`) or on a fault.
  bool step_into_next(char close, MessageKey end_text, MessageKey separator_text);

  std::string_view text_;
  const char* p_;
  const char* end_;
  std::size_t token_ = 0;
  std::size_t depth_ = 0;
  std::size_t max_depth_;
  // Per open container: whether the next element is its first (no comma).
  std::string first_;
  std::string scratch_;
  bool failed_ = false;
  std::string fault_message_;
  std::size_t fault_offset_ = 0;
};

}  // namespace tv::json
