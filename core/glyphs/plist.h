#pragma once
// A reader of OpenStep property lists, the text format of Glyphs sources:
// dictionaries `{ key = value; }`, arrays `( a, b )`, quoted or bare strings
// and `<hex>` data. Numbers are bare strings; the caller decides which
// strings it reads as numbers. Its own namespace: the UFO reader has records
// of the same names.
//
// The whole document is parsed at once into one flat table of values. Texts
// point into the document's own copy of the source, so a node is only a view:
// it stays valid while its document lives (moving the document keeps it valid).
//
//   Result<PlistDocument> doc = parse_plist(std::move(text));
//   if (!doc.ok()) return Failure{doc.message()};  // "... at line 3 column 7"
//   PlistNode upm = doc->root().get("unitsPerEm");
//   std::optional<double> v = upm.number();

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace tv::glyphs {

enum class PlistKind : std::uint8_t { String, Data, Array, Dict };

// Sixteen bytes: a large source holds millions of values.
struct PlistValue {
  PlistKind kind = PlistKind::String;
  bool quoted = false;     // a quoted string is never a structural bare word
  std::uint32_t size = 0;  // bytes of a text; items of an array, entries of a dictionary
  union {
    const char* data = nullptr;  // a string (escapes resolved) or the hex digits of data
    std::uint32_t first;         // a container's first child in the document's table
  };

  std::string_view text() const { return {data, size}; }
  void set_text(std::string_view t) {
    data = t.data();
    size = static_cast<std::uint32_t>(t.size());
  }
};

class PlistDocument;

// A view of one value of a document; a default node is "absent" and answers
// every question with an empty result, so lookups chain without checks.
class PlistNode {
 public:
  PlistNode() = default;

  explicit operator bool() const { return value_ != nullptr; }
  bool is_string() const { return value_ && value_->kind == PlistKind::String; }
  bool is_array() const { return value_ && value_->kind == PlistKind::Array; }
  bool is_dict() const { return value_ && value_->kind == PlistKind::Dict; }

  // The text of a string or data; empty for anything else.
  std::string_view text() const;
  // A string that reads whole as a decimal number ("12", "-0.5", "1e3").
  std::optional<double> number() const;
  // `number()`, or `fallback` when absent or not a number.
  double number_or(double fallback) const;

  // Items of an array or entries of a dictionary; 0 for strings.
  std::size_t size() const {
    return value_ && (value_->kind == PlistKind::Array || value_->kind == PlistKind::Dict) ? value_->size : 0;
  }
  // The i-th item of an array (absent when out of range or not an array).
  PlistNode item(std::size_t i) const;
  // The i-th entry of a dictionary, in file order.
  std::string_view key(std::size_t i) const;
  PlistNode value(std::size_t i) const;
  // The value of the first entry named `key` (absent when none).
  PlistNode get(std::string_view key) const;

 private:
  friend class PlistDocument;
  PlistNode(const PlistValue* table, const PlistValue* value) : table_(table), value_(value) {}

  const PlistValue* table_ = nullptr;
  const PlistValue* value_ = nullptr;
};

class PlistDocument {
 public:
  PlistNode root() const;

 private:
  friend Result<PlistDocument> parse_plist(std::string text);
  struct Storage {
    std::string source;
    std::deque<std::string> unescaped;  // deque: texts never move
    std::vector<PlistValue> table;
    std::uint32_t root = 0;
  };
  std::unique_ptr<Storage> s_;
};

// Parses one value (usually a dictionary) followed only by white space. A
// fault gives "Invalid plist: {what} at line {n} column {m}", lines from 1,
// columns in bytes from 1. Texts of 4 GB or more are refused.
Result<PlistDocument> parse_plist(std::string text);

}  // namespace tv::glyphs
