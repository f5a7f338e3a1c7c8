#pragma once
// Helpers of the web-font tests: reading files, splitting sfnt bytes into
// tables, running the decoding oracles, and writing small WOFF and WOFF2
// files by hand.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace tv::testing {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t u32_at(const Bytes& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
         (std::uint32_t{d[at + 2]} << 8) | std::uint32_t{d[at + 3]};
}
inline std::uint16_t u16_at(const Bytes& d, std::size_t at) {
  return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}

inline void put_u16(Bytes& d, std::uint32_t v) {
  d.push_back(static_cast<std::uint8_t>(v >> 8));
  d.push_back(static_cast<std::uint8_t>(v));
}
inline void put_u32(Bytes& d, std::uint32_t v) {
  put_u16(d, v >> 16);
  put_u16(d, v & 0xFFFF);
}
inline void put_text(Bytes& d, const std::string& s) { d.insert(d.end(), s.begin(), s.end()); }

inline Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A fresh folder under the system's temporary directory.
inline std::filesystem::path temp_folder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  char* made = mkdtemp(pattern.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

inline int run(const std::string& command) { return std::system(command.c_str()); }

// The tables of an sfnt file by tag text (the first of a repeated tag).
inline std::map<std::string, Bytes> sfnt_tables(const Bytes& sfnt) {
  std::map<std::string, Bytes> tables;
  if (sfnt.size() < 12) return tables;
  const std::size_t n = u16_at(sfnt, 4);
  for (std::size_t i = 0; i < n && 12 + 16 * (i + 1) <= sfnt.size(); ++i) {
    const std::size_t r = 12 + 16 * i;
    const std::string tag(sfnt.begin() + r, sfnt.begin() + r + 4);
    const std::uint32_t offset = u32_at(sfnt, r + 8);
    const std::uint32_t length = u32_at(sfnt, r + 12);
    if (std::size_t{offset} + length > sfnt.size()) continue;
    tables.emplace(tag, Bytes(sfnt.begin() + offset, sfnt.begin() + offset + length));
  }
  return tables;
}

// A Brotli stream of stored (uncompressed) meta-blocks: any decoder must give
// back `data` exactly.
inline Bytes brotli_stored(const Bytes& data) {
  Bytes out;
  if (data.empty()) return {0x06};  // WBITS 16, last and empty
  std::size_t at = 0;
  bool first = true;
  while (at < data.size()) {
    const std::size_t len = std::min<std::size_t>(65536, data.size() - at);
    // bit 0: WBITS 16 (first block only); ISLAST 0; MNIBBLES 4; MLEN−1;
    // ISUNCOMPRESSED 1; then padding to the byte.
    std::uint32_t bits = 0;
    int shift = 0;
    if (first) shift = 1;
    bits |= 0u << shift;  // ISLAST
    shift += 1;
    bits |= 0u << shift;  // MNIBBLES − 4
    shift += 2;
    bits |= static_cast<std::uint32_t>(len - 1) << shift;
    shift += 16;
    bits |= 1u << shift;  // ISUNCOMPRESSED
    shift += 1;
    for (int b = 0; b < shift; b += 8) out.push_back(static_cast<std::uint8_t>(bits >> b));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
    first = false;
  }
  out.push_back(0x03);  // ISLAST 1, ISLASTEMPTY 1
  return out;
}

inline void put_base128(Bytes& d, std::uint32_t v) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v != 0);
  for (int i = n - 1; i >= 0; --i) d.push_back(groups[i] | (i > 0 ? 0x80 : 0));
}

// A WOFF2 file: header, the given directory bytes, then the stream.
inline Bytes woff2_file(std::uint16_t num_tables, const Bytes& directory, const Bytes& stream,
                        std::uint32_t flavor = 0x00010000) {
  Bytes f;
  put_text(f, "wOF2");
  put_u32(f, flavor);
  put_u32(f, 0);  // length
  put_u16(f, num_tables);
  put_u16(f, 0);
  put_u32(f, 0);  // totalSfntSize
  put_u32(f, static_cast<std::uint32_t>(stream.size()));
  while (f.size() < 48) f.push_back(0);
  f.insert(f.end(), directory.begin(), directory.end());
  f.insert(f.end(), stream.begin(), stream.end());
  // The header's length is the file's, as the standard decoder checks.
  const auto size = static_cast<std::uint32_t>(f.size());
  for (int k = 0; k < 4; ++k) f[8 + k] = static_cast<std::uint8_t>(size >> (24 - 8 * k));
  return f;
}

struct Woff1Table {
  std::string tag;
  Bytes stored;
  std::uint32_t orig_length;
};

// A WOFF 1.0 file with the tables stored as given, in the given order.
inline Bytes woff1_file(const std::vector<Woff1Table>& tables, std::uint32_t flavor = 0x00010000) {
  Bytes f;
  put_text(f, "wOFF");
  put_u32(f, flavor);
  put_u32(f, 0);
  put_u16(f, static_cast<std::uint16_t>(tables.size()));
  while (f.size() < 44) f.push_back(0);
  std::uint32_t offset = static_cast<std::uint32_t>(44 + 20 * tables.size());
  for (const Woff1Table& t : tables) {
    put_text(f, t.tag);
    put_u32(f, offset);
    put_u32(f, static_cast<std::uint32_t>(t.stored.size()));
    put_u32(f, t.orig_length);
    put_u32(f, 0);
    offset += static_cast<std::uint32_t>((t.stored.size() + 3) / 4 * 4);
  }
  for (const Woff1Table& t : tables) {
    f.insert(f.end(), t.stored.begin(), t.stored.end());
    while (f.size() % 4) f.push_back(0);
  }
  return f;
}

}  // namespace tv::testing
