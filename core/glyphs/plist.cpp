/*
 * Reads a property-list text in one recursive pass and answers lookups on the result. Values wait
 * on a stack while their container is open; when it closes, its children move side by side into
 * one flat table, so a container needs just a first index and a count. Texts are views into the
 * stored source, or into a side list of strings when escapes had to be resolved. A node pairs the
 * table's start with one value and finds children by index arithmetic, so the storage must be
 * filled before any node is made.
 */
#include "core/glyphs/plist.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "core/base/message.h"
#include "core/base/utf8.h"

namespace tv::glyphs {

namespace {

// Deep enough for any real source (Glyphs nests about ten levels), shallow
// enough that a hostile file cannot exhaust the stack.
constexpr int max_depth = 256;

// Byte classes, looked up once per byte: large sources are mostly bare words.
enum : std::uint8_t { space_class = 1, bare_class = 2 };

constexpr std::array<std::uint8_t, 256> byte_classes() {
  // Bytes given no class below stay 0, neither space nor bare: brackets, quotes, separators and
  // control bytes end a bare word this way.
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'}) t[c] = space_class;
  for (int c = 0; c < 256; ++c) {
    // Bytes from 0x80 up count as bare, so unquoted UTF-8 text stays in one word.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80) t[c] = bare_class;
  }
  for (unsigned char c : {'_', '$', '+', '/', ':', '.', '-'}) t[c] = bare_class;
  return t;
}

constexpr std::array<std::uint8_t, 256> classes = byte_classes();

// The cast matters where char is signed: a byte above 0x7F would otherwise be a negative index.
bool is_space(char c) { return classes[static_cast<unsigned char>(c)] == space_class; }
bool is_bare(unsigned char c) { return classes[c] == bare_class; }

// Returns -1 for anything but a hex digit, which callers use as the test for where digits stop.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Serves one parse. Each parse_ method starts on its value's first byte and, on success, leaves
// pos_ just past the value with exactly one new entry on stack_. On failure it returns false with
// the fault recorded, and callers pass that up at once without tidying the stack.
class Parser {
 public:
  Parser(std::string_view text, std::deque<std::string>& unescaped, std::vector<PlistValue>& table)
      : text_(text), unescaped_(unescaped), table_(table) {}

  // The root value's index in the table, or false with `fault` set.
  bool parse(std::uint32_t& root) {
    // A byte-order mark says nothing about the structure; skip it.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    skip_space();
    if (!parse_value(0)) return false;
    skip_space();
    if (pos_ < text_.size()) return fail(message(MessageKey::plist_text_after_end));
    // A full parse leaves one value on the stack. It goes in last, after all its descendants, so
    // the root is the table's last slot.
    table_.push_back(stack_.back());
    root = static_cast<std::uint32_t>(table_.size() - 1);
    return true;
  }

  std::string fault_text() const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    std::size_t end = fault_at_ < text_.size() ? fault_at_ : text_.size();
    for (std::size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    return message(MessageKey::plist_fault,
                   {fault_, std::to_string(line), std::to_string(end - line_start + 1)});
  }

 private:
  bool fail(std::string what) { return fail_at(pos_, std::move(what)); }
  bool fail_at(std::size_t at, std::string what) {
    fault_ = std::move(what);
    fault_at_ = at;
    return false;
  }

  // Picks the message by what stands at pos_: the end of the text, a printable ASCII character
  // shown in quotes, or another byte shown in hex.
  bool fail_unexpected(std::string_view wanted) {
    if (pos_ >= text_.size()) return fail(message(MessageKey::plist_end_expected, {wanted}));
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    char shown[32];
    if (c >= 0x20 && c < 0x7F) {
      std::snprintf(shown, sizeof shown, "'%c'", c);
    } else {
      std::snprintf(shown, sizeof shown, "0x%02X", c);
    }
    return fail(message(MessageKey::plist_unexpected,
                        {c >= 0x20 && c < 0x7F ? std::string(shown) : message(MessageKey::plist_byte, {shown}),
                         wanted}));
  }

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  // Moves the children pushed since `mark` into the table, contiguously.
  void close_container(PlistKind kind, std::size_t mark, std::uint32_t count) {
    PlistValue v;
    v.kind = kind;
    // Taken before the insert, since the children land at the table's current end. For {a = (1,
    // 2); b = 3;} the array closes first and fills slots 0 and 1; the dictionary's a, array, b and
    // 3 then fill 2 to 5, so its first is 2, its size 2, and the root is slot 6.
    v.first = static_cast<std::uint32_t>(table_.size());
    v.size = count;
    table_.insert(table_.end(), stack_.begin() + static_cast<std::ptrdiff_t>(mark), stack_.end());
    // The children give way to their container, which now stands as a single child of the one
    // around it.
    stack_.resize(mark);
    stack_.push_back(v);
  }

  bool parse_value(int depth) {
    if (pos_ >= text_.size()) return fail(message(MessageKey::plist_end_expected, {message(MessageKey::plist_a_value)}));
    char c = text_[pos_];
    if (c == '{' || c == '(') {
      // The root is at depth 0, so 256 nested containers pass and the 257th is refused.
      if (depth >= max_depth) return fail(message(MessageKey::plist_too_deep, {std::to_string(max_depth)}));
      return c == '{' ? parse_dict(depth + 1) : parse_array(depth + 1);
    }
    if (c == '"' || c == '\'') return parse_quoted();
    if (c == '<') return parse_data();
    if (is_bare(static_cast<unsigned char>(c))) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && is_bare(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      PlistValue v;
      v.set_text(text_.substr(start, pos_ - start));
      stack_.push_back(v);
      return true;
    }
    return fail_unexpected(message(MessageKey::plist_a_value));
  }

  bool parse_dict(int depth) {
    ++pos_;  // '{'
    std::size_t mark = stack_.size();
    std::uint32_t count = 0;
    for (;;) {
      skip_space();
      if (pos_ >= text_.size()) return fail(message(MessageKey::plist_end_expected, {"'}'"}));
      if (text_[pos_] == '}') {
        ++pos_;
        break;
      }
      char c = text_[pos_];
      // Checked before parse_value, which would also accept a container or data as a key; key()
      // and get() rely on keys being strings.
      if (c != '"' && c != '\'' && !is_bare(static_cast<unsigned char>(c))) {
        return fail_unexpected(message(MessageKey::plist_key_or_brace));
      }
      if (!parse_value(depth)) return false;
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != '=') return fail_unexpected(message(MessageKey::plist_equals_after_key));
      ++pos_;
      skip_space();
      if (!parse_value(depth)) return false;
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != ';') return fail_unexpected(message(MessageKey::plist_semicolon_after_value));
      ++pos_;
      // Counts entries, not values: each entry leaves two values on the stack, key then value.
      // Repeated keys are all kept.
      ++count;
    }
    close_container(PlistKind::Dict, mark, count);
    return true;
  }

  bool parse_array(int depth) {
    ++pos_;  // '('
    std::size_t mark = stack_.size();
    std::uint32_t count = 0;
    skip_space();
    for (;;) {
      if (pos_ >= text_.size()) return fail(message(MessageKey::plist_end_expected, {"')'"}));
      if (text_[pos_] == ')') {
        ++pos_;
        break;
      }
      if (!parse_value(depth)) return false;
      ++count;
      skip_space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        skip_space();
        // A closing parenthesis may follow the comma, so "(a, )" is an array of one item, while
        // "(, )" fails in parse_value.
        continue;
      }
      // The parenthesis is left unread for the top of the loop, the one place that ends the array.
      if (pos_ < text_.size() && text_[pos_] == ')') continue;
      return fail_unexpected(message(MessageKey::plist_comma_or_paren));
    }
    close_container(PlistKind::Array, mark, count);
    return true;
  }

  bool parse_quoted() {
    std::size_t open = pos_;
    char quote = text_[pos_++];
    std::size_t start = pos_;
    // Most strings have no escape: point into the source.
    while (pos_ < text_.size() && text_[pos_] != quote && text_[pos_] != '\\') ++pos_;
    // Reported at the opening quote, since the end of the text would not show which string was
    // left open.
    if (pos_ >= text_.size()) return fail_at(open, message(MessageKey::plist_open_string));
    PlistValue v;
    v.quoted = true;
    if (text_[pos_] == quote) {
      v.set_text(text_.substr(start, pos_ - start));
      ++pos_;
      stack_.push_back(v);
      return true;
    }
    // At the first backslash the string turns into a copy: the plain part so far is taken over,
    // and the loop goes on from the backslash.
    std::string out(text_.substr(start, pos_ - start));
    while (pos_ < text_.size() && text_[pos_] != quote) {
      char c = text_[pos_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last byte leaves the loop, and the check below reports the string as
      // open.
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'u':
        case 'U': {
          std::uint32_t cp = read_hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && pos_ + 1 < text_.size() && text_[pos_] == '\\' &&
              (text_[pos_ + 1] == 'U' || text_[pos_ + 1] == 'u')) {
            std::size_t back = pos_;
            pos_ += 2;
            std::uint32_t low = read_hex4();
            if (low >= 0xDC00 && low < 0xE000) {
              // Joins a surrogate pair: for D83D and DE00, 0x10000 + (0x3D << 10) + 0x200 gives
              // 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // The second escape is not a low half, so it is put back and read as a character of
              // its own.
              pos_ = back;
            }
          }
          // A lone surrogate cannot be written as UTF-8.
          if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
          append_utf8(out, cp);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            std::uint32_t cp = static_cast<std::uint32_t>(e - '0');
            // With the digit already read, an octal escape takes at most three: \101 gives 65, the
            // letter A.
            for (int i = 0; i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i) {
              cp = cp * 8 + static_cast<std::uint32_t>(text_[pos_++] - '0');
            }
            append_utf8(out, cp);
          } else {
            out += e;  // \" \' \\ and any other character stand for themselves
          }
      }
    }
    if (pos_ >= text_.size()) return fail_at(open, message(MessageKey::plist_open_string));
    ++pos_;
    unescaped_.push_back(std::move(out));
    // The view is taken from the string in the deque, not from `out`: moving a short string copies
    // its bytes to a new place.
    v.set_text(unescaped_.back());
    stack_.push_back(v);
    return true;
  }

  // Stops early at the first byte that is not a hex digit and leaves it unread; with no digit at
  // all the result is 0.
  std::uint32_t read_hex4() {
    std::uint32_t cp = 0;
    for (int i = 0; i < 4 && pos_ < text_.size() && hex_value(text_[pos_]) >= 0; ++i) {
      cp = cp * 16 + static_cast<std::uint32_t>(hex_value(text_[pos_++]));
    }
    return cp;
  }

  bool parse_data() {
    std::size_t open = pos_++;
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '>') {
      if (hex_value(text_[pos_]) < 0 && !is_space(text_[pos_])) return fail(message(MessageKey::plist_bad_data_byte));
      ++pos_;
    }
    if (pos_ >= text_.size()) return fail_at(open, message(MessageKey::plist_open_data));
    PlistValue v;
    v.kind = PlistKind::Data;
    // White space between the digits stays in the text.
    v.set_text(text_.substr(start, pos_ - start));
    ++pos_;
    stack_.push_back(v);
    return true;
  }

  std::string_view text_;
  std::deque<std::string>& unescaped_;
  std::vector<PlistValue>& table_;
  // Finished values whose container is still open; each open container remembers its own start as
  // `mark`.
  std::vector<PlistValue> stack_;
  std::size_t pos_ = 0;
  std::string fault_;
  std::size_t fault_at_ = 0;
};

}  // namespace

std::string_view PlistNode::text() const {
  // The kind must be checked first: for a container the union holds a table index, not a pointer.
  if (!value_ || (value_->kind != PlistKind::String && value_->kind != PlistKind::Data)) return {};
  return value_->text();
}

std::optional<double> PlistNode::number() const {
  if (!is_string()) return std::nullopt;
  std::string_view t = value_->text();
  // from_chars does not accept a leading plus sign.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  // from_chars also reads "inf" and "nan"; a Glyphs number always starts
  // with a digit, a sign or a point.
  char c = t[0];
  if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) return std::nullopt;
  double v = 0.0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be used, so "12pt" is no number, and neither is a value outside the range
  // of a double.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

double PlistNode::number_or(double fallback) const {
  std::optional<double> v = number();
  return v ? *v : fallback;
}

PlistNode PlistNode::item(std::size_t i) const {
  if (!is_array() || i >= value_->size) return {};
  return PlistNode(table_, table_ + value_->first + i);
}

std::string_view PlistNode::key(std::size_t i) const {
  if (!is_dict() || i >= value_->size) return {};
  // Keys sit at even offsets from `first` and their values one slot after: entry 1 has its key at
  // first + 2.
  return table_[value_->first + 2 * i].text();
}

PlistNode PlistNode::value(std::size_t i) const {
  if (!is_dict() || i >= value_->size) return {};
  return PlistNode(table_, table_ + value_->first + 2 * i + 1);
}

// A linear search in file order, so the cost grows with the dictionary's size and the first of
// several equal keys wins.
PlistNode PlistNode::get(std::string_view key) const {
  if (!is_dict()) return {};
  const PlistValue* entry = table_ + value_->first;
  for (std::uint32_t i = 0; i < value_->size; ++i, entry += 2) {
    if (entry->text() == key) return PlistNode(table_, entry + 1);
  }
  return {};
}

PlistNode PlistDocument::root() const {
  // A document made by default or moved from has no storage; its root is absent.
  if (!s_) return {};
  return PlistNode(s_->table.data(), s_->table.data() + s_->root);
}

Result<PlistDocument> parse_plist(std::string text) {
  auto storage = std::make_unique<PlistDocument::Storage>();
  // Sizes and table indices are 32-bit; since every value takes at least one byte of text, this
  // bound covers both.
  if (text.size() >= 0xFFFFFFFFu) return Failure{message(MessageKey::plist_too_big)};
  // The text must be in its final place before the parser takes views of it; the storage is on the
  // heap, so moving the document later leaves it there.
  storage->source = std::move(text);
  // Glyphs 3 outlines take a table slot per 3 to 4 bytes; growing the table
  // instead would copy it several times.
  storage->table.reserve(storage->source.size() / 4 + 16);
  Parser parser(storage->source, storage->unescaped, storage->table);
  if (!parser.parse(storage->root)) return Failure{parser.fault_text()};
  PlistDocument doc;
  doc.s_ = std::move(storage);
  return doc;
}

}  // namespace tv::glyphs
