/*
 * Turns a compressed web font into plain sfnt bytes, or into a failure whose message names the
 * cause. For WOFF, each table is unpacked here and the set goes to assemble_sfnt. For WOFF2, the
 * directory is walked first to catch faults that can be named, then the woff2 library converts the
 * file; only if it refuses is the Brotli stream unpacked here, to choose the message. Both paths
 * hold their output to kMaxDecodedFontBytes.
 */
#include "core/woff/woff.h"

#include <brotli/decode.h>
#include <woff2/decode.h>
#include <woff2/output.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <memory>
#include <string>

#include "core/base/message.h"
#include "core/base/utf8.h"
#include "core/woff/sfnt.h"

namespace tv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Neither this nor u16_at checks bounds: the caller must already know that the bytes from `at` on
// lie inside `d`.
std::uint32_t u32_at(std::span<const std::uint8_t> d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
         (std::uint32_t{d[at + 2]} << 8) | std::uint32_t{d[at + 3]};
}

std::uint16_t u16_at(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}

// The shift turns bytes into MiB, so the message says 256.
Failure too_big() {
  return Failure{message(MessageKey::woff_too_large, {std::to_string(kMaxDecodedFontBytes >> 20)})};
}

// The 63 tags that a WOFF2 directory names by index.
constexpr std::array<const char*, 63> kKnownTags = {
    "cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "cvt ",
    "fpgm", "glyf", "loca", "prep", "CFF ", "VORG", "EBDT", "EBLC", "gasp",
    "hdmx", "kern", "LTSH", "PCLT", "VDMX", "vhea", "vmtx", "BASE", "GDEF",
    "GPOS", "GSUB", "EBSC", "JSTF", "MATH", "CBDT", "CBLC", "COLR", "CPAL",
    "SVG ", "sbix", "acnt", "avar", "bdat", "bloc", "bsln", "cvar", "fdsc",
    "feat", "fmtx", "fvar", "gvar", "hsty", "just", "lcar", "mort", "morx",
    "opbd", "prop", "trak", "Zapf", "Silf", "Glat", "Gloc", "Feat", "Sill"};

// Inflates one zlib stream, stopping at its end; `budget` is what the whole
// font may still take.
Result<Bytes> inflate_table(std::span<const std::uint8_t> in, std::uint32_t orig_length,
                            std::size_t budget) {
  // Zeroed members make zlib use its default allocator, and they must be set before inflateInit.
  z_stream zs{};
  // zlib's own texts are English: the user reads the cause in their language.
  if (inflateInit(&zs) != Z_OK) return Failure{system_message(ENOMEM)};
  // Made only once inflateInit has succeeded; from here on every return frees zlib's state through
  // it.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);

  Bytes out;
  // zlib cannot expand more than about 1032 to 1: origLength is reserved only
  // as far as the stream could really reach.
  out.reserve(std::min<std::size_t>({orig_length, budget, in.size() * 1032 + 64}));
  // The cast is for zlib's non-const field type; inflate only reads its input.
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  std::array<std::uint8_t, 65536> chunk;
  for (;;) {
    zs.next_out = chunk.data();
    zs.avail_out = static_cast<uInt>(chunk.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - zs.avail_out;
    // Tested before the append, so `out` never grows past the budget. The excess seen here is at
    // most one 64 KiB chunk.
    if (out.size() + produced > budget) return too_big();
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
    if (rc == Z_STREAM_END) return out;
    // Z_BUF_ERROR means that no progress was possible. The output chunk is fresh on each round, so
    // with no input left the stream was cut before its end. An empty input ends here too.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) return Failure{message(MessageKey::woff_unexpected_end)};
    if (rc == Z_MEM_ERROR) return Failure{system_message(ENOMEM)};
    // Damaged data lands here, and so does a stream that asks for a preset dictionary
    // (Z_NEED_DICT), as none is ever supplied.
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Failure{message(MessageKey::woff_invalid_data)};
  }
}

// A tag's bytes as text for a message; a hostile file's bytes may not be UTF-8.
std::string tag_text(std::span<const std::uint8_t> tag) {
  return lossy_utf8(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
}

// Reads exactly four characters, so shorter tags must come padded with spaces, as "cvt " is in
// kKnownTags.
std::array<std::uint8_t, 4> tag_of(const char* text) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

// Decompresses the whole stream, feeding it in 4096-byte pieces.
Result<Bytes> brotli_decompress(std::span<const std::uint8_t> in) {
  std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return Failure{message(MessageKey::woff_invalid_data)};
  Bytes out;
  std::array<std::uint8_t, 65536> chunk;
  std::size_t fed = 0;
  for (;;) {
    // An input of 5000 bytes goes in as 4096 and then 904. An empty one gives a piece of 0 bytes,
    // and the decoder's request for more then ends in the failure at the bottom of the loop.
    const std::size_t piece = std::min<std::size_t>(4096, in.size() - fed);
    std::size_t available_in = piece;
    const std::uint8_t* next_in = in.data() + fed;
    BrotliDecoderResult rc;
    // One piece can expand to far more than a chunk. The inner loop empties the decoder into a
    // fresh chunk each time, while next_in and available_in keep their place in the piece.
    do {
      std::size_t available_out = chunk.size();
      std::uint8_t* next_out = chunk.data();
      rc = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                         &available_out, &next_out, nullptr);
      const std::size_t produced = chunk.size() - available_out;
      if (out.size() + produced > kMaxDecodedFontBytes) return too_big();
      out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
    } while (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    // Counts only the bytes the decoder took, so any it left are offered again in the next piece.
    fed += piece - available_in;
    if (rc == BROTLI_DECODER_RESULT_SUCCESS) return out;
    // A damaged stream and one cut short are both data the decoder cannot use.
    if (rc == BROTLI_DECODER_RESULT_ERROR) return Failure{message(MessageKey::woff_invalid_data)};
    // The decoder still wants input but all of it has been given; without this test the loop would
    // go on feeding empty pieces.
    if (fed >= in.size()) return Failure{message(MessageKey::woff_invalid_data)};
  }
}

}  // namespace

// Seven bits come from each byte, the highest group first, and a set top bit says that another
// byte follows. 0x3F alone is 63; 0x81 0x00 is (1 << 7) | 0 = 128.
Result<std::uint32_t> read_uint_base128(std::span<const std::uint8_t> data, std::size_t& pos) {
  std::uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    if (pos >= data.size()) return Failure{message(MessageKey::woff_base128_cut)};
    const std::uint8_t b = data[pos++];
    value = (value << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) return value;
  }
  // Reached when the fifth byte still has its top bit set.
  return Failure{message(MessageKey::woff_base128_too_long)};
}

Result<Bytes> decode_woff(std::span<const std::uint8_t> file) {
  // 44 bytes is the fixed header, so this test also covers the header reads below.
  if (file.size() < 44 || !std::equal(file.begin(), file.begin() + 4, "wOFF")) {
    return Failure{message(MessageKey::woff_not_woff)};
  }
  const std::uint32_t flavor = u32_at(file, 4);
  const std::size_t num_tables = u16_at(file, 12);
  // The whole directory is checked before any table is inflated.
  if (num_tables > (file.size() - 44) / 20) return Failure{message(MessageKey::woff_directory_cut)};

  std::vector<SfntTable> tables;
  tables.reserve(num_tables);
  std::size_t decoded = 0;
  for (std::size_t i = 0; i < num_tables; ++i) {
    // The division above leaves room for every 20-byte entry, so the reads in this loop stay
    // inside the file. A 104-byte file has room for (104 - 44) / 20 = 3 entries.
    const std::size_t entry = 44 + 20 * i;
    SfntTable t;
    std::copy(file.begin() + static_cast<std::ptrdiff_t>(entry),
              file.begin() + static_cast<std::ptrdiff_t>(entry + 4), t.tag.begin());
    // Held in 64 bits so that adding comp_length cannot wrap: 0xFFFFFFFF + 1 must fail the range
    // test, not pass it as 0.
    const std::uint64_t offset = u32_at(file, entry + 4);
    const std::uint32_t comp_length = u32_at(file, entry + 8);
    const std::uint32_t orig_length = u32_at(file, entry + 12);
    if (offset + comp_length > file.size()) return Failure{message(MessageKey::woff_table_outside)};
    const auto stored = file.subspan(static_cast<std::size_t>(offset), comp_length);
    // A table stored in fewer bytes than its original length is a zlib stream; otherwise the bytes
    // are taken as they are. An empty table skips both branches but still gets its directory
    // record.
    if (comp_length < orig_length) {
      // The limit is for the font as a whole: after 200 MiB of tables the next may take 56. Both
      // branches keep `decoded` within the limit, so the subtraction cannot go below zero.
      Result<Bytes> inflated = inflate_table(stored, orig_length, kMaxDecodedFontBytes - decoded);
      if (!inflated) return inflated.failure();
      t.data = std::move(inflated).value();
    } else if (comp_length != 0) {
      if (comp_length > kMaxDecodedFontBytes - decoded) return too_big();
      t.data.assign(stored.begin(), stored.end());
    }
    decoded += t.data.size();
    tables.push_back(std::move(t));
  }
  return assemble_sfnt(flavor, std::move(tables));
}

Result<Bytes> decode_woff2(std::span<const std::uint8_t> file) {
  if (file.size() < 48 || !std::equal(file.begin(), file.begin() + 4, "wOF2")) {
    return Failure{message(MessageKey::woff_not_woff2)};
  }
  const std::size_t num_tables = u16_at(file, 12);
  const std::uint32_t compressed_size = u32_at(file, 20);

  // The directory is read here for the messages only: the library says no
  // more than that a file failed.
  std::uint64_t stream_length = 0;  // what the directory says the stream holds
  // Entries vary in length, so `pos` walks them one by one. After the loop it stands at the first
  // byte of the compressed stream, which the range test and the Brotli pass below rely on.
  std::size_t pos = 48;
  for (std::size_t i = 0; i < num_tables; ++i) {
    if (pos >= file.size()) return Failure{message(MessageKey::woff2_directory_cut)};
    const std::uint8_t flags = file[pos++];
    // The low six bits name the tag and the top two the transform version. 0x0A is index 10,
    // "glyf", in version 0. Index 63 means that the tag itself follows in four bytes, so the
    // 63-entry list is never read past its end.
    const std::size_t index = flags & 0x3F;
    std::array<std::uint8_t, 4> tag{};
    if (index == 63) {
      if (file.size() - pos < 4) return Failure{message(MessageKey::woff2_directory_cut)};
      std::copy(file.begin() + static_cast<std::ptrdiff_t>(pos),
                file.begin() + static_cast<std::ptrdiff_t>(pos + 4), tag.begin());
      pos += 4;
    } else {
      tag = tag_of(kKnownTags[index]);
    }
    Result<std::uint32_t> length = read_uint_base128(file, pos);
    if (!length) return length.failure();
    std::uint32_t in_stream = *length;

    const unsigned version = flags >> 6;
    const bool glyf_or_loca = tag == tag_of("glyf") || tag == tag_of("loca");
    // The version that means "not transformed" differs: it is 3 for glyf and loca, and 0 for the
    // rest. So flags 0x0A is a transformed glyf and 0xCA a plain one.
    const bool transformed = glyf_or_loca ? version != 3 : version != 0;
    if (transformed) {
      if (!glyf_or_loca && !(tag == tag_of("hmtx") && version == 1))
        return Failure{message(MessageKey::woff2_transformed, {tag_text(tag)})};
      // A transformed table carries a second length, and that is the one its data takes up in the
      // stream.
      Result<std::uint32_t> transform_length = read_uint_base128(file, pos);
      if (!transform_length) return transform_length.failure();
      in_stream = *transform_length;
    }
    // The sum is tested after each addition, so it cannot wrap however many entries there are.
    stream_length += in_stream;
    if (stream_length > kMaxDecodedFontBytes) return too_big();
  }
  // Added in 64 bits so that it cannot wrap. It also makes the subspan taken for the Brotli pass
  // valid.
  if (std::uint64_t{pos} + compressed_size > file.size()) {
    return Failure{message(MessageKey::woff2_data_outside)};
  }

  // The decoder is the standard one, transformed tables included; its
  // output is bounded as every decoded font is.
  const std::size_t hint = woff2::ComputeWOFF2FinalSize(file.data(), file.size());
  // The size comes from the file's own header, so it is held to the limit before any memory is
  // reserved for it.
  if (hint > kMaxDecodedFontBytes) return too_big();
  std::string decoded;
  decoded.reserve(hint);
  woff2::WOFF2StringOut out(&decoded);
  // The header may state less than the data expands to; this makes the library's writes fail
  // beyond the limit.
  out.SetMaxSize(kMaxDecodedFontBytes);
  if (woff2::ConvertWOFF2ToTTF(file.data(), file.size(), &out)) {
    const std::size_t size = std::min(out.Size(), decoded.size());
    return Bytes(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(size));
  }
  // From here on every path is a failure, tried from the most precise cause to the least: a stream
  // Brotli cannot read, then one too short for its directory (5000 bytes listed, 4200 unpacked),
  // then a general message.
  Result<Bytes> stream = brotli_decompress(file.subspan(pos, compressed_size));
  if (!stream) return stream.failure();
  if (stream_length > stream->size()) return Failure{message(MessageKey::woff2_stream_short)};
  return Failure{message(MessageKey::woff2_invalid)};
}

}  // namespace tv
