// The table directory of a compiled font and the readers of its tables
// that run without the shaper: cmap, name, OS/2, fvar, post, GSUB/GPOS.
#include "control/source/font_tables.h"
#include "core/compiled/font_tables.h"
#include "core/compiled/sfnt_directory.h"
#include "core/compiled/tag.h"
#include "fuzz/fuzz_input.h"

namespace {

std::span<const std::uint8_t> table(const tv::SfntDirectory& dir, const char* tag) {
  return tv::find_table(dir, tv::make_tag(tag[0], tag[1], tag[2], tag[3]))
      .value_or(std::span<const std::uint8_t>{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file = tv::fuzz::as_bytes(data, size);
  // The table readers also take any bytes as the table itself.
  (void)tv::unicode_cmap(file, 65535);
  (void)tv::name_string_in_table(file, 1);
  (void)tv::os2_weight_class(file);
  (void)tv::read_fvar(file);

  tv::Result<tv::SfntDirectory> dir = tv::read_sfnt_directory(file);
  if (!dir.ok()) return 0;
  (void)tv::required_table(*dir, tv::make_tag('h', 'e', 'a', 'd'), 54);
  (void)tv::unicode_cmap(table(*dir, "cmap"), 1000);
  for (std::uint16_t id : {1, 2, 16, 17}) (void)tv::name_string_in_table(table(*dir, "name"), id);
  (void)tv::name_table_string(file, 1);
  (void)tv::os2_weight_class(table(*dir, "OS/2"));
  (void)tv::read_fvar(table(*dir, "fvar"));
  (void)tv::read_fvar_axes(*dir);
  (void)tv::read_feature_tags(*dir);
  (void)tv::post_named_glyphs(*dir);
  return 0;
}
