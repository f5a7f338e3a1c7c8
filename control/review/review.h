#pragma once
// The stored review of one document and mode: passes over the rows, and in
// each pass a status, a note and numbered marks per row name. Plain values;
// the application edits them in place and the review store saves them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace tv {

// A point mark on a glyph, in font units.
struct Mark {
  double x = 0.0;
  double y = 0.0;
  std::string st;  // style: the master it belongs to; empty when none
  std::string n;   // note

  bool operator==(const Mark&) const = default;
};

// The state of one row in one pass. A row without an entry is not seen yet.
struct Entry {
  std::string s;  // "ok" or "fix"; other texts read from a file are kept
  std::string n;
  std::vector<Mark> m;  // numbered by position

  bool operator==(const Entry&) const = default;
};

struct Pass {
  std::optional<std::vector<std::string>> list;  // none: every row of the document
  std::map<std::string, Entry> st;               // by row name, byte order
  std::optional<std::string> pos;                // row current when last left
  std::vector<std::string> before;               // previous version's paths
  std::string created;                           // now_utc_timestamp form

  bool operator==(const Pass&) const = default;
};

struct Review {
  std::string family;
  std::vector<std::string> paths;
  std::vector<Pass> passes;  // pass N is passes[N - 1]
  std::uint64_t current = 0;
  std::vector<std::string> hidden;  // master names hidden from the canvas

  bool operator==(const Review&) const = default;
};

inline constexpr std::string_view kStatusOk = "ok";
inline constexpr std::string_view kStatusFix = "fix";

// UTC as YYYY-MM-DDTHH:MM:SSZ in whole seconds; a time before 1970 gives the
// epoch.
std::string now_utc_timestamp();
std::string format_utc_timestamp(std::int64_t seconds_since_epoch);

// Pretty JSON of a review file. A mark coordinate that JSON cannot hold
// (NaN, infinity) is written clamped to the nearest finite value (NaN as 0)
// so that the saved text always reads back.
std::string review_to_json(const Review& review);

// Strict reading: every record as an object or as an array in field order;
// a wrong type, a repeated member or a missing `s`, `x` or `y` rejects the
// whole text. The message names the first fault with its line and column.
// Members of an object that this version does not know are passed over;
// `unknown_members`, when given, says whether there were any.
Result<Review> parse_review_text(std::string_view text, bool* unknown_members = nullptr);

// The coordinate as stored: finite values unchanged, NaN 0, infinities the
// largest finite value of their sign.
double finite_coordinate(double v);

}  // namespace tv
