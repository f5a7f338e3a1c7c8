/*
 * Reads a JSON text one value at a time, without building a tree. After begin_object or
 * begin_array the caller asks next_key or next_element before each value, until the answer is
 * false. The calls share the cursor p_, and token_ keeps the start of the token at hand so that a
 * later fault points to it. The first fault sticks and stops later reads, so false from a step
 * means either the end of the container or a fault. finish comes last and accepts only whitespace.
 */
#include "core/json/pull_reader.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "core/base/message.h"
#include "core/base/utf8.h"

namespace tv::json {

namespace {

// Bytes that end the fast scan of a string: the quote, the backslash,
// control characters and every non-ASCII byte (checked as UTF-8).
struct StringStops {
  // Indexed by the byte as unsigned char: where plain char is signed, bytes from 0x80 up would
  // index before the table.
  bool stop[256] = {};
  constexpr StringStops() {
    for (int c = 0; c < 0x20; ++c) stop[c] = true;
    for (int c = 0x80; c < 0x100; ++c) stop[c] = true;
    stop[static_cast<unsigned char>('"')] = true;
    stop[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr StringStops string_stops;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The -1 for a character that is no hex digit makes hex4 reject the whole escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at p, or 0.
std::size_t utf8_length(const unsigned char* p, const unsigned char* end) {
  const Utf8Sequence q =
      utf8_sequence(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
  // Callers must test for 0 before they advance: adding it to the cursor would loop for ever.
  return q.ok ? q.length : 0;
}

// Digits of a non-negative integral number text, without sign; none when
// the value does not fit 64 bits.
std::optional<std::uint64_t> parse_digits(std::string_view digits) {
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // from_chars stops quietly at the first character it cannot use, so the end pointer is checked
  // too: "12x" would otherwise pass as 12.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return v;
}

// Whether a number whose conversion went out of range is tiny (below 1 in
// magnitude, so an underflow) rather than huge.
bool below_one(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  long long sig = 0;  // decimal exponent of the first significant digit
  bool found = false;
  std::size_t int_digits = 0;
  bool int_nonzero = false;
  for (; i < t.size() && is_digit(t[i]); ++i) {
    if (t[i] != '0') int_nonzero = true;
    // Counting starts at the first nonzero digit and then takes in zeros as well, so 1200 has four
    // digits and sig 3.
    if (int_nonzero) ++int_digits;
  }
  if (int_nonzero) {
    sig = static_cast<long long>(int_digits) - 1;
    found = true;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    long long zeros = 0;
    for (; i < t.size() && is_digit(t[i]); ++i) {
      if (!found) {
        if (t[i] == '0') {
          ++zeros;
        } else {
          // In 0.00123 two zeros come before the 1, which gives -3: the value is 1.23e-3.
          sig = -zeros - 1;
          found = true;
        }
      }
    }
  }
  long long exp = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    for (; i < t.size() && is_digit(t[i]); ++i) {
      // Once exp reaches 1000000000 further digits are passed over but not added, so an exponent
      // of any length cannot overflow.
      if (exp < 1000000000) exp = exp * 10 + (t[i] - '0');
    }
    if (neg) exp = -exp;
  }
  // No nonzero digit was found, so the value is zero whatever its exponent.
  if (!found) return true;
  // The value is at least 10^(sig + exp) and less than ten times that, so a negative sum means
  // below 1. For 1200e-400 it is 3 - 400 = -397, an underflow.
  return sig + exp < 0;
}

template <class F>
std::optional<F> to_float(const Number& n) {
  F v{};
  const char* b = n.text.data();
  const char* e = b + n.text.size();
  auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::general);
  if (ec == std::errc() && ptr == e) return v;
  // from_chars gives the same error for too large and too small, so the text decides: as a double,
  // 1e-400 becomes zero while 1e400 gives no value.
  if (ec == std::errc::result_out_of_range && below_one(n.text)) {
    // The sign survives the underflow: -1e-400 becomes negative zero.
    return n.negative ? -F(0) : F(0);
  }
  return std::nullopt;
}

}  // namespace

std::string kind_name(Kind kind) {
  switch (kind) {
    case Kind::Object: return message(MessageKey::json_kind_object);
    case Kind::Array: return message(MessageKey::json_kind_array);
    case Kind::String: return message(MessageKey::json_kind_string);
    case Kind::Number: return message(MessageKey::json_kind_number);
    // The literals read the same in every language.
    case Kind::True: return "true";
    case Kind::False: return "false";
    case Kind::Null: return "null";
  }
  return "null";
}

std::optional<std::uint64_t> to_unsigned(const Number& n, std::uint64_t max) {
  // Integral is a matter of spelling, not of value: scan_number clears the flag for any point or
  // exponent, so 1.0 and 1e3 are refused here.
  if (!n.integral) return std::nullopt;
  std::string_view digits = n.text;
  if (n.negative) {
    // Minus zero is the one negative spelling with an unsigned value. There is no "-00" to allow
    // for, as scan_number ends a number after a leading zero.
    if (digits != "-0") return std::nullopt;
    return 0;
  }
  std::optional<std::uint64_t> v = parse_digits(digits);
  if (!v || *v > max) return std::nullopt;
  return v;
}

std::optional<std::int64_t> to_signed(const Number& n, std::int64_t min, std::int64_t max) {
  if (!n.integral) return std::nullopt;
  std::string_view digits = n.text;
  if (n.negative) digits.remove_prefix(1);
  // The magnitude is converted without its sign, because that of INT64_MIN does not fit the signed
  // type.
  std::optional<std::uint64_t> mag = parse_digits(digits);
  if (!mag) return std::nullopt;
  std::int64_t v;
  if (n.negative) {
    if (*mag > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    // The magnitude 9223372036854775808 is one more than INT64_MAX, so it cannot be cast and then
    // negated like the others and is mapped to INT64_MIN directly.
    v = *mag == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                         : -static_cast<std::int64_t>(*mag);
  } else {
    if (*mag > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    v = static_cast<std::int64_t>(*mag);
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

std::optional<double> to_f64(const Number& n) {
  // Short integers are exact in a double: no need for the general parser.
  if (n.integral && n.text.size() <= 16) {
    std::size_t i = n.negative ? 1 : 0;
    std::uint64_t v = 0;
    // Sixteen digits stay far below the 64-bit limit, so v cannot overflow and only the conversion
    // to double could round. The characters are not checked: integral promises digits after the
    // sign.
    for (; i < n.text.size(); ++i) v = v * 10 + static_cast<std::uint64_t>(n.text[i] - '0');
    double d = static_cast<double>(v);
    // Negating the double rather than the integer keeps the sign of "-0".
    return n.negative ? -d : d;
  }
  return to_float<double>(n);
}

// Converted from the text straight to float: going through a double would round twice and could
// give a neighbouring value.
std::optional<float> to_f32(const Number& n) { return to_float<float>(n); }

// Gives the byte offset where the first malformed sequence starts, or nothing when the text is
// well formed, which includes an empty text.
std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* e = b + text.size();
  const unsigned char* u = b;
  while (u < e) {
    // ASCII runs eight bytes at a time.
    while (e - u >= 8) {
      // Copied with memcpy because u may stand at any address, aligned or not.
      std::uint64_t w;
      std::memcpy(&w, u, 8);
      // A set high bit in any of the eight bytes ends the fast run, whatever the byte order. Which
      // byte it was is found by the single steps below.
      if (w & 0x8080808080808080ull) break;
      u += 8;
    }
    // The fast loop may have used up the text, as with 16 ASCII bytes, and then *u must not be
    // read.
    if (u == e) break;
    if (*u < 0x80) {
      ++u;
      continue;
    }
    std::size_t len = utf8_length(u, e);
    if (len == 0) return static_cast<std::size_t>(u - b);
    u += len;
  }
  return std::nullopt;
}

// Columns count bytes from 1, so a two-byte character moves the column by two, and only '\n'
// starts a new line. In "{\n  x" offset 4 is the x: the line starts at 2, so the column is 4 - 2 +
// 1 = 3. An offset past the end is taken as the end.
Position position_of(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  Position pos;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++pos.line;
      line_start = i + 1;
    }
  }
  pos.column = offset - line_start + 1;
  return pos;
}

// The cursor points into the caller's text, which must outlive the reader and the views it hands
// out.
PullReader::PullReader(std::string_view text, std::size_t max_depth)
    : text_(text), p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

std::string PullReader::fault_text() const {
  Position pos = fault_position();
  return message(MessageKey::json_at, {fault_message_, std::to_string(pos.line), std::to_string(pos.column)});
}

// Places the fault at token_, so a caller that rejects a value it has read must do so before it
// reads the next one, which moves token_.
bool PullReader::fail(std::string message) { return fail_at(token_, std::move(message)); }

// Keeps the first fault only, since later ones tend to follow from it. The result is false in
// either case, so that callers can return it directly.
bool PullReader::fail_at(std::size_t offset, std::string message) {
  if (!failed_) {
    failed_ = true;
    fault_message_ = std::move(message);
    fault_offset_ = offset;
  }
  return false;
}

bool PullReader::fail_type(Kind found, std::string_view expected) {
  return fail(message(MessageKey::json_invalid_type, {kind_name(found), expected}));
}

bool PullReader::syntax_fault(std::size_t offset, std::string message) {
  return fail_at(offset, std::move(message));
}

// Consumes nothing but whitespace, so it may be repeated before a read. The kind is judged from
// the first character alone: "tru" counts as True here and fails only in expect_literal.
std::optional<Kind> PullReader::peek() {
  if (failed_) return std::nullopt;
  skip_ws();
  token_ = static_cast<std::size_t>(p_ - text_.data());
  if (p_ == end_) {
    syntax_fault(token_, message(MessageKey::json_end_expected_value));
    return std::nullopt;
  }
  switch (*p_) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't': return Kind::True;
    case 'f': return Kind::False;
    case 'n': return Kind::Null;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return Kind::Number;
    default:
      syntax_fault(token_, message(MessageKey::json_value_expected));
      return std::nullopt;
  }
}

bool PullReader::begin_object() {
  std::optional<Kind> k = peek();
  if (!k) return false;
  if (*k != Kind::Object) return fail_type(*k, message(MessageKey::json_kind_object));
  // Tested before anything is consumed, with the fault at the bracket. With a limit of 2, a third
  // nested container is refused.
  if (depth_ >= max_depth_) {
    return fail(message(MessageKey::json_too_deep, {std::to_string(max_depth_)}));
  }
  ++p_;
  ++depth_;
  // first_ has one character for each open container, '1' until its first item is asked for. It
  // must grow and shrink together with depth_.
  first_.push_back('1');
  return true;
}

bool PullReader::begin_array() {
  std::optional<Kind> k = peek();
  if (!k) return false;
  if (*k != Kind::Array) return fail_type(*k, message(MessageKey::json_kind_array));
  if (depth_ >= max_depth_) {
    return fail(message(MessageKey::json_too_deep, {std::to_string(max_depth_)}));
  }
  ++p_;
  ++depth_;
  // Same bookkeeping as in begin_object: step_into_next reads this mark and close_container
  // removes it.
  first_.push_back('1');
  return true;
}

// Expects p_ on the closing bracket and leaves token_ there, so that a caller's complaint about
// the finished container points to its end. The false is no fault: it is what next_key and
// next_element return for "no more".
bool PullReader::close_container() {
  token_ = static_cast<std::size_t>(p_ - text_.data());
  ++p_;
  --depth_;
  first_.pop_back();
  return false;
}

// Needs an open container, as it reads the last mark of first_. True means only that an item
// should follow at p_; whether one does is for the caller to find out.
bool PullReader::step_into_next(char close, MessageKey end_text, MessageKey separator_text) {
  if (failed_) return false;
  skip_ws();
  if (p_ == end_) return syntax_fault(text_.size(), message(end_text));
  char& first = first_.back();
  // The closer is looked for before the comma but not after it. So "[]" ends at once, while "[1,]"
  // steps past the comma and the next read faults at the bracket.
  if (*p_ == close) return close_container();
  if (first == '1') {
    first = '0';
  } else {
    if (*p_ != ',') {
      return syntax_fault(static_cast<std::size_t>(p_ - text_.data()), message(separator_text));
    }
    ++p_;
    skip_ws();
  }
  token_ = static_cast<std::size_t>(p_ - text_.data());
  return true;
}

// The key may be a view of scratch_, which the next string with an escape overwrites. A caller
// that needs the key after reading its value must copy it.
bool PullReader::next_key(std::string_view& key) {
  if (!step_into_next('}', MessageKey::json_end_in_object,
                      MessageKey::json_comma_or_brace)) {
    return false;
  }
  // After a comma step_into_next does not test for the end again, so it is done here before *p_ is
  // read.
  if (p_ == end_) return syntax_fault(token_, message(MessageKey::json_end_in_object));
  if (*p_ != '"') return syntax_fault(token_, message(MessageKey::json_key_expected));
  if (!scan_string(key)) return false;
  skip_ws();
  if (p_ == end_ || *p_ != ':') {
    return syntax_fault(static_cast<std::size_t>(p_ - text_.data()),
                        message(MessageKey::json_colon_expected));
  }
  ++p_;
  return true;
}

// Each true must be followed by reading or skipping one element; otherwise the next call finds
// that element where it wants a comma or the bracket.
bool PullReader::next_element() {
  return step_into_next(']', MessageKey::json_end_in_array,
                        MessageKey::json_comma_or_bracket);
}

// Works in two stages. Up to the first backslash nothing is copied, and a string without escapes
// is returned as a view of the text. From the first escape on, the decoded string is built in
// scratch_ and the view is of that buffer. p_ moves past the closing quote on success only.
bool PullReader::scan_string(std::string_view& out) {
  // *p_ is the opening quote.
  const char* start = ++p_;
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p_);
  const unsigned char* uend = reinterpret_cast<const unsigned char*>(end_);
  for (;;) {
    while (u < uend && !string_stops.stop[*u]) ++u;
    if (u == uend) {
      return syntax_fault(text_.size(), message(MessageKey::json_end_in_string));
    }
    unsigned char c = *u;
    if (c == '"') {
      out = std::string_view(start, static_cast<std::size_t>(reinterpret_cast<const char*>(u) - start));
      p_ = reinterpret_cast<const char*>(u) + 1;
      return true;
    }
    // u stays on the backslash: the plain part before it is copied to scratch_ and the second loop
    // begins with the escape.
    if (c == '\\') break;
    std::size_t at = static_cast<std::size_t>(reinterpret_cast<const char*>(u) - text_.data());
    if (c < 0x20) return syntax_fault(at, message(MessageKey::json_control_character));
    std::size_t len = utf8_length(u, uend);
    if (len == 0) return syntax_fault(at, message(MessageKey::json_bad_utf8));
    u += len;
  }
  // Escapes: build the text in the scratch buffer.
  scratch_.assign(start, reinterpret_cast<const char*>(u));
  for (;;) {
    // Plain bytes are gathered as a run and appended at once; the run is empty when two escapes
    // follow each other.
    const unsigned char* run = u;
    while (u < uend && !string_stops.stop[*u]) ++u;
    scratch_.append(reinterpret_cast<const char*>(run), reinterpret_cast<const char*>(u));
    if (u == uend) return syntax_fault(text_.size(), message(MessageKey::json_end_in_string));
    unsigned char c = *u;
    std::size_t at = static_cast<std::size_t>(reinterpret_cast<const char*>(u) - text_.data());
    if (c == '"') {
      // This view lasts only until the next string with an escape, even one met in skip_value.
      out = scratch_;
      p_ = reinterpret_cast<const char*>(u) + 1;
      return true;
    }
    if (c < 0x20) return syntax_fault(at, message(MessageKey::json_control_character));
    if (c >= 0x80) {
      std::size_t len = utf8_length(u, uend);
      if (len == 0) return syntax_fault(at, message(MessageKey::json_bad_utf8));
      scratch_.append(reinterpret_cast<const char*>(u), len);
      u += len;
      continue;
    }
    // A backslash.
    if (u + 1 >= uend) return syntax_fault(text_.size(), message(MessageKey::json_end_in_string));
    char e = static_cast<char>(u[1]);
    // In this switch continue goes on with the surrounding loop; only 'u' breaks out to the code
    // below.
    switch (e) {
      case '"': scratch_ += '"'; u += 2; continue;
      case '\\': scratch_ += '\\'; u += 2; continue;
      case '/': scratch_ += '/'; u += 2; continue;
      case 'b': scratch_ += '\b'; u += 2; continue;
      case 'f': scratch_ += '\f'; u += 2; continue;
      case 'n': scratch_ += '\n'; u += 2; continue;
      case 'r': scratch_ += '\r'; u += 2; continue;
      case 't': scratch_ += '\t'; u += 2; continue;
      case 'u': break;
      default: return syntax_fault(at, message(MessageKey::json_bad_escape));
    }
    // Returns a signed long so that -1, for too few characters or a bad digit, stays apart from
    // the valid range 0 to 0xFFFF.
    auto hex4 = [&](const unsigned char* q) -> long {
      if (uend - q < 4) return -1;
      long v = 0;
      for (int i = 0; i < 4; ++i) {
        int h = hex_value(static_cast<char>(q[i]));
        if (h < 0) return -1;
        v = v * 16 + h;
      }
      return v;
    };
    long cp = hex4(u + 2);
    if (cp < 0) return syntax_fault(at, message(MessageKey::json_bad_unicode_escape));
    // A low surrogate is valid only as the second half of a pair, which is consumed below together
    // with its first half.
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return syntax_fault(at, message(MessageKey::json_lone_surrogate));
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const unsigned char* q = u + 6;
      // The second half must follow directly, six bytes on. A missing or malformed one gives -1,
      // which fails the range test like any wrong value.
      long low = (uend - q >= 2 && q[0] == '\\' && q[1] == 'u') ? hex4(q + 2) : -1;
      if (low < 0xDC00 || low > 0xDFFF) return syntax_fault(at, message(MessageKey::json_lone_surrogate));
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      // Two escapes of six characters each.
      u += 12;
    } else {
      u += 6;
    }
    append_utf8(scratch_, static_cast<std::uint32_t>(cp));
  }
}

// Needs p_ on a minus or a digit, as the first character is read without an end test. Only the
// form is checked and the text kept, so the caller chooses the type and range. p_ moves only when
// the whole number is well formed.
bool PullReader::scan_number(Number& out) {
  const char* start = p_;
  const char* q = p_;
  out.negative = false;
  out.integral = true;
  if (*q == '-') {
    out.negative = true;
    ++q;
  }
  auto at = [&](const char* x) { return static_cast<std::size_t>(x - text_.data()); };
  if (q == end_ || !is_digit(*q)) return syntax_fault(at(q), message(MessageKey::json_digit_expected));
  // A leading zero stands alone: in "012" the number ends after the 0, and the 1 is a fault for
  // whatever reads on from there.
  if (*q == '0') {
    ++q;
  } else {
    while (q < end_ && is_digit(*q)) ++q;
  }
  if (q < end_ && *q == '.') {
    out.integral = false;
    ++q;
    if (q == end_ || !is_digit(*q)) return syntax_fault(at(q), message(MessageKey::json_digit_after_point));
    while (q < end_ && is_digit(*q)) ++q;
  }
  if (q < end_ && (*q == 'e' || *q == 'E')) {
    out.integral = false;
    ++q;
    if (q < end_ && (*q == '+' || *q == '-')) ++q;
    if (q == end_ || !is_digit(*q)) return syntax_fault(at(q), message(MessageKey::json_digit_in_exponent));
    while (q < end_ && is_digit(*q)) ++q;
  }
  out.text = std::string_view(start, static_cast<std::size_t>(q - start));
  p_ = q;
  return true;
}

// Compares the length first so that memcmp stays inside the text. What follows the word is not
// looked at: in "truex" the x is left for the next step to refuse. The fault goes to token_, which
// the caller must have set.
bool PullReader::expect_literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - p_) < word.size() ||
      std::memcmp(p_, word.data(), word.size()) != 0) {
    return syntax_fault(token_, message(MessageKey::json_value_expected));
  }
  p_ += word.size();
  return true;
}

bool PullReader::read_string(std::string_view& out) {
  std::optional<Kind> k = peek();
  if (!k) return false;
  if (*k != Kind::String) return fail_type(*k, message(MessageKey::json_kind_string));
  return scan_string(out);
}

bool PullReader::read_string(std::string& out) {
  std::string_view v;
  if (!read_string(v)) return false;
  // The copy frees the caller from the lifetime of the text and of scratch_.
  out.assign(v.data(), v.size());
  return true;
}

bool PullReader::read_bool(bool& out) {
  std::optional<Kind> k = peek();
  if (!k) return false;
  if (*k == Kind::True) {
    // Set before the word is checked in full, so out counts only when the result is true.
    out = true;
    return expect_literal("true");
  }
  if (*k == Kind::False) {
    out = false;
    return expect_literal("false");
  }
  return fail_type(*k, message(MessageKey::json_kind_boolean));
}

// Any other value is a lasting fault, so a caller that takes null or something else must peek
// first.
bool PullReader::read_null() {
  std::optional<Kind> k = peek();
  if (!k) return false;
  if (*k != Kind::Null) return fail_type(*k, "null");
  return expect_literal("null");
}

bool PullReader::read_number(Number& out) {
  std::optional<Kind> k = peek();
  if (!k) return false;
  if (*k != Kind::Number) return fail_type(*k, message(MessageKey::json_kind_number));
  return scan_number(out);
}

bool PullReader::read_uint(std::uint64_t max, std::uint64_t& out) {
  Number n;
  if (!read_number(n)) return false;
  std::optional<std::uint64_t> v = to_unsigned(n, max);
  if (!v) {
    // Covers both a number that is too large or negative and one written with a point or exponent.
    // token_ is still at its start.
    return fail(message(MessageKey::json_integer_range, {n.text, "0", std::to_string(max)}));
  }
  out = *v;
  return true;
}

bool PullReader::read_int(std::int64_t min, std::int64_t max, std::int64_t& out) {
  Number n;
  if (!read_number(n)) return false;
  std::optional<std::int64_t> v = to_signed(n, min, max);
  // Given 1.5, the scan succeeds but to_signed yields nothing, so the caller gets the same range
  // message as for a number outside the limits. out is left alone.
  if (!v) {
    return fail(message(MessageKey::json_integer_range,
                        {n.text, std::to_string(min), std::to_string(max)}));
  }
  out = *v;
  return true;
}

bool PullReader::read_f64(double& out) {
  // Short integers, the bulk of coordinates, convert exactly on the spot.
  if (!failed_) {
    skip_ws();
    const char* q = p_;
    bool neg = q < end_ && *q == '-';
    q += neg;
    // Zero is left to the general path, so "-0" and leading zeros need no care here.
    if (q < end_ && *q >= '1' && *q <= '9') {
      const char* digits = q;
      std::uint64_t v = 0;
      while (q < end_ && is_digit(*q) && q - digits < 15) v = v * 10 + static_cast<std::uint64_t>(*q++ - '0');
      // A sixteenth digit, a point or an exponent means the number goes on, and read_number starts
      // again from p_, which has not passed any of it. For "-250," the loop stops at the comma
      // with v = 250, and out becomes -250.
      if (q == end_ || (!is_digit(*q) && *q != '.' && *q != 'e' && *q != 'E')) {
        // This path bypasses peek, so it sets token_ itself for a later fail.
        token_ = static_cast<std::size_t>(p_ - text_.data());
        p_ = q;
        double d = static_cast<double>(v);
        out = neg ? -d : d;
        return true;
      }
    }
  }
  Number n;
  if (!read_number(n)) return false;
  std::optional<double> v = to_f64(n);
  if (!v) return fail(message(MessageKey::json_out_of_range, {n.text}));
  out = *v;
  return true;
}

bool PullReader::read_f32(float& out) {
  Number n;
  if (!read_number(n)) return false;
  std::optional<float> v = to_f32(n);
  // Only numbers too large for a float fail: 1e39 does, while 1e-60 becomes zero.
  if (!v) return fail(message(MessageKey::json_out_of_range_f32, {n.text}));
  out = *v;
  return true;
}

// Checks the skipped value's syntax with the same scanners as a real read. It keeps its own stack
// and leaves depth_ and first_ alone, so next_key or next_element can carry on afterwards.
bool PullReader::skip_value() {
  std::optional<Kind> k = peek();
  if (!k) return false;
  // Open containers of the skipped value: '{' or '['; no recursion, no limit.
  std::string open;
  std::string_view sv;
  Number num;
  auto at = [&]() { return static_cast<std::size_t>(p_ - text_.data()); };
  for (;;) {
    // Here a value is expected at p_ (whitespace skipped by the caller).
    if (p_ == end_) return syntax_fault(at(), message(MessageKey::json_end_expected_value));
    token_ = at();
    switch (*p_) {
      case '{':
      case '[': {
        char c = *p_++;
        open.push_back(c);
        skip_ws();
        // An empty container is a finished value, so this break leads to the closing loop below.
        if (p_ < end_ && *p_ == (c == '{' ? '}' : ']')) {
          ++p_;
          open.pop_back();
          break;
        }
        if (c == '{') {
          if (p_ == end_) return syntax_fault(at(), message(MessageKey::json_end_in_object));
          if (*p_ != '"') return syntax_fault(at(), message(MessageKey::json_key_expected));
          if (!scan_string(sv)) return false;
          skip_ws();
          if (p_ == end_ || *p_ != ':') return syntax_fault(at(), message(MessageKey::json_colon_expected));
          ++p_;
        }
        skip_ws();
        continue;  // the first element or member value
      }
      case '"':
        // The string is dropped, but with an escape it still overwrites scratch_, and with it a
        // key the caller may hold as a view.
        if (!scan_string(sv)) return false;
        break;
      case 't':
        if (!expect_literal("true")) return false;
        break;
      case 'f':
        if (!expect_literal("false")) return false;
        break;
      case 'n':
        if (!expect_literal("null")) return false;
        break;
      default:
        if (*p_ == '-' || is_digit(*p_)) {
          if (!scan_number(num)) return false;
          break;
        }
        return syntax_fault(at(), message(MessageKey::json_value_expected));
    }
    // A value ended: close containers or move to the next element.
    for (;;) {
      if (open.empty()) return true;
      skip_ws();
      if (p_ == end_) {
        return syntax_fault(at(), open.back() == '{' ? message(MessageKey::json_end_in_object)
                                                     : message(MessageKey::json_end_in_array));
      }
      char closer = open.back() == '{' ? '}' : ']';
      if (*p_ == closer) {
        ++p_;
        open.pop_back();
        continue;
      }
      if (*p_ != ',') {
        return syntax_fault(at(), open.back() == '{' ? message(MessageKey::json_comma_or_brace)
                                                     : message(MessageKey::json_comma_or_bracket));
      }
      ++p_;
      skip_ws();
      // In an object the key and colon are passed here, so that the outer loop always starts at a
      // value.
      if (open.back() == '{') {
        if (p_ == end_) return syntax_fault(at(), message(MessageKey::json_end_in_object));
        if (*p_ != '"') return syntax_fault(at(), message(MessageKey::json_key_expected));
        if (!scan_string(sv)) return false;
        skip_ws();
        if (p_ == end_ || *p_ != ':') return syntax_fault(at(), message(MessageKey::json_colon_expected));
        ++p_;
        skip_ws();
      }
      break;
    }
  }
}

// To be called once the top value is read in full: in "1 2" the fault is at the 2, and the unread
// rest of an open container would count as trailing text too.
bool PullReader::finish() {
  if (failed_) return false;
  skip_ws();
  if (p_ != end_) {
    token_ = static_cast<std::size_t>(p_ - text_.data());
    return syntax_fault(token_, message(MessageKey::json_trailing));
  }
  return true;
}

}  // namespace tv::json
