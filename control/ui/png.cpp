/*
 * Encodes, writes and decodes 8-bit RGBA images with libpng, with the compressed data held in
 * memory. Encoding asks a callback for one row at a time and appends the output to a vector;
 * write_png takes bytes encoded earlier or runs that encoder over the pixels, then hands the
 * result to write_at_user_path. A libpng error during encoding jumps back into encode_rows, which
 * returns false so that its caller can free the library's structures. Decoding goes through
 * libpng's simplified interface instead.
 */
#include "control/ui/png.h"

#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "control/review/store.h"
#include "core/base/message.h"

namespace tv {

namespace {

// A C++ exception must not cross libpng's C frames, so a failed insert becomes a libpng error and
// ends at the setjmp in encode_rows.
void append_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + size);
  } catch (...) {
    png_error(png, "out of memory");
  }
}

// Given a null flush function, libpng installs its stdio one, which takes the io pointer for a
// FILE*; here that pointer is a vector.
void flush_nothing(png_structp) {}

// The encoding of write_png's simplified call, row by row: the same header
// (sRGB, perceptual), the same default filters and compression, so the
// same bytes. Nothing with a destructor lives in this frame across the
// library's long jump.
bool encode_rows(png_structp png, png_infop info, int width, int height,
                 const std::function<const std::uint8_t*(int)>& row,
                 std::vector<std::uint8_t>& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, append_bytes, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // The pointer has to hold only until png_write_row returns, since libpng copies the row: a
    // callback may reuse one buffer.
    const std::uint8_t* r = row(y);
    if (!r) png_error(png, "missing row");
    png_write_row(png, r);
  }
  png_write_end(png, info);
  return true;
}

void quiet_warning(png_structp, png_const_charp) {}
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

std::vector<std::uint8_t> encode_png_rows(int width, int height,
                                          const std::function<const std::uint8_t*(int)>& row) {
  std::vector<std::uint8_t> out;
  if (width <= 0 || height <= 0) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  const bool done = info && encode_rows(png, info, width, height, row, out);
  png_destroy_write_struct(&png, &info);
  // A failure midway leaves a truncated PNG in the vector; clearing it makes empty the one sign of
  // failure.
  if (!done) out.clear();
  return out;
}

Status write_png(const std::string& path, const RgbaImage& image) {
  std::vector<std::uint8_t> encoded;
  const std::vector<std::uint8_t>* bytes = &image.png;
  if (image.png.empty()) {
    // The product is taken in size_t: 40000 × 20000 × 4 would overflow an int. A 2 × 3 image must
    // hold exactly 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
      return Failure{message(MessageKey::png_incomplete)};
    encoded = encode_png_rows(image.width, image.height, [&](int y) {
      return image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
    });
    if (encoded.empty()) return Failure{message(MessageKey::png_write_failed)};
    bytes = &encoded;
  }
  // As any file the user names: a pipe that nobody reads fails instead of
  // holding the run, a regular file is replaced whole or not at all.
  const int error = write_at_user_path(
      path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (error != 0) return Failure{system_message(error)};
  return ok_status();
}

Result<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    const std::string message = png.message;
    png_image_free(&png);
    return Failure{message};
  }
  if (png.format != PNG_FORMAT_RGBA) {
    png_image_free(&png);
    return Failure{message(MessageKey::png_not_rgba)};
  }
  RgbaImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    return Failure{message};
  }
  // No png_image_free here: png_image_finish_read releases the reader's state itself.
  return image;
}

}  // namespace tv
