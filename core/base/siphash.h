#pragma once
// SipHash-1-3: a keyed 64-bit hash of a byte string, fast on short inputs
// and well spread, for keys of in-memory caches (not for anything secret).

#include <cstdint>
#include <span>

namespace tv {

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace tv
