/*
 * Checks PNG writing and reading through files in a scratch folder and buffers in memory. An image
 * is written either from its pixels or from bytes encoded beforehand by encode_png_rows, and both
 * ways must give the same file. The decoder takes RGBA only and refuses other input, and the
 * window icon goes through it too.
 */
#include "control/ui/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>

#include "control/ui/assets.h"
#include "core/base/message.h"
#include "support.h"

namespace tv {
namespace png_test {
namespace {

// One row of two RGBA pixels, handed out by the row callback that stops early.
const std::vector<std::uint8_t> kGrey(8, 128);

std::vector<std::uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Png, WritesAndReadsBackRgba) {
  ui_test::DataDir data;
  RgbaImage image;
  image.width = 3;
  image.height = 2;
  // The six pixels all differ in red and green, so a swapped row or column would show. The last
  // has alpha 0 with colour 200, 250, 7, which must come back unchanged.
  for (int i = 0; i < 6; ++i)
    for (std::uint8_t v : {std::uint8_t(i * 40), std::uint8_t(255 - i), std::uint8_t(7), std::uint8_t(i == 5 ? 0 : 255)})
      image.pixels.push_back(v);
  const auto path = data.path() / "out.png";
  ASSERT_TRUE(write_png(path.string(), image).ok());
  Result<RgbaImage> back = decode_png_rgba(read_file(path));
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->pixels, image.pixels);  // rows from the top, alpha kept
}

// A file encoded beforehand is written as it is, with the same failures.
TEST(Png, AnImageEncodedBeforehandIsWrittenAsItIs) {
  ui_test::DataDir data;
  RgbaImage image;
  image.width = 2;
  image.height = 3;
  for (int i = 0; i < 24; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 11));
  // The callback returns the start of row y. A row is 2 pixels of 4 bytes, so row 2 starts at byte
  // 16 of 24.
  const std::vector<std::uint8_t> rows = encode_png_rows(2, 3, [&](int y) {
    return image.pixels.data() + static_cast<std::ptrdiff_t>(y) * 8;
  });
  ASSERT_FALSE(rows.empty());
  const auto plain = data.path() / "plain.png", ready = data.path() / "ready.png";
  ASSERT_TRUE(write_png(plain.string(), image).ok());
  EXPECT_EQ(read_file(plain), rows);  // the same bytes as the simplified writer
  image.png = rows;
  image.pixels.clear();  // not read again
  ASSERT_TRUE(write_png(ready.string(), image).ok());
  EXPECT_EQ(read_file(ready), rows);
  const Status missing = write_png("/nonexistent-folder/x.png", image);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(message_outline(missing.message()), "system_missing");
  // A row that never comes: nothing, not half a file.
  EXPECT_TRUE(encode_png_rows(2, 3, [](int y) -> const std::uint8_t* {
                // Rows 0 and 1 are given and the last of the three is null, so the failure comes
                // after encoding has begun.
                return y < 2 ? kGrey.data() : nullptr;
              }).empty());
}

TEST(Png, FailuresAreReported) {
  RgbaImage image;
  image.width = 1;
  image.height = 1;
  image.pixels = {1, 2, 3, 4};
  const Status missing = write_png("/nonexistent-folder/x.png", image);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(message_outline(missing.message()), "system_missing");
  // Three bytes are left where a 1 × 1 image needs four, and the size mismatch must be refused.
  image.pixels.pop_back();
  EXPECT_FALSE(write_png("/tmp/never.png", image).ok());
  // Shorter than the eight-byte PNG signature.
  EXPECT_FALSE(decode_png_rgba(std::vector<std::uint8_t>{1, 2, 3}).ok());
}

TEST(Png, RefusesImagesThatAreNotRgba) {
  // A 1 × 1 grey PNG made with libpng's own writer.
  png_image png;
  // libpng's simplified interface expects the structure zeroed and its version set before the
  // first call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png.height = 1;
  png.format = PNG_FORMAT_GRAY;
  const std::uint8_t pixel = 128;
  png_alloc_size_t size = 0;
  // With no buffer this call only works out the size; the second call writes into a buffer of that
  // size.
  ASSERT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, &pixel, 0, nullptr));
  std::vector<std::uint8_t> bytes(size);
  ASSERT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, &pixel, 0, nullptr));
  const Result<RgbaImage> r = decode_png_rgba(bytes);
  ASSERT_FALSE(r.ok());
  // The file is a valid PNG, so the message must name the pixel format and not a decoding failure.
  EXPECT_EQ(message_outline(r.message()), "png_not_rgba");
}

TEST(WindowIcon, Is512By512Rgba) {
  const Result<RgbaImage> icon = decode_png_rgba(asset_bytes(Asset::WindowIcon));
  ASSERT_TRUE(icon.ok()) << icon.message();
  EXPECT_EQ(icon->width, 512);
  EXPECT_EQ(icon->height, 512);
  EXPECT_EQ(icon->pixels[3], 0);  // transparent corner
  // Alpha of the pixel at row 256, column 40: four bytes a pixel, alpha last, so byte 524,451.
  EXPECT_EQ(icon->pixels[(256 * 512 + 40) * 4 + 3], 255);
}

}  // namespace
}  // namespace png_test
}  // namespace tv
