#pragma once
// The messages of faults in a JSON document that more than one reader
// gives. Text taken from the document (a key, a variant's name) is made
// safe here, so that no caller puts it in a message as it is.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tv::json {

// "invalid length 3, expected `expected`"; `expected` is a message.
std::string invalid_length(std::size_t found, std::string_view expected);
// The names a value may take, each quoted: "`Text`, `Shape`".
std::string name_list(std::span<const std::string_view> names);
// `found`, from the document, is none of `names`.
std::string unknown_variant(std::string_view found, std::span<const std::string_view> names);
// A key given twice, in the record `record` (a message) when it is named.
std::string duplicate_field(std::string_view key);
std::string duplicate_field_in(std::string_view key, std::string_view record);

}  // namespace tv::json
