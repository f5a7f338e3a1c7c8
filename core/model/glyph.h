#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/layer.h"

namespace tv {

struct LiquidNode {
  double x = 0.0;
  double y = 0.0;
  double r = 0.0;

  bool operator==(const LiquidNode&) const = default;
};

struct LiquidStroke {
  std::vector<LiquidNode> nodes;

  bool operator==(const LiquidStroke&) const = default;
};

// How the compiled font classes a glyph for positioning (GDEF): what a UFO's
// "public.openTypeCategories" says of it, or a Glyphs source's categories.
enum class OpenTypeCategory : std::uint8_t { Unassigned, Base, Ligature, Mark, Component };

// Layers are keyed by master id, or by a location layer name "{wght=500}".
struct Glyph {
  std::string name;
  std::vector<std::uint32_t> unicodes;
  std::map<std::string, Layer> layers;
  bool export_ = false;  // "export" in files; a keyword in C++
  std::optional<std::uint8_t> mark;
  std::string note;
  std::vector<std::array<std::uint8_t, 2>> modules;
  std::vector<LiquidStroke> liquid;
  // None leaves the class to the compiler, which takes a glyph with a
  // "_top"-style anchor for a mark.
  std::optional<OpenTypeCategory> opentype_category;

  bool operator==(const Glyph&) const = default;
};

}  // namespace tv
