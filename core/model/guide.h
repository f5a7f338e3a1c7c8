#pragma once

namespace tv {

// A guide line through (x, y) at `angle` degrees; masters and layers hold them.
struct Guide {
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;
  bool locked = false;

  bool operator==(const Guide&) const = default;
};

}  // namespace tv
