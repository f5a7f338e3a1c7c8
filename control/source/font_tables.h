#pragma once
// Direct reading of the few sfnt tables the session needs beside the
// shaper: `name` strings, the `OS/2` weight class, `fvar` axes and named
// instances, and the best Unicode `cmap` subtable.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/compiled/compiled_font.h"

namespace tv {

// One string of the `name` table: among the records of that id, an "en-US"
// one at once, else the first plain "en", else the first without a known
// language, else the first; decoded by its platform and encoding (Unicode
// and Windows as UTF-16, Macintosh Roman). Empty when missing or unreadable.
std::string name_table_string(const CompiledFont& font, std::uint16_t name_id);
std::string name_table_string(std::span<const std::uint8_t> font_bytes, std::uint16_t name_id);
std::string name_string_in_table(std::span<const std::uint8_t> name_table, std::uint16_t name_id);

// The `OS/2` weight class; none when the table is shorter than 78 bytes.
std::optional<float> os2_weight_class(std::span<const std::uint8_t> os2);

struct FvarInstance {
  std::uint16_t subfamily_name_id = 0;
  std::vector<float> coordinates;  // user space, one per axis record
};

struct Fvar {
  std::vector<std::string> axis_tags;  // four characters each
  std::vector<FvarInstance> instances;
};

// None when the table is shorter than 16 bytes; records that lie outside
// the table are left out.
std::optional<Fvar> read_fvar(std::span<const std::uint8_t> fvar);

// The (code point, glyph id) pairs of the best Unicode subtable, in the
// order of its code points; empty when the table is missing, shorter than 4
// bytes or has no readable Unicode subtable. Each code point comes once, and
// only Unicode scalar values that map to a glyph below `glyph_count` other
// than glyph 0: a format 12 or 13 group that maps past the last glyph is
// left out whole, and a subtable whose counts claim more than its bytes hold
// is refused. The result never outgrows the code space, whatever the table.
std::vector<std::pair<std::uint32_t, std::uint32_t>> unicode_cmap(
    std::span<const std::uint8_t> cmap, std::uint32_t glyph_count);


}  // namespace tv
