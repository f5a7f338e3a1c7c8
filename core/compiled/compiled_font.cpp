#include "core/compiled/compiled_font.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "core/base/message.h"
#include "core/base/utf8.h"
#include "core/compiled/font_tables.h"
#include "core/compiled/hb_location.h"
#include "core/compiled/sfnt_directory.h"
#include "core/compiled/tag.h"

// HarfBuzz 7 renamed the outline call; the signature is the same.
#if HB_VERSION_ATLEAST(7, 0, 0)
#define TV_HB_DRAW_GLYPH hb_font_draw_glyph
#else
#define TV_HB_DRAW_GLYPH hb_font_get_glyph_shape
#endif

namespace tv {
namespace {

struct HbFont {
  hb_font_t* font;
  explicit HbFont(hb_face_t* face) : font(hb_font_create(face)) {}
  ~HbFont() { hb_font_destroy(font); }
  HbFont(const HbFont&) = delete;
  HbFont& operator=(const HbFont&) = delete;
};

std::vector<std::string> glyph_names(hb_face_t* face, const SfntDirectory& dir,
                                     std::uint32_t count) {
  HbFont hb(face);
  // When post names the glyphs, the ids it does not cover get no name, even
  // if a CFF charset would have one.
  const std::optional<std::uint32_t> post_limit = post_named_glyphs(dir);
  std::vector<std::string> names;
  names.reserve(count);
  char buffer[64];  // HarfBuzz keeps the first 63 bytes of a longer name
  for (std::uint32_t gid = 0; gid < count; ++gid) {
    std::string name;
    const bool covered = !post_limit || gid < *post_limit;
    if (covered && hb_font_get_glyph_name(hb.font, gid, buffer, sizeof buffer)) {
      name = buffer;
    }
    if (name.empty() || !is_valid_utf8(name)) name = "gid" + std::to_string(gid);
    names.push_back(std::move(name));
  }
  return names;
}

// Move and close arrive as the scaler emits them; the path is in font units
// because the font keeps HarfBuzz's default scale, the units per em.
struct DrawFuncs {
  hb_draw_funcs_t* funcs;
  DrawFuncs() : funcs(hb_draw_funcs_create()) {
    hb_draw_funcs_set_move_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*) {
          static_cast<OutlinePath*>(path)->move_to({x, y});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*) {
          static_cast<OutlinePath*>(path)->line_to({x, y});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, float cx, float cy, float x, float y,
           void*) { static_cast<OutlinePath*>(path)->quad_to({cx, cy}, {x, y}); },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, float c1x, float c1y, float c2x,
           float c2y, float x, float y, void*) {
          static_cast<OutlinePath*>(path)->cubic_to({c1x, c1y}, {c2x, c2y}, {x, y});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        funcs,
        [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, void*) {
          static_cast<OutlinePath*>(path)->close();
        },
        nullptr, nullptr);
    hb_draw_funcs_make_immutable(funcs);
  }
};

hb_draw_funcs_t* draw_funcs() {
  static const DrawFuncs f;  // immutable once made: shared by every thread
  return f.funcs;
}

}  // namespace

void apply_location(hb_font_t* font, const std::vector<AxisSetting>& location) {
  if (location.empty()) return;
  std::vector<hb_variation_t> variations;
  variations.reserve(location.size());
  for (const AxisSetting& s : location) {
    hb_variation_t v;
    v.tag = tag_from_text(s.tag).value_or(make_tag(' ', ' ', ' ', ' '));
    v.value = s.value;
    variations.push_back(v);
  }
  hb_font_set_variations(font, variations.data(), static_cast<unsigned>(variations.size()));
  unsigned length = 0;
  const int* coords = hb_font_get_var_coords_normalized(font, &length);
  if (std::all_of(coords, coords + length, [](int c) { return c == 0; })) {
    hb_font_set_var_coords_normalized(font, nullptr, 0);
  }
}

Result<CompiledFont> load_compiled_font(std::vector<std::uint8_t> bytes) {
  Result<SfntDirectory> dir = read_sfnt_directory(bytes);
  if (!dir) return dir.failure();
  // A file cut short would otherwise open as a font whose glyphs are empty.
  for (const SfntRecord& r : dir->records) {
    if (std::uint64_t{r.offset} + r.length > bytes.size()) {
      return Failure{message(MessageKey::sfnt_table_past_end, {tag_text(r.tag)})};
    }
  }
  Result<std::span<const std::uint8_t>> head = required_table(*dir, make_tag('h', 'e', 'a', 'd'), 54);
  if (!head) return head.failure();
  Result<std::span<const std::uint8_t>> maxp = required_table(*dir, make_tag('m', 'a', 'x', 'p'), 6);
  if (!maxp) return maxp.failure();
  const std::uint32_t glyph_count = be16(*maxp, 4);

  if (bytes.size() > UINT_MAX) return Failure{message(MessageKey::sfnt_unshapable)};
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
  std::shared_ptr<hb_face_t> face(hb_face_create(blob, 0), hb_face_destroy);
  hb_blob_destroy(blob);
  hb_face_make_immutable(face.get());
  // HarfBuzz never says no: a face it cannot read has no glyphs. One that
  // sees another glyph count than ours (a maxp it rejects, a directory it
  // cannot follow) could shape nothing that our names describe.
  if (hb_face_get_glyph_count(face.get()) != glyph_count) {
    return Failure{message(MessageKey::sfnt_unshapable)};
  }

  CompiledFont font;
  font.units_per_em = be16(*head, 18);
  font.glyph_names = glyph_names(face.get(), *dir, glyph_count);
  font.feature_tags = read_feature_tags(*dir);
  font.axes = read_fvar_axes(*dir);
  font.shaping = std::move(face);
  font.bytes = std::move(bytes);
  return font;
}

OutlinePath draw_compiled_glyph(const CompiledFont& font, std::uint32_t glyph_id,
                                const std::vector<AxisSetting>& location) {
  OutlinePath path;
  if (!font.shaping) return path;
  HbFont hb(font.shaping.get());
  apply_location(hb.font, location);
  TV_HB_DRAW_GLYPH(hb.font, glyph_id, draw_funcs(), &path);
  return path;
}

}  // namespace tv
