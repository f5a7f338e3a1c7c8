/*
 * Turns a width and height that may be unusable into a first window size within fixed limits,
 * preferring the command line's pair as a whole.
 */
#include "control/main/window_size.h"

#include <algorithm>
#include <cmath>

namespace tv {

namespace {

float clamp_side(float value, float fallback, float min) {
  // Tested before the clamp: comparisons with NaN are false, so std::clamp would hand it back
  // unchanged.
  if (std::isnan(value)) value = fallback;
  return std::clamp(value, min, kMaxWindowSide);
}

}  // namespace

std::pair<float, float> clamp_window_size(float width, float height) {
  return {clamp_side(width, 1380.0f, kMinWindowWidth),
          clamp_side(height, 880.0f, kMinWindowHeight)};
}

std::pair<float, float> initial_window_size(
    const std::optional<std::pair<float, float>>& from_command_line, float settings_w,
    float settings_h) {
  if (from_command_line)
    return clamp_window_size(from_command_line->first, from_command_line->second);
  return clamp_window_size(settings_w, settings_h);
}

}  // namespace tv
