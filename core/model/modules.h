#pragma once
// Construction aids carried by native documents; nothing draws or builds
// from them, they are read and kept.

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace tv {

struct ModuleStyle {
  std::array<double, 4> shape{2, 2, 2, 2};
  std::array<double, 4> size{1, 1, 1, 1};

  bool operator==(const ModuleStyle&) const = default;
};

struct ModuleGrid {
  std::uint64_t cols = 5;
  std::uint64_t rows = 8;
  std::uint64_t below = 2;
  double cell = 0.0;
  double bridge = 1.0;
  bool diagonals = true;
  double fillet = 0.0;
  ModuleStyle style;
  std::map<std::string, ModuleStyle> per_master;

  bool operator==(const ModuleGrid&) const = default;
};

struct LiquidStyle {
  double mass = 1.0;
  double melt = 40.0;
  double tension = 0.0;
  double wobble = 0.0;
  double smooth = 0.5;
  bool mirror = false;
  double step = 6.0;
  double radius = 60.0;

  bool operator==(const LiquidStyle&) const = default;
};

}  // namespace tv
