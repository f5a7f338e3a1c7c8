#pragma once
// UTF-8 checks and conversions for file names, font strings and sample texts.

#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

bool is_valid_utf8(std::string_view text);

// Every ill-formed sequence (its longest valid prefix) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, std::uint32_t code_point);

// The code point at `pos`, moving `pos` past it; U+FFFD for an ill-formed
// sequence. `pos` must be below the text's size.
std::uint32_t next_utf8(std::string_view text, std::size_t& pos);

}  // namespace tv
