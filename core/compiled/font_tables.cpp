/*
 * Reads feature tags, variation axes and the number of glyphs named by post straight from table
 * bytes. Tables come through find_table, so one that is absent and one that runs past the end of
 * the file look the same here. be16 and be32 index the span directly, which is why size tests come
 * before the reads. Nothing reports a failure: the caller gets an empty list or no value.
 */
#include "core/compiled/font_tables.h"

#include <algorithm>

#include "core/compiled/tag.h"

namespace tv {
namespace {

void append_feature_tags(const SfntDirectory& dir, std::uint32_t table_tag,
                         std::vector<std::string>& tags) {
  const auto table = find_table(dir, table_tag);
  if (!table || table->size() < 10) return;
  const std::size_t list = be16(*table, 6);
  if (list == 0 || list + 2 > table->size()) return;
  const std::size_t count = be16(*table, list);
  // The count is followed by 6-byte records, each starting with its tag. With list = 100 and count
  // = 3 the table must hold 100 + 2 + 18 = 120 bytes, otherwise none of its tags is taken.
  if (list + 2 + 6 * count > table->size()) return;
  for (std::size_t i = 0; i < count; ++i) {
    tags.push_back(tag_text(be32(*table, list + 2 + 6 * i)));
  }
}

// 16.16 fixed point: the high half is signed and the low half is always a positive fraction, so
// 0xFFFF8000 gives -1 + 0.5 = -0.5.
float fixed_to_float(std::uint32_t v) {
  const double upper = static_cast<std::int16_t>(static_cast<std::uint16_t>(v >> 16));
  return static_cast<float>(upper + static_cast<double>(v & 0xFFFF) / 65536.0);
}

}  // namespace

std::vector<std::string> read_feature_tags(const SfntDirectory& dir) {
  std::vector<std::string> tags;
  append_feature_tags(dir, make_tag('G', 'S', 'U', 'B'), tags);
  append_feature_tags(dir, make_tag('G', 'P', 'O', 'S'), tags);
  std::sort(tags.begin(), tags.end());
  // unique drops only neighbouring repeats, so the sort has to come first; kern listed for several
  // scripts then stays once.
  tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
  return tags;
}

std::vector<CompiledAxis> read_fvar_axes(const SfntDirectory& dir) {
  std::vector<CompiledAxis> axes;
  const auto fvar = find_table(dir, make_tag('f', 'v', 'a', 'r'));
  if (!fvar || fvar->size() < 16) return axes;
  const std::size_t first = be16(*fvar, 4);
  const std::size_t count = be16(*fvar, 8);
  const std::size_t size = be16(*fvar, 10);
  for (std::size_t i = 0; i < count; ++i) {
    // Records are spaced by the size the table states, so longer records are stepped over
    // correctly.
    const std::size_t at = first + i * size;
    if (at + 20 > fvar->size()) continue;
    CompiledAxis a;
    a.tag = tag_text(be32(*fvar, at));
    a.min = fixed_to_float(be32(*fvar, at + 4));
    a.default_value = fixed_to_float(be32(*fvar, at + 8));
    a.max = fixed_to_float(be32(*fvar, at + 12));
    axes.push_back(a);
  }
  return axes;
}

std::optional<std::uint32_t> post_named_glyphs(const SfntDirectory& dir) {
  const auto post = find_table(dir, make_tag('p', 'o', 's', 't'));
  if (!post || post->size() < 4) return std::nullopt;
  const std::uint32_t version = be32(*post, 0);
  if (version == 0x00010000) return 258;  // the standard Macintosh order
  if (version == 0x00020000 && post->size() >= 34) {
    const std::uint32_t count = be16(*post, 32);
    // A count of zero gives no limit, the same answer as a post without names.
    if (count != 0) return count;
  }
  return std::nullopt;
}

}  // namespace tv
