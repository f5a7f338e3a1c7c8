/*
 * Builds the texts of faults shared by JSON readers, each from a message key and its arguments.
 * Text that comes from the document goes through message_value first, while `expected`, `record`
 * and the listed names are put in as given.
 */
#include "core/json/messages.h"

#include "core/base/message.h"

namespace tv::json {

std::string invalid_length(std::size_t found, std::string_view expected) {
  return message(MessageKey::json_invalid_length, {std::to_string(found), expected});
}

// An empty span gives an empty string.
std::string name_list(std::span<const std::string_view> names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += ", ";
    s += message(MessageKey::json_quoted, {names[i]});
  }
  return s;
}

std::string unknown_variant(std::string_view found, std::span<const std::string_view> names) {
  return message(MessageKey::json_unknown_variant, {message_value(found), name_list(names)});
}

std::string duplicate_field(std::string_view key) {
  return message(MessageKey::json_duplicate_field, {message_value(key)});
}

std::string duplicate_field_in(std::string_view key, std::string_view record) {
  return message(MessageKey::json_duplicate_field_in, {message_value(key), record});
}

}  // namespace tv::json
