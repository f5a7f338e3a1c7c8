/*
 * Decodes Base64 text in two passes. The first checks symbols, padding and leftover bits and
 * reports a fault with its byte offset where the message takes one; the second then turns symbols
 * into bytes without checking again. The JSON entry point wraps this and records a fault in the
 * reader.
 */
#include "core/native/base64.h"

#include <array>
#include <string>

#include "core/base/message.h"

namespace tv::native {

namespace {

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> t{};
  // The -1 marks bytes outside the alphabet, "=" among them, so the decoder must test for the pad
  // before it looks a byte up.
  for (auto& v : t) v = -1;
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  }
  return t;
}
constexpr std::array<std::int8_t, 256> symbol_value = make_table();

Failure invalid_symbol(unsigned char c, std::size_t offset) {
  return Failure{message(MessageKey::base64_invalid_symbol, {std::to_string(c), std::to_string(offset)})};
}

}  // namespace

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  const std::size_t len = text.size();
  // The symbols run up to the first "="; after it only "=" may follow.
  std::size_t symbols = len;
  for (std::size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      if (symbols == len) symbols = i;
      continue;
    }
    if (symbol_value[c] < 0) return invalid_symbol(c, i);
    // A symbol after a pad: that pad stood where none may.
    if (symbols != len) return invalid_symbol('=', symbols);
  }
  const std::size_t pads = len - symbols;
  // A whole group of four symbols gives three bytes, so 0 means no partial group. A tail of 1
  // holds only six bits, less than a byte, and is refused with or without pads.
  const std::size_t tail = symbols % 4;  // symbols of the last group
  if (pads > 0) {
    // One "=" completes three symbols, two complete two; no other place.
    std::size_t allowed = tail == 2 ? 2 : tail == 3 ? 1 : 0;
    if (allowed == 0) return invalid_symbol('=', symbols);
    if (pads > allowed) return invalid_symbol('=', symbols + allowed);
    if (pads < allowed) return Failure{message(MessageKey::base64_invalid_padding)};
  } else {
    if (tail == 1) return Failure{message(MessageKey::base64_invalid_length, {std::to_string(len)})};
    if (tail != 0) return Failure{message(MessageKey::base64_invalid_padding)};
  }
  if (tail != 0) {
    // The bits of the last symbol that carry no data must be zero.
    unsigned char last = static_cast<unsigned char>(text[symbols - 1]);
    // Two symbols hold 12 bits for one byte, leaving 4 over; three hold 18 for two bytes, leaving
    // 2. "QQ==" passes since Q is 16 and 16 & 15 is 0; "QR==" fails since 17 & 15 is 1.
    int unused_mask = tail == 2 ? 0x0F : 0x03;
    if (symbol_value[last] & unused_mask) {
      return Failure{message(MessageKey::base64_invalid_last_symbol,
                             {std::to_string(last), std::to_string(symbols - 1)})};
    }
  }

  std::vector<std::uint8_t> out;
  out.reserve(symbols / 4 * 3 + 2);
  std::size_t i = 0;
  for (; i + 4 <= symbols; i += 4) {
    std::uint32_t v = static_cast<std::uint32_t>(symbol_value[static_cast<unsigned char>(text[i])]) << 18 |
                      static_cast<std::uint32_t>(symbol_value[static_cast<unsigned char>(text[i + 1])]) << 12 |
                      static_cast<std::uint32_t>(symbol_value[static_cast<unsigned char>(text[i + 2])]) << 6 |
                      static_cast<std::uint32_t>(symbol_value[static_cast<unsigned char>(text[i + 3])]);
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  if (tail >= 2) {
    std::uint32_t v = 0;
    // Places the symbols as in a full group, from bit 18 down. For "QQ", 16 << 18 | 16 << 12 is
    // 0x410000, whose top byte is 0x41.
    for (std::size_t j = 0; j < tail; ++j) {
      v |= static_cast<std::uint32_t>(symbol_value[static_cast<unsigned char>(text[i + j])])
           << (18 - 6 * j);
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (tail == 3) out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return out;
}

bool decode_base64_field(json::PullReader& r, std::vector<std::uint8_t>& out) {
  std::string_view text;
  if (!r.read_string(text)) return false;
  // The result is moved to `out` only on success, so a fault in the Base64 text leaves the
  // caller's bytes as they were.
  Result<std::vector<std::uint8_t>> bytes = decode_base64(text);
  if (!bytes.ok()) return r.fail(bytes.message());
  out = std::move(bytes).value();
  return true;
}

}  // namespace tv::native
