#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tv {

// A glyph substitution that holds over [min, max] of one axis (by tag).
struct Rule {
  std::string name;
  std::string axis;
  double min = 0.0;
  double max = 0.0;
  std::vector<std::pair<std::string, std::string>> subs;  // (from, to)

  bool operator==(const Rule&) const = default;
};

enum class FixKind : std::uint8_t { Ligature, Alternate };

// A glyph pair to fix in the generated collisions block.
struct Fix {
  std::string first;
  std::string second;
  FixKind kind = FixKind::Ligature;

  bool operator==(const Fix&) const = default;
};

struct SpacingParams {
  double space = 60.0;
  double depth = 15.0;

  bool operator==(const SpacingParams&) const = default;
};

}  // namespace tv
