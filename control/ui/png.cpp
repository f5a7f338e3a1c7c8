#include "control/ui/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/base/message.h"

namespace tv {

Status write_png(const std::string& path, const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return Failure{message(MessageKey::png_incomplete)};
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return Failure{system_message(errno)};
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  const int written =
      png_image_write_to_stdio(&png, file, 0, image.pixels.data(), 0, nullptr);
  const std::string message = png.message;
  png_image_free(&png);
  const bool flushed = std::fflush(file) == 0;
  const int saved_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) return Failure{message.empty() ? tv::message(MessageKey::png_write_failed) : message};
  if (!flushed || !closed) return Failure{system_message(flushed ? errno : saved_errno)};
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
  return image;
}

}  // namespace tv
