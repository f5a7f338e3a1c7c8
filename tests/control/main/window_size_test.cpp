/*
 * Pins how a requested window size becomes a usable one. The clamp brings a width and height into
 * bounds, and the initial size takes the command line's pair or else the settings', which come out
 * bounded in the same way.
 */
#include "control/main/window_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tv {
namespace window_size_test {
namespace {

TEST(WindowSize, IsFiniteAndAtLeastTheMinimum) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float w, h;
    float want_w, want_h;
  };
  const Case cases[] = {
      {1200, 800, 1200, 800},
      {800.5f, 600, 980, 640},       // below the minimum
      {-5, -1e30f, 980, 640},        // negative
      {nan, nan, 1380, 880},         // no number: the default size
      {inf, -inf, 16384, 640},       // infinities
      {3e38f, 1e20f, 16384, 16384},  // huge
      {0, 0, 980, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    auto [w, h] = clamp_window_size(c.w, c.h);
    // Equality also catches a NaN that slips through, since NaN equals nothing. Each side is
    // judged alone: infinity by minus infinity gives 16384 by 640.
    EXPECT_EQ(w, c.want_w);
    EXPECT_EQ(h, c.want_h);
    // The toolkit converts to int: this must be defined.
    EXPECT_GE(static_cast<int>(w), 980);
    EXPECT_GE(static_cast<int>(h), 640);
  }
}

TEST(WindowSize, CommandLineWinsOverSettings) {
  EXPECT_EQ(initial_window_size(std::make_pair(1200.0f, 800.0f), 1500, 900),
            std::make_pair(1200.0f, 800.0f));
  EXPECT_EQ(initial_window_size(std::nullopt, 1500, 900), std::make_pair(1500.0f, 900.0f));
  // The NaN width takes the default 1380, while the height of 100 is merely raised to 640.
  EXPECT_EQ(initial_window_size(std::nullopt, std::nanf(""), 100),
            std::make_pair(1380.0f, 640.0f));
}

}  // namespace
}  // namespace window_size_test
}  // namespace tv
