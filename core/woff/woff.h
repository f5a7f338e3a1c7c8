#pragma once
// WOFF 1.0 and WOFF2 web fonts decoded into plain sfnt bytes, which the
// compiled-font reader opens like any TrueType or OpenType file. WOFF2 goes
// through the standard decoder library, transformed tables included.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/base/result.h"

namespace tv {

// The most a decoder lets decompression produce. The lengths in a web font's
// header are untrusted: a few hundred bytes of Brotli or zlib could otherwise
// ask for gigabytes. Real fonts stay far below.
inline constexpr std::size_t kMaxDecodedFontBytes = std::size_t{256} << 20;

Result<std::vector<std::uint8_t>> decode_woff(std::span<const std::uint8_t> file);
Result<std::vector<std::uint8_t>> decode_woff2(std::span<const std::uint8_t> file);

// Reads one WOFF2 UIntBase128 at `pos` and moves `pos` past the bytes read,
// also when it fails.
Result<std::uint32_t> read_uint_base128(std::span<const std::uint8_t> data,
                                        std::size_t& pos);

}  // namespace tv
