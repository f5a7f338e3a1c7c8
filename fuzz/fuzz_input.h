#pragma once
// The input of one libFuzzer run, as the readers take it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tv::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::uint8_t> as_bytes(const std::uint8_t* data, std::size_t size) {
  return {data, size};
}

inline std::vector<std::uint8_t> as_vector(const std::uint8_t* data, std::size_t size) {
  return {data, data + size};
}

}  // namespace tv::fuzz
