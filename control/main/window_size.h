#pragma once
// The window's first inner size, from --size= or the settings. Either may
// hold anything a float can (NaN, infinities, negative or huge values), and
// the toolkit converts sizes to integers: keep them finite and in range.

#include <optional>
#include <utility>

namespace tv {

inline constexpr float kMinWindowWidth = 980.0f;
inline constexpr float kMinWindowHeight = 640.0f;
// Beyond any screen, well inside the int range.
inline constexpr float kMaxWindowSide = 16384.0f;

// A NaN side takes the default size (1380 × 880); every side is then kept
// between the minimum size and kMaxWindowSide (+inf gives the maximum).
std::pair<float, float> clamp_window_size(float width, float height);

// The --size= pair when given, else the settings' size; clamped.
std::pair<float, float> initial_window_size(
    const std::optional<std::pair<float, float>>& from_command_line, float settings_w,
    float settings_h);

}  // namespace tv
