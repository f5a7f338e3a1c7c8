#pragma once
// Table-driven reading of native records. Each record is described once, as
// a table of its members in declaration order (key, required, how to read
// the value into the record); read_record applies the rules common to all
// records to that table: object form or array form, exact keys, unknown
// keys skipped, a repeated key refused, the first missing required member
// named, a too short or too long array refused.
//
// Values are read in place into a record that starts as its default value,
// so a member that is not given keeps its default.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/message.h"
#include "core/json/messages.h"
#include "core/json/pull_reader.h"

namespace tv::native {

using json::Kind;

// The JSON reader, as a type of this namespace so that the read_value
// overloads of the records are found wherever a template instantiates them.
class Reader : public json::PullReader {
 public:
  using json::PullReader::PullReader;
};

template <class R>
struct Field {
  std::string_view key;
  bool required;  // in the object form
  bool (*read)(Reader&, R&);
};

template <class R, std::size_t N>
struct Record {
  std::string_view name;
  std::array<Field<R>, N> fields;
  // The array form may stop after this many elements; the rest take their
  // defaults. Usually one past the last required member.
  std::size_t min_elements;
};

template <class R, std::size_t N>
constexpr std::size_t leading_required(const std::array<Field<R>, N>& fields) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].required) n = i + 1;
  }
  return n;
}

template <class R, std::size_t N>
constexpr Record<R, N> make_record(std::string_view name, const Field<R> (&fields)[N]) {
  std::array<Field<R>, N> a{};
  for (std::size_t i = 0; i < N; ++i) a[i] = fields[i];
  return Record<R, N>{name, a, leading_required(a)};
}

// Builds one table entry: the key, whether it is required and the member.
#define TV_FIELD(Rec, key, required, member) \
  ::tv::native::Field<Rec> { key, required, [](::tv::native::Reader& r, Rec& v) { return read_value(r, v.member); } }

using json::invalid_length;
using json::name_list;
std::string too_long(std::string_view expected);
// "Node with 7 members", as the invalid-length messages name a record.
// Each is a message.
std::string record_with_members(std::string_view name, std::size_t members);

// Key comparison without a call into the C library: keys are short.
inline bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

template <class R, std::size_t N>
bool read_record(Reader& r, const Record<R, N>& rec, R& out) {
  static_assert(N <= 32, "the seen-set of a record is a 32-bit mask");
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  if (*k == Kind::Object) {
    if (!r.begin_object()) return false;
    std::uint32_t seen = 0;
    std::string_view key;
    while (r.next_key(key)) {
      std::size_t i = 0;
      while (i < N && !same_key(rec.fields[i].key, key)) ++i;
      if (i == N) {
        if (!r.skip_value()) return false;
        continue;
      }
      if (seen & (1u << i)) {
        return r.fail(json::duplicate_field_in(key, rec.name));
      }
      seen |= 1u << i;
      if (!rec.fields[i].read(r, out)) return false;
    }
    if (!r.ok()) return false;
    for (std::size_t i = 0; i < N; ++i) {
      if (rec.fields[i].required && !(seen & (1u << i))) {
        return r.fail(message(MessageKey::json_missing_field_in, {rec.fields[i].key, rec.name}));
      }
    }
    return true;
  }
  if (*k == Kind::Array) {
    if (!r.begin_array()) return false;
    std::size_t n = 0;
    while (r.next_element()) {
      if (n == N) {
        return r.fail(too_long(record_with_members(rec.name, N)));
      }
      if (!rec.fields[n].read(r, out)) return false;
      ++n;
    }
    if (!r.ok()) return false;
    if (n < rec.min_elements) {
      return r.fail(invalid_length(n, record_with_members(rec.name, N)));
    }
    return true;
  }
  return r.fail_type(*k, message(MessageKey::json_record_form, {rec.name}));
}

// Data-less enumerations: the bare name, or an object whose only key is the
// name and whose value is null.
bool read_enum(Reader& r, std::string_view what, std::span<const std::string_view> names,
               std::size_t& index);

// Scalars.
inline bool read_value(Reader& r, std::string& v) { return r.read_string(v); }
inline bool read_value(Reader& r, bool& v) { return r.read_bool(v); }
inline bool read_value(Reader& r, double& v) { return r.read_f64(v); }
inline bool read_value(Reader& r, float& v) { return r.read_f32(v); }
template <class U>
bool read_unsigned(Reader& r, U& v) {
  std::uint64_t x = 0;
  if (!r.read_uint(static_cast<std::uint64_t>(static_cast<U>(-1)), x)) return false;
  v = static_cast<U>(x);
  return true;
}
inline bool read_value(Reader& r, std::uint8_t& v) { return read_unsigned(r, v); }
inline bool read_value(Reader& r, std::uint16_t& v) { return read_unsigned(r, v); }
inline bool read_value(Reader& r, std::uint32_t& v) { return read_unsigned(r, v); }
inline bool read_value(Reader& r, std::uint64_t& v) { return read_unsigned(r, v); }

// Containers. Each overload needs the element's read_value declared before
// it is instantiated; the record readers declare theirs first.
template <class T>
bool read_value(Reader& r, std::optional<T>& v);
template <class T>
bool read_value(Reader& r, std::vector<T>& v);
template <class T>
bool read_value(Reader& r, std::map<std::string, T>& v);
template <class T, std::size_t N>
bool read_value(Reader& r, std::array<T, N>& v);
template <class A, class B>
bool read_value(Reader& r, std::pair<A, B>& v);

template <class T>
bool read_value(Reader& r, std::optional<T>& v) {
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  if (*k == Kind::Null) {
    v.reset();
    return r.read_null();
  }
  v.emplace();
  return read_value(r, *v);
}

template <class T>
bool read_value(Reader& r, std::vector<T>& v) {
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  if (*k != Kind::Array) return r.fail_type(*k, message(MessageKey::json_list));
  if (!r.begin_array()) return false;
  v.clear();
  while (r.next_element()) {
    if (!read_value(r, v.emplace_back())) return false;
  }
  return r.ok();
}

template <class T>
bool read_value(Reader& r, std::map<std::string, T>& v) {
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  if (*k != Kind::Object) return r.fail_type(*k, message(MessageKey::json_map));
  if (!r.begin_object()) return false;
  v.clear();
  std::string_view key;
  while (r.next_key(key)) {
    T* slot;
    // Keys mostly come sorted: append at the end without a search.
    if (v.empty() || v.rbegin()->first < key) {
      slot = &v.emplace_hint(v.end(), std::string(key), T{})->second;
    } else {
      auto [it, inserted] = v.try_emplace(std::string(key));
      if (!inserted) it->second = T{};  // the later entry replaces the earlier
      slot = &it->second;
    }
    if (!read_value(r, *slot)) return false;
  }
  return r.ok();
}

std::string fixed_array_name(std::size_t n);

template <class T, std::size_t N>
bool read_value(Reader& r, std::array<T, N>& v) {
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  if (*k != Kind::Array) return r.fail_type(*k, fixed_array_name(N));
  if (!r.begin_array()) return false;
  std::size_t n = 0;
  while (r.next_element()) {
    if (n == N) return r.fail(too_long(fixed_array_name(N)));
    if (!read_value(r, v[n])) return false;
    ++n;
  }
  if (!r.ok()) return false;
  if (n < N) return r.fail(invalid_length(n, fixed_array_name(N)));
  return true;
}

template <class A, class B>
bool read_value(Reader& r, std::pair<A, B>& v) {
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  if (*k != Kind::Array) return r.fail_type(*k, fixed_array_name(2));
  if (!r.begin_array()) return false;
  std::size_t n = 0;
  while (r.next_element()) {
    bool ok;
    if (n == 0) {
      ok = read_value(r, v.first);
    } else if (n == 1) {
      ok = read_value(r, v.second);
    } else {
      return r.fail(too_long(fixed_array_name(2)));
    }
    if (!ok) return false;
    ++n;
  }
  if (!r.ok()) return false;
  if (n < 2) return r.fail(invalid_length(n, fixed_array_name(2)));
  return true;
}

}  // namespace tv::native
