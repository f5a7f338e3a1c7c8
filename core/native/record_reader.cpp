/*
 * Reads a data-less enumeration as an index into the caller's table of names, and builds the
 * messages that state how many elements a record or array expects. The string form and the object
 * form share one name lookup, so an unknown name fails alike in both.
 */
#include "core/native/record_reader.h"

namespace tv::native {

std::string too_long(std::string_view expected) { return message(MessageKey::json_too_many_elements, {expected}); }

std::string record_with_members(std::string_view name, std::size_t members) {
  if (members == 1) return message(MessageKey::json_record_member, {name});
  return message(MessageKey::json_record_members, {name, std::to_string(members)});
}

std::string fixed_array_name(std::size_t n) { return message(MessageKey::json_fixed_array, {std::to_string(n)}); }

namespace {

bool match(Reader& r, std::string_view name, std::span<const std::string_view> names,
           std::size_t& index) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (same_key(names[i], name)) {
      index = i;
      return true;
    }
  }
  return r.fail(json::unknown_variant(name, names));
}

}  // namespace

bool read_enum(Reader& r, std::string_view what, std::span<const std::string_view> names,
               std::size_t& index) {
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  if (*k == Kind::String) {
    std::string_view name;
    return r.read_string(name) && match(r, name, names, index);
  }
  if (*k == Kind::Object) {
    if (!r.begin_object()) return false;
    std::string_view key;
    if (!r.next_key(key)) {
      if (!r.ok()) return false;
      return r.fail(message(MessageKey::json_enum_object_key, {what, name_list(names)}));
    }
    // The index is set as soon as the key matches, so it can change even if reading the null then
    // fails.
    if (!match(r, key, names, index) || !r.read_null()) return false;
    // A false here means either the end of the object or a fault, and ok() tells the two apart.
    if (r.next_key(key)) {
      return r.fail(message(MessageKey::json_enum_one_key, {what}));
    }
    return r.ok();
  }
  return r.fail_type(*k, message(MessageKey::json_enum_form, {what, name_list(names)}));
}

}  // namespace tv::native
