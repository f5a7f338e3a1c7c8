#pragma once
// UTF-8 as every reader and view of the library checks, repairs and writes
// it: well-formed means RFC 3629 (no overlong forms, no surrogates, nothing
// above U+10FFFF).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

// The sequence at the start of a text: its length and whether it is
// well-formed. An ill-formed one spans its longest valid prefix (at least one
// byte), the part that one U+FFFD stands for.
struct Utf8Sequence {
  std::size_t length;
  bool ok;
};

// `bytes` must not be empty.
Utf8Sequence utf8_sequence(std::string_view bytes);

bool is_valid_utf8(std::string_view text);

// Every ill-formed sequence (its longest valid prefix) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 form of a code point; the caller keeps surrogates and
// values above U+10FFFF out.
void append_utf8(std::string& out, std::uint32_t code_point);

// The code point at `pos`, moving `pos` past it; U+FFFD for an ill-formed
// sequence. `pos` must be below the text's size.
std::uint32_t next_utf8(std::string_view text, std::size_t& pos);

}  // namespace tv
