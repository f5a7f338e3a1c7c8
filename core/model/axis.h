#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tv {

// A design axis. `map` holds (input, output) pairs in document order; the
// reader compares nothing, so min, default and max may come in any order.
struct Axis {
  std::string tag;
  std::string name;
  double min = 0.0;
  double default_value = 0.0;  // "default" in files; a keyword in C++
  double max = 0.0;
  std::vector<std::pair<double, double>> map;

  bool operator==(const Axis&) const = default;
};

}  // namespace tv
