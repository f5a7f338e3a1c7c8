// Drawing every glyph of DejaVu Sans and shaping a 10,000-character
// paragraph, through our layer and through HarfBuzz directly, in one run.
// Our layer makes a fresh HarfBuzz font per call; the goal is to stay within
// 1.3 times the direct loops.

#include <hb.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/compiled/compiled_font.h"
#include "core/compiled/shape.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Words are taken by a fixed rule rather than at random, so each run shapes the same text. One
// pass over the twelve words and their spaces counts 87 characters, and the loop checks its limit
// only between words, so it stops after 115 passes at 10,005.
std::string paragraph() {
  const std::string words[] = {"office", "affine", "typographie", "élève", "ligature",
                               "AVATAR", "Wolf", "quatre-vingt", "œuvre", "naïf",
                               "1/2", "fjord"};
  std::string text;
  std::size_t characters = 0;
  for (std::size_t i = 0; characters < 10000; ++i) {
    // A step of 7 shares no factor with 12, so the indexes run 0, 7, 2, 9, 4, 11 and so on,
    // reaching every word once before repeating.
    const std::string& w = words[(i * 7) % std::size(words)];
    text += w;
    text += ' ';
    // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
    // skipped, so "élève" adds 5 although it takes 7 bytes.
    for (unsigned char c : w) characters += (c & 0xC0) != 0x80;
    ++characters;
  }
  return text;
}

// The direct loops draw into the same path record, so only our layer's own
// work differs.
hb_draw_funcs_t* raw_draw_funcs() {
  // Built on the first call and shared by later ones, so the direct loop doesn't pay for a new
  // table at each glyph.
  static hb_draw_funcs_t* f = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f, [](hb_draw_funcs_t*, void* p, hb_draw_state_t*, float x, float y, void*) {
          static_cast<tv::OutlinePath*>(p)->move_to({x, y});
        }, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f, [](hb_draw_funcs_t*, void* p, hb_draw_state_t*, float x, float y, void*) {
          static_cast<tv::OutlinePath*>(p)->line_to({x, y});
        }, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f, [](hb_draw_funcs_t*, void* p, hb_draw_state_t*, float cx, float cy, float x, float y,
              void*) { static_cast<tv::OutlinePath*>(p)->quad_to({cx, cy}, {x, y}); },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f, [](hb_draw_funcs_t*, void* p, hb_draw_state_t*, float a, float b, float c, float d,
              float x, float y, void*) {
          static_cast<tv::OutlinePath*>(p)->cubic_to({a, b}, {c, d}, {x, y});
        }, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f, [](hb_draw_funcs_t*, void* p, hb_draw_state_t*, void*) {
          static_cast<tv::OutlinePath*>(p)->close();
        }, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // A file that can't be opened yields no bytes either, so this one test covers both a missing and
  // an empty file.
  if (bytes.empty()) {
    std::fprintf(stderr, "%s : fichier illisible\n", path);
    return 1;
  }

  Clock::time_point t = Clock::now();
  // Passed without a move, because the direct loops read the same bytes through the blob made
  // further down.
  tv::Result<tv::CompiledFont> font = tv::load_compiled_font(bytes);
  if (!font) {
    std::fprintf(stderr, "%s : %s\n", path, font.message().c_str());
    return 1;
  }
  std::printf("open: %.2f ms, %zu glyphs\n", seconds_since(t) * 1e3, font->glyph_names.size());

  const auto glyphs = static_cast<std::uint32_t>(font->glyph_names.size());
  const int rounds = 5;
  std::size_t elements = 0;
  t = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (std::uint32_t g = 0; g < glyphs; ++g) {
      // The sum keeps each result in use and is compared with the direct loop's count after both
      // runs.
      elements += tv::draw_compiled_glyph(*font, g, {}).elements.size();
    }
  }
  const double ours_draw = seconds_since(t);

  // The blob refers to the vector's memory without copying it, so `bytes` must stay unchanged and
  // alive until the blob is destroyed.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  // One font made outside the clock serves both direct loops, so the ratios include what our layer
  // spends on making its own at each call.
  hb_font_t* hb_font = hb_font_create(face);
  std::size_t raw_elements = 0;
  t = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (std::uint32_t g = 0; g < glyphs; ++g) {
      // A new path for each glyph, so the direct loop also pays for growing its storage.
      tv::OutlinePath p;
      hb_font_get_glyph_shape(hb_font, g, raw_draw_funcs(), &p);
      raw_elements += p.elements.size();
    }
  }
  const double raw_draw = seconds_since(t);
  const double drawn = double(glyphs) * rounds;
  // The ratio divides times, not speeds: 0.13 s against 0.10 s gives 1.30, and a higher figure
  // means our layer is slower.
  std::printf("draw: %.0f glyphs/s (HarfBuzz directly %.0f glyphs/s), ratio %.2f%s\n",
              drawn / ours_draw, drawn / raw_draw, ours_draw / raw_draw,
              elements == raw_elements ? "" : "  [different outlines!]");

  const std::string text = paragraph();
  const int shapes = 50;
  std::size_t shaped = 0;
  t = Clock::now();
  for (int r = 0; r < shapes; ++r) shaped += tv::shape_text(*font, text, {}, {}).size();
  const double ours_shape = seconds_since(t);

  std::size_t raw_shaped = 0;
  t = Clock::now();
  for (int r = 0; r < shapes; ++r) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    // HarfBuzz needs a direction before shaping, and nothing here guesses the segment's properties
    // from the text, so script and direction are set by hand.
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(hb_font, buffer, nullptr, 0);
    unsigned n = 0;
    // Only the length is wanted: it is the number of glyphs after shaping, which ligatures can
    // make smaller than the number of characters.
    hb_buffer_get_glyph_positions(buffer, &n);
    raw_shaped += n;
    hb_buffer_destroy(buffer);
  }
  const double raw_shape = seconds_since(t);
  // A nominal length, a few characters under the real one; the ratio uses times alone and isn't
  // affected.
  const double characters = 10000.0 * shapes;
  std::printf("shape: %.0f characters/s (HarfBuzz directly %.0f characters/s), ratio %.2f%s\n",
              characters / ours_shape, characters / raw_shape, ours_shape / raw_shape,
              shaped == raw_shaped ? "" : "  [different glyph counts!]");

  // HarfBuzz objects are reference counted: the font holds the face and the face holds the blob,
  // so each call drops just the reference taken here.
  hb_font_destroy(hb_font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return 0;
}
