#pragma once
// XML property lists, the files in which a UFO keeps everything but its
// glyph drawings. Their own namespace: the Glyphs reader has records of the
// same names.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/result.h"

namespace tv::ufo {

struct PlistValue;
struct PlistEntry;

using PlistArray = std::vector<PlistValue>;

// One value per key, sorted by the bytes of the keys: a key given twice in a
// file keeps its later value.
struct PlistDict {
  std::vector<PlistEntry> entries;

  const PlistValue* find(std::string_view key) const;
  bool empty() const;
  std::size_t size() const;
  // Replaces the value of an existing key.
  void set(std::string key, PlistValue value);

  bool operator==(const PlistDict& other) const;
};

// Kept as written ("2024-05-01T12:00:00Z"); nothing here interprets dates.
struct PlistDate {
  std::string text;
  bool operator==(const PlistDate&) const = default;
};

struct PlistData {
  std::vector<std::uint8_t> bytes;
  bool operator==(const PlistData&) const = default;
};

struct PlistValue {
  std::variant<std::string, std::int64_t, double, bool, PlistDate, PlistData, PlistArray, PlistDict>
      v;

  const std::string* string() const { return std::get_if<std::string>(&v); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v); }
  const double* real() const { return std::get_if<double>(&v); }
  const bool* boolean() const { return std::get_if<bool>(&v); }
  const PlistArray* array() const { return std::get_if<PlistArray>(&v); }
  const PlistDict* dict() const { return std::get_if<PlistDict>(&v); }
  // An integer or a real, as a double.
  std::optional<double> number() const;

  bool operator==(const PlistValue& other) const;
};

struct PlistEntry {
  std::string key;
  PlistValue value;

  bool operator==(const PlistEntry&) const = default;
};

// Defined here, where PlistEntry is complete.
inline bool PlistDict::empty() const { return entries.empty(); }
inline std::size_t PlistDict::size() const { return entries.size(); }

// The value of a property-list document; a fault names its line and column.
Result<PlistValue> parse_plist(std::string_view text);

// parse_plist of a file; every failure starts with the file's path.
Result<PlistValue> read_plist_file(const std::filesystem::path& path);

}  // namespace tv::ufo
