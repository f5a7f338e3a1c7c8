/*
 * Reads names, weight, axes, instances and character mappings straight from big-endian sfnt table
 * bytes, keeping nothing between calls. The u16 and u32 readers do not check bounds, so a parser
 * must first establish, by a size test or fits, that the bytes lie inside the table. Name lookup
 * picks one record by language, then decodes it by platform and encoding. Character mapping tries
 * subtables in order of preference; segmented and grouped formats pass through ordered_runs before
 * Cmap::add filters their pairs. Malformed input gives an empty or shortened result.
 */
#include "control/source/font_tables.h"

#include <algorithm>
#include <array>

#include "core/base/utf8.h"
#include "core/compiled/sfnt_directory.h"
#include "core/compiled/tag.h"

namespace tv {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint16_t u16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::uint32_t u32(Bytes b, std::size_t at) {
  // Each byte is widened before its shift: as a plain int, a byte of 0x80 or more moved up 24 bits
  // would run into the sign bit.
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}
// Subtracts instead of adding, so a huge n cannot wrap round and pass. With 20 bytes and at = 16,
// n = 4 fits and n = 5 does not; the first test keeps the subtraction from going below zero.
bool fits(Bytes b, std::size_t at, std::size_t n) { return at <= b.size() && n <= b.size() - at; }

}  // namespace

// ---------------------------------------------------------------- name

namespace {

// Holds only the upper half of the encoding, so the index is the byte less 0x80: byte 0x80 takes
// the first entry, 0x00C4. Bytes below 0x80 are ASCII and bypass the table.
constexpr std::array<std::uint16_t, 128> MAC_ROMAN{
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
    0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
    0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
    0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
    0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202,
    0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
    0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
    0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
    0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
    0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
    0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The Windows language ids that name a language (sorted, for lookup).
constexpr std::uint16_t WINDOWS_LANGUAGES[] = {
    0x0401, 0x0402, 0x0403, 0x0404, 0x0405, 0x0406, 0x0407, 0x0408, 0x0409, 0x040A, 0x040B,
    0x040C, 0x040D, 0x040E, 0x040F, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416,
    0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421,
    0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x042A, 0x042B, 0x042C, 0x042D,
    0x042E, 0x042F, 0x0432, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448,
    0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0450, 0x0451, 0x0452, 0x0453,
    0x0454, 0x0456, 0x0457, 0x045A, 0x045B, 0x045D, 0x045E, 0x0461, 0x0462, 0x0463, 0x0464,
    0x0465, 0x0468, 0x046A, 0x046B, 0x046C, 0x046D, 0x046E, 0x046F, 0x0470, 0x0478, 0x047A,
    0x047C, 0x047E, 0x0480, 0x0481, 0x0482, 0x0483, 0x0484, 0x0485, 0x0486, 0x0487, 0x0488,
    0x048C, 0x0801, 0x0804, 0x0807, 0x0809, 0x080A, 0x080C, 0x0810, 0x0813, 0x0814, 0x0816,
    0x081A, 0x081D, 0x082C, 0x082E, 0x083B, 0x083C, 0x083E, 0x0843, 0x0845, 0x0850, 0x085D,
    0x085F, 0x086B, 0x0C01, 0x0C04, 0x0C07, 0x0C09, 0x0C0A, 0x0C0C, 0x0C1A, 0x0C3B, 0x0C6B,
    0x1001, 0x1004, 0x1007, 0x1009, 0x100A, 0x100C, 0x101A, 0x103B, 0x1401, 0x1404, 0x1407,
    0x1409, 0x140A, 0x140C, 0x141A, 0x143B, 0x1801, 0x1809, 0x180A, 0x180C, 0x181A, 0x183B,
    0x1C01, 0x1C09, 0x1C0A, 0x1C1A, 0x1C3B, 0x2001, 0x2009, 0x200A, 0x201A, 0x203B, 0x2401,
    0x2409, 0x240A, 0x243B, 0x2801, 0x2809, 0x280A, 0x2C01, 0x2C09, 0x2C0A, 0x3001, 0x3009,
    0x300A, 0x3401, 0x3409, 0x340A, 0x3801, 0x380A, 0x3C01, 0x3C0A, 0x4001, 0x4009, 0x400A,
    0x4409, 0x440A, 0x4809, 0x480A, 0x4C0A, 0x500A, 0x540A,
};

enum class Language { EnUs, En, Other, Unknown };

// Ranks a record for name_string_in_table. EnUs comes only from Windows records and En only from
// Macintosh ones; another Windows English such as 0x0809 counts as Other. The binary search relies
// on WINDOWS_LANGUAGES staying sorted.
Language record_language(std::uint16_t platform, std::uint16_t language) {
  if (platform == 3) {
    if (language == 0x0409) return Language::EnUs;
    return std::binary_search(std::begin(WINDOWS_LANGUAGES), std::end(WINDOWS_LANGUAGES), language)
               ? Language::Other
               : Language::Unknown;
  }
  if (platform == 1) {
    if (language == 0) return Language::En;
    return language <= 94 || (language >= 128 && language <= 150) ? Language::Other
                                                                   : Language::Unknown;
  }
  return Language::Unknown;  // Unicode and ISO records carry no language
}

std::optional<std::string> decode_utf16(Bytes s) {
  std::string out;
  std::size_t i = 0;
  // Needs two bytes for each unit, so an odd last byte is ignored.
  while (i + 1 < s.size()) {
    std::uint32_t u = u16(s, i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size()) {
      const std::uint32_t lo = u16(s, i);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half of a surrogate pair carries ten bits above the 0x10000 base. For D83D DE00
        // this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    // Catches a low half on its own as well as a high half without its partner. In the second case
    // only the high half was consumed, so the unit after it is still decoded in its own right.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;  // an unpaired half
    append_utf8(out, u);
  }
  return out;
}

std::optional<std::string> decode_name(std::uint16_t platform, std::uint16_t encoding, Bytes s) {
  switch (platform) {
    case 0:
      return decode_utf16(s);
    case 3:
      // These Windows encodings store UTF-16. The others use legacy multi-byte character sets,
      // which are refused here, and the caller turns the refusal into an empty string.
      if (encoding == 0 || encoding == 1 || encoding == 10) return decode_utf16(s);
      return std::nullopt;
    case 1:
      if (encoding != 0) return std::nullopt;
      {
        std::string out;
        for (std::uint8_t c : s) append_utf8(out, c < 0x80 ? c : MAC_ROMAN[c - 0x80]);
        return out;
      }
    case 2:  // ISO: ASCII, ISO 10646, ISO 8859-1
      if (encoding == 1) return decode_utf16(s);
      if (encoding == 0 || encoding == 2) {
        std::string out;
        for (std::uint8_t c : s) {
          // ASCII has no upper half, so one such byte refuses the whole string. Under encoding 2
          // the same byte is a Latin-1 character, whose value is already its code point.
          if (encoding == 0 && c >= 0x80) return std::nullopt;
          append_utf8(out, c);
        }
        return out;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string name_string_in_table(Bytes name, std::uint16_t name_id) {
  if (name.size() < 6) return {};
  const std::size_t count = u16(name, 2);
  const std::size_t storage = u16(name, 4);
  // Covers all the 12-byte records at once, so the loop can read their fields without further
  // checks.
  if (!fits(name, 6, count * 12)) return {};
  std::optional<std::size_t> en, unknown, first;
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t rec = 6 + i * 12;
    if (u16(name, rec + 6) != name_id) continue;
    const Language lang = record_language(u16(name, rec), u16(name, rec + 4));
    if (lang == Language::EnUs) {
      chosen = rec;
      break;
    }
    if (lang == Language::En && !en) en = rec;
    if (lang == Language::Unknown && !unknown) unknown = rec;
    if (!first) first = rec;
  }
  // Reached without a choice when no en-US record stopped the loop. Because `first` takes any
  // matching record, it is empty only if the id does not occur at all.
  if (!chosen) chosen = en ? en : unknown ? unknown : first;
  if (!chosen) return {};
  const std::size_t rec = *chosen;
  const std::size_t length = u16(name, rec + 8);
  // A string's offset counts from the storage area, not from the table: storage 30 and offset 10
  // put the text at byte 40. If the chosen record's text lies outside the table the result is
  // empty, and no other record is tried.
  const std::size_t offset = storage + u16(name, rec + 10);
  if (!fits(name, offset, length)) return {};
  return decode_name(u16(name, rec), u16(name, rec + 2), name.subspan(offset, length))
      .value_or(std::string{});
}

std::string name_table_string(Bytes font_bytes, std::uint16_t name_id) {
  Result<SfntDirectory> dir = read_sfnt_directory(font_bytes);
  if (!dir.ok()) return {};
  const std::optional<Bytes> name = find_table(*dir, make_tag('n', 'a', 'm', 'e'));
  return name ? name_string_in_table(*name, name_id) : std::string{};
}

std::string name_table_string(const CompiledFont& font, std::uint16_t name_id) {
  return name_table_string(font.bytes, name_id);
}

// ---------------------------------------------------------------- OS/2, fvar

std::optional<float> os2_weight_class(Bytes os2) {
  // 78 bytes is the length of a version 0 table, which leaves the weight at byte 4 well inside.
  if (os2.size() < 78) return std::nullopt;
  return static_cast<float>(u16(os2, 4));
}

std::optional<Fvar> read_fvar(Bytes t) {
  if (t.size() < 16) return std::nullopt;
  const std::size_t axes_at = u16(t, 4);
  const std::size_t axis_count = u16(t, 8);
  const std::size_t axis_size = u16(t, 10);
  const std::size_t instance_count = u16(t, 12);
  const std::size_t instance_size = u16(t, 14);
  Fvar fvar;
  if (axis_size < 20) return fvar;  // records we cannot read: no axes
  for (std::size_t i = 0; i < axis_count; ++i) {
    // Steps by the size the table declares, not by the 20 bytes read, so longer axis records still
    // line up.
    const std::size_t at = axes_at + i * axis_size;
    if (!fits(t, at, 20)) break;
    std::string tag(4, ' ');
    for (std::size_t k = 0; k < 4; ++k) tag[k] = static_cast<char>(t[at + k]);
    fvar.axis_tags.push_back(tag);
  }
  // Uses the declared axis count even if the loop above stopped early. In that case this position
  // is already past the end of the table, so no instance is read either.
  const std::size_t instances_at = axes_at + axis_count * axis_size;
  // An instance needs a name id, flags and one coordinate per axis: 12 bytes for two axes. A
  // declared size of 14 is accepted too, and the two extra bytes are stepped over.
  if (instance_size < 4 + axis_count * 4) return fvar;
  for (std::size_t i = 0; i < instance_count; ++i) {
    const std::size_t at = instances_at + i * instance_size;
    if (!fits(t, at, 4 + axis_count * 4)) break;
    FvarInstance inst;
    inst.subfamily_name_id = u16(t, at);
    // Coordinates are signed 16.16 fixed point, so the cast to a signed type must come before the
    // division: 0x01900000 gives 400 and 0xFFF40000 gives -12.
    for (std::size_t k = 0; k < axis_count; ++k)
      inst.coordinates.push_back(
          static_cast<float>(static_cast<std::int32_t>(u32(t, at + 4 + k * 4)) / 65536.0));
    fvar.instances.push_back(std::move(inst));
  }
  return fvar;
}

// ---------------------------------------------------------------- cmap

namespace {

using Mapping = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr std::uint32_t last_code_point = 0x10FFFF;

bool is_scalar_value(std::uint64_t cp) { return cp <= last_code_point && !(cp >= 0xD800 && cp <= 0xDFFF); }

// A run of code points of a subtable: format 4 segments, format 12 and 13
// groups. `index` is the run's place in the table.
struct Run {
  std::uint32_t start, end, index;
};

// The runs in code-point order, each code point in one run only: a later
// run that overlaps an earlier one keeps only the code points past it. So a
// hostile table of overlapping runs costs no more than the code space.
std::vector<Run> ordered_runs(std::vector<Run> runs) {
  // The sort is stable, so of two runs with the same start the one that comes first in the table
  // wins the shared code points.
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
  std::vector<Run> out;
  std::uint64_t next = 0;
  for (Run r : runs) {
    // Runs 10-20, 12-18 and 15-30 come out as 10-20 and 21-30: the second is wholly covered and
    // dropped, the third loses its first six. `next` is 64-bit so that adding one to the largest
    // end cannot wrap to zero.
    if (r.end < next) continue;
    if (r.start < next) r.start = static_cast<std::uint32_t>(next);
    out.push_back(r);
    next = std::uint64_t{r.end} + 1;
  }
  return out;
}

struct Cmap {
  std::uint32_t glyph_count;
  Mapping out;

  // The one gate through which all formats add their pairs. It takes 64-bit values so that a sum
  // past 32 bits is rejected here instead of wrapping into a valid code point or glyph.
  void add(std::uint64_t cp, std::uint64_t gid) {
    if (gid != 0 && gid < glyph_count && is_scalar_value(cp)) {
      out.emplace_back(static_cast<std::uint32_t>(cp), static_cast<std::uint32_t>(gid));
    }
  }
};

// False when the subtable's format is not one we read, or its counts claim
// more than its bytes hold.
bool read_subtable(Bytes t, Cmap& m) {
  if (t.size() < 4) return false;
  const std::uint16_t format = u16(t, 0);
  switch (format) {
    case 0:
      if (!fits(t, 6, 256)) return false;
      for (std::uint32_t c = 0; c < 256; ++c) m.add(c, t[6 + c]);
      return true;
    case 4: {
      if (t.size() < 14) return false;
      const std::size_t seg = u16(t, 6) / 2;
      // Four parallel arrays follow the 14-byte header, with two padding bytes after the first.
      // For two segments they start at 14, 20, 24 and 28, and the table must hold at least 32
      // bytes.
      const std::size_t ends = 14, starts = ends + seg * 2 + 2, deltas = starts + seg * 2,
                        ranges = deltas + seg * 2;
      if (!fits(t, ranges, seg * 2)) return false;
      std::vector<Run> runs;
      runs.reserve(seg);
      for (std::size_t i = 0; i < seg; ++i) {
        const std::uint32_t end = u16(t, ends + i * 2), start = u16(t, starts + i * 2);
        if (start <= end) runs.push_back({start, end, static_cast<std::uint32_t>(i)});
      }
      for (const Run& r : ordered_runs(std::move(runs))) {
        const std::size_t i = r.index;
        // Read again from the table because ordered_runs may have moved r.start forward, while
        // glyph positions count from the segment's original start.
        const std::uint32_t start = u16(t, starts + i * 2);
        const std::uint16_t delta = u16(t, deltas + i * 2);
        const std::size_t range = u16(t, ranges + i * 2);
        // U+FFFF is left out: it belongs to the segment that closes the table. The 32-bit counter
        // can pass an end of 0xFFFF, where a 16-bit one would wrap and loop for ever.
        for (std::uint32_t c = r.start; c <= r.end && c != 0xFFFF; ++c) {
          std::uint32_t gid;
          if (range == 0) {
            // The delta works modulo 65536, which lets it act as a negative number: code point 65
            // with delta 65500 gives 65565, so glyph 29.
            gid = (c + delta) & 0xFFFF;
          } else {
            // The offset counts from the position of this segment's own range word, not from the
            // start of the table or of the glyph array.
            const std::size_t at = ranges + i * 2 + range + (c - start) * 2;
            // Positions only grow with c, so the rest of this run would lie outside too; the next
            // run is still tried.
            if (!fits(t, at, 2)) break;
            gid = u16(t, at);
            // Zero means no glyph and must stay zero; adding the delta would turn it into a real
            // glyph.
            if (gid != 0) gid = (gid + delta) & 0xFFFF;
          }
          m.add(c, gid);
        }
      }
      return true;
    }
    case 6: {
      if (t.size() < 10) return false;
      const std::uint32_t first = u16(t, 6);
      const std::size_t n = u16(t, 8);
      if (!fits(t, 10, n * 2)) return false;
      for (std::size_t i = 0; i < n; ++i) m.add(std::uint64_t{first} + i, u16(t, 10 + i * 2));
      return true;
    }
    case 10: {
      if (t.size() < 20) return false;
      const std::uint32_t first = u32(t, 12);
      const std::size_t n = u32(t, 16);
      if (!fits(t, 20, n * 2)) return false;
      for (std::size_t i = 0; i < n && std::uint64_t{first} + i <= last_code_point; ++i) {
        m.add(std::uint64_t{first} + i, u16(t, 20 + i * 2));
      }
      return true;
    }
    case 12:
    case 13: {
      if (t.size() < 16) return false;
      const std::size_t length = u32(t, 4);
      const std::size_t n = u32(t, 12);
      // The min keeps a length below 16 from going under zero, so such a table may claim no
      // groups. A length of 40 leaves room for (40 - 16) / 12 = 2.
      if (length > t.size() || n > (length - std::min<std::size_t>(length, 16)) / 12) return false;
      std::vector<Run> runs;
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t g = 16 + i * 12;
        const std::uint32_t start = u32(t, g), end = std::min(u32(t, g + 4), last_code_point);
        const std::uint64_t gid = u32(t, g + 8);
        if (start > end) continue;
        // A group that maps past the last glyph is a fault of the whole group.
        const std::uint64_t last_gid = format == 12 ? gid + (end - start) : gid;
        // Faulty groups go before ordered_runs sees them; otherwise they would claim code points
        // that a sound overlapping group could still map.
        if (last_gid >= m.glyph_count) continue;
        runs.push_back({start, end, static_cast<std::uint32_t>(i)});
      }
      for (const Run& r : ordered_runs(std::move(runs))) {
        const std::size_t g = 16 + std::size_t{r.index} * 12;
        const std::uint32_t start = u32(t, g);
        const std::uint64_t gid = u32(t, g + 8);
        // Format 12 counts glyphs up from the group's original start, format 13 gives the whole
        // group one glyph. A format 12 group 100-110 at glyph 5, trimmed to begin at 105, still
        // maps 105 to glyph 10.
        for (std::uint64_t c = r.start; c <= r.end; ++c) m.add(c, format == 12 ? gid + (c - start) : gid);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

Mapping unicode_cmap(Bytes cmap, std::uint32_t glyph_count) {
  if (cmap.size() < 4) return {};
  const std::size_t count = u16(cmap, 2);
  if (!fits(cmap, 4, count * 8)) return {};
  // Full-repertoire subtables first, then the BMP ones.
  constexpr std::pair<std::uint16_t, std::uint16_t> PREFERENCE[] = {
      {3, 10}, {0, 6}, {0, 4}, {3, 1}, {0, 3}, {0, 2}, {0, 1}, {0, 0}};
  // Preference is the outer loop, so the order of the records in the table does not decide between
  // different encodings.
  for (const auto& [platform, encoding] : PREFERENCE) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t rec = 4 + i * 8;
      if (u16(cmap, rec) != platform || u16(cmap, rec + 2) != encoding) continue;
      const std::size_t offset = u32(cmap, rec + 4);
      if (offset >= cmap.size()) continue;
      Cmap m{glyph_count, {}};
      // Each attempt has its own Cmap, so pairs from a refused subtable cannot leak into the next.
      // The first readable one ends the search, even if it maps nothing.
      if (read_subtable(cmap.subspan(offset), m)) return std::move(m.out);
    }
  }
  return {};
}

}  // namespace tv
