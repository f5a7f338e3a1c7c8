/*
 * Converts a review to JSON text and strictly back, and formats UTC timestamps. Records are read
 * through read_record, which matches members by name or by position and passes each index to a
 * lambda that fills the struct. One ReviewReader goes down through all levels, carrying both the
 * fault and the flag for unknown members. A false return unwinds to parse_review_text, which then
 * gives the fault's text instead of the partly filled review.
 */
#include "control/review/review.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/base/message.h"
#include "core/json/messages.h"
#include "core/json/pull_reader.h"
#include "core/json/writer.h"

namespace tv {

namespace {

using json::Kind;

// A reader of review text that notes whether it passed over members this
// version does not know: a newer version wrote them, and a save drops them.
struct ReviewReader : json::PullReader {
  using json::PullReader::PullReader;
  // Set by read_record at whatever depth the unknown member sits, and not cleared again during the
  // reading.
  bool skipped_unknown = false;
};

// --- Timestamp -----------------------------------------------------------

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Proleptic Gregorian date of a day count from 1970-01-01, with 400-year
// eras and years starting in March so that the leap day ends a year.
CivilDate civil_from_days(std::int64_t z) {
  // Moves day zero from 1970-01-01 to 0000-03-01, the start of an era.
  z += 719468;
  // Division truncates toward zero, so negative counts are lowered first to round down: z = -1
  // gives era -1 and day 146096 of it, not era 0.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on an era's final day:
  // for 2000-02-29, doe is 146096 and (146096 - 100 + 4 - 1) / 365 gives 399, where leaving it out
  // would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March run in groups of five with 153 days (31, 30, 31, 30, 31). For
  // 1970-01-01, doy is 306 and mp is 10, which becomes day 1 of month 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// --- Writing ---------------------------------------------------------------

void write_strings(json::Writer& w, const std::vector<std::string>& list) {
  w.begin_array();
  for (const std::string& s : list) w.string(s);
  w.end_array();
}

// Empty texts are left out without loss, because read_mark leaves a missing st or n empty.
void write_mark(json::Writer& w, const Mark& m) {
  w.begin_object();
  w.key("x");
  w.f64(finite_coordinate(m.x));
  w.key("y");
  w.f64(finite_coordinate(m.y));
  if (!m.st.empty()) {
    w.key("st");
    w.string(m.st);
  }
  if (!m.n.empty()) {
    w.key("n");
    w.string(m.n);
  }
  w.end_object();
}

// The status is written even when empty: read_entry rejects an entry without it.
void write_entry(json::Writer& w, const Entry& e) {
  w.begin_object();
  w.key("s");
  w.string(e.s);
  if (!e.n.empty()) {
    w.key("n");
    w.string(e.n);
  }
  if (!e.m.empty()) {
    w.key("m");
    w.begin_array();
    for (const Mark& m : e.m) write_mark(w, m);
    w.end_array();
  }
  w.end_object();
}

void write_pass(json::Writer& w, const Pass& p) {
  w.begin_object();
  w.key("list");
  // Null and an empty array differ: null means every row, [] a list with no rows. read_pass keeps
  // the two apart.
  if (p.list) {
    write_strings(w, *p.list);
  } else {
    w.null();
  }
  w.key("st");
  w.begin_object();
  for (const auto& [name, entry] : p.st) {
    w.key(name);
    write_entry(w, entry);
  }
  w.end_object();
  w.key("pos");
  if (p.pos) {
    w.string(*p.pos);
  } else {
    w.null();
  }
  w.key("before");
  write_strings(w, p.before);
  w.key("created");
  w.string(p.created);
  w.end_object();
}

// --- Reading -----------------------------------------------------------------

// The members of one record, read by name or by position, each at most once.
struct Members {
  // Describes a record to read_record and require. A member's place in names is also its bit in
  // seen, its case in the reader's switch and its position in the array form, so a change of order
  // has to be made in all of them.
  const char* record;             // "struct Entry"
  const char* const* names;       // in declared order
  std::size_t count;
  // One bit per member limits a record to the width of unsigned; the largest record here has five.
  unsigned seen = 0;              // bit i: member i was given
  bool array_form = false;
  std::size_t elements = 0;       // array form: how many were given

  int index_of(std::string_view key) const {
    for (std::size_t i = 0; i < count; ++i)
      if (key == names[i]) return static_cast<int>(i);
    return -1;
  }
};

std::string invalid_length(std::size_t found, const Members& m) {
  return json::invalid_length(
      found, message(MessageKey::json_record_elements, {m.record, std::to_string(m.count)}));
}

// Reads one record in either form; `member(i)` reads member i's value.
template <class ReadMember>
bool read_record(ReviewReader& r, Members& m, ReadMember member) {
  // Each call of member has to read exactly one value, or the loop loses its place. Members not
  // given keep what the struct already held; require is the separate step that insists on some of
  // them.
  std::optional<Kind> kind = r.peek();
  if (!kind) return false;
  if (*kind == Kind::Object) {
    if (!r.begin_object()) return false;
    std::string_view key;
    while (r.next_key(key)) {
      const int i = m.index_of(key);
      if (i < 0) {
        r.skipped_unknown = true;
        if (!r.skip_value()) return false;
        continue;
      }
      // Checked before the value is read, so the first value stands and the whole text is
      // rejected: a second "n" in an entry finds bit 1 already set.
      if (m.seen & (1u << i)) return r.fail(json::duplicate_field(key));
      m.seen |= 1u << i;
      if (!member(static_cast<std::size_t>(i))) return false;
    }
    return r.ok();
  }
  if (*kind == Kind::Array) {
    if (!r.begin_array()) return false;
    m.array_form = true;
    std::size_t i = 0;
    while (r.next_element()) {
      // A surplus element is a fault, unlike an unknown key, since a position has no name to pass
      // over. A fourth element in an entry fails with length 4.
      if (i == m.count) {
        return r.fail(invalid_length(i + 1, m));
      }
      m.seen |= 1u << i;
      m.elements = i + 1;
      if (!member(i++)) return false;
    }
    return r.ok();
  }
  return r.fail_type(*kind, m.record);
}

// A required member that was not given rejects the record.
bool require(ReviewReader& r, const Members& m, std::size_t i) {
  if (m.seen & (1u << i)) return true;
  // Positions fill in order, so in array form a missing member means that the array was too short:
  // [10] for a mark has x but fails on y with length 1.
  if (m.array_form) {
    return r.fail(invalid_length(m.elements, m));
  }
  return r.fail(message(MessageKey::json_missing_field, {m.names[i]}));
}

bool read_string_list(ReviewReader& r, std::vector<std::string>& out) {
  out.clear();
  if (!r.begin_array()) return false;
  while (r.next_element()) {
    std::string s;
    if (!r.read_string(s)) return false;
    out.push_back(std::move(s));
  }
  return r.ok();
}

bool read_mark(ReviewReader& r, Mark& out) {
  static const char* const kNames[] = {"x", "y", "st", "n"};
  Members m{"struct Mark", kNames, 4};
  bool read = read_record(r, m, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_f64(out.x);
      case 1: return r.read_f64(out.y);
      case 2: return r.read_string(out.st);
      default: return r.read_string(out.n);
    }
  });
  // The && order matters: require runs only after a successful read, so it cannot report a missing
  // member on top of an earlier fault.
  return read && require(r, m, 0) && require(r, m, 1);
}

bool read_entry(ReviewReader& r, Entry& out) {
  static const char* const kNames[] = {"s", "n", "m"};
  Members m{"struct Entry", kNames, 3};
  bool read = read_record(r, m, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_string(out.s);
      case 1: return r.read_string(out.n);
      default:
        out.m.clear();
        if (!r.begin_array()) return false;
        while (r.next_element()) {
          Mark mark;
          if (!read_mark(r, mark)) return false;
          out.m.push_back(std::move(mark));
        }
        return r.ok();
    }
  });
  // Only the status is required; a missing note or list of marks stays empty.
  return read && require(r, m, 0);
}

// Keys here are row names, not members of a record, so they need no table and a repeat is not a
// fault. The later entry replaces the earlier one whole, without merging notes or marks.
bool read_entries(ReviewReader& r, std::map<std::string, Entry>& out) {
  out.clear();
  if (!r.begin_object()) return false;
  std::string_view key;
  while (r.next_key(key)) {
    std::string name(key);
    Entry e;
    if (!read_entry(r, e)) return false;
    out.insert_or_assign(std::move(name), std::move(e));  // a repeated name: the later wins
  }
  return r.ok();
}

// No member is required: an empty object or array gives a default Pass, with no list and no
// position.
bool read_pass(ReviewReader& r, Pass& out) {
  static const char* const kNames[] = {"list", "st", "pos", "before", "created"};
  Members m{"struct Pass", kNames, 5};
  return read_record(r, m, [&](std::size_t i) {
    switch (i) {
      case 0: {
        std::optional<Kind> k = r.peek();
        if (k == Kind::Null) {
          out.list.reset();
          return r.read_null();
        }
        // The optional is filled before reading, so that an empty array still counts as a list.
        out.list.emplace();
        return read_string_list(r, *out.list);
      }
      case 1: return read_entries(r, out.st);
      case 2: {
        std::optional<Kind> k = r.peek();
        if (k == Kind::Null) {
          out.pos.reset();
          return r.read_null();
        }
        out.pos.emplace();
        return r.read_string(*out.pos);
      }
      case 3: return read_string_list(r, out.before);
      default: return r.read_string(out.created);
    }
  });
}

// As with a pass, members may be missing and keep their defaults, so a text such as {} reads as an
// empty review.
bool read_review(ReviewReader& r, Review& out) {
  static const char* const kNames[] = {"family", "paths", "passes", "current", "hidden"};
  Members m{"struct Review", kNames, 5};
  return read_record(r, m, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_string(out.family);
      case 1: return read_string_list(r, out.paths);
      case 2:
        out.passes.clear();
        if (!r.begin_array()) return false;
        while (r.next_element()) {
          Pass p;
          if (!read_pass(r, p)) return false;
          out.passes.push_back(std::move(p));
        }
        return r.ok();
      case 3: return r.read_uint(std::numeric_limits<std::uint64_t>::max(), out.current);
      default: return read_string_list(r, out.hidden);
    }
  });
}

}  // namespace

double finite_coordinate(double v) {
  // NaN has to be caught first: both comparisons below are false for it, and it would be returned
  // as it is.
  if (std::isnan(v)) return 0.0;
  const double max = std::numeric_limits<double>::max();
  if (v > max) return max;
  if (v < -max) return -max;
  return v;
}

// Splits the count into whole days and seconds of the day: 90061 is day 1 with 3661 left, giving
// 1970-01-02T01:01:01Z. Raising negative input to 0 also keeps the remainder from being negative.
std::string format_utc_timestamp(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  const CivilDate d = civil_from_days(days);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<long long>(d.year), d.month, d.day, static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return buf;
}

std::string now_utc_timestamp() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Whole seconds, truncated toward zero; earlier than the epoch counts as 0.
  return format_utc_timestamp(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Key names must match the kNames tables of the readers; a key changed on one side only would be
// passed over as unknown or reported missing.
std::string review_to_json(const Review& review) {
  json::Writer w;
  w.begin_object();
  w.key("family");
  w.string(review.family);
  w.key("paths");
  write_strings(w, review.paths);
  w.key("passes");
  w.begin_array();
  for (const Pass& p : review.passes) write_pass(w, p);
  w.end_array();
  w.key("current");
  w.u64(review.current);
  w.key("hidden");
  write_strings(w, review.hidden);
  w.end_object();
  return w.take();
}

Result<Review> parse_review_text(std::string_view text, bool* unknown_members) {
  ReviewReader r(text);
  Review review;
  // The end of the text is checked only after a complete review, and finish can itself fail, which
  // is why ok() is asked afterwards.
  if (read_review(r, review)) r.finish();
  // Written on failure too, as false, so the caller's flag does not keep an old value.
  if (unknown_members) *unknown_members = r.ok() && r.skipped_unknown;
  if (!r.ok()) return Failure{r.fault_text()};
  return review;
}

}  // namespace tv
