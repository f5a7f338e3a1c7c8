#pragma once
// Strict Base64 (standard alphabet, canonical padding) for the image bytes
// of native files: only what a canonical encoder writes is accepted.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/json/pull_reader.h"

namespace tv::native {

// The bytes, or one of the messages base64_invalid_symbol (byte, offset),
// base64_invalid_length (length), base64_invalid_last_symbol (byte, offset)
// and base64_invalid_padding (offsets from 0 in the text).
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// Reads a JSON string and decodes it; a fault is recorded in the reader at
// the string.
bool decode_base64_field(json::PullReader& r, std::vector<std::uint8_t>& out);

}  // namespace tv::native
