#pragma once
// One frame of the toolkit drawn on the CPU the way the window's OpenGL
// renderer draws it: four samples a pixel resolved by their mean, vertices
// snapped to 1/256 pixel, colour and atlas coordinates taken at the pixel
// centre, the atlas filtered bilinearly, clip rectangles cut to whole pixels
// as the renderer's scissor, alpha blending into 8-bit samples. A screenshot
// run draws its one picture with it and so never loads the OpenGL driver
// (with Mesa's software renderer, its shader compiler alone maps more than
// the rest of the program).

#include <cstdint>

#include "control/ui/palette.h"
#include "control/ui/png.h"

struct ImDrawData;

namespace tv {

// The toolkit's font atlas as one alpha channel; texels read as white with
// that alpha, as the renderer's texture does.
struct AlphaTexture {
  int width = 0;
  int height = 0;
  const std::uint8_t* pixels = nullptr;  // width × height, rows from the top
};

// The frame over a cleared surface of `width` × `height` pixels; opaque.
// With `encode`, its PNG file is made too, row by row as the bands are
// drawn (see RgbaImage::png).
RgbaImage rasterize_frame(const ImDrawData& data, const AlphaTexture& atlas, int width,
                          int height, Rgba clear, bool encode = false);

}  // namespace tv
