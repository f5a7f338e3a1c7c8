#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tv {

// One condition of a designspace rule: an axis (by tag) between two
// design coordinates, a bound the document leaves out open.
struct RuleCondition {
  std::string axis;
  std::optional<double> min;
  std::optional<double> max;

  bool operator==(const RuleCondition&) const = default;
};

// A glyph substitution that holds over [min, max] of one axis (by tag), in
// user coordinates; or, when `conditionsets` is not empty, wherever all the
// conditions of one of its sets hold (the form of a designspace document,
// which `axis`, `min` and `max` then play no part in).
struct Rule {
  std::string name;
  std::string axis;
  double min = 0.0;
  double max = 0.0;
  std::vector<std::pair<std::string, std::string>> subs;  // (from, to)
  std::vector<std::vector<RuleCondition>> conditionsets = {};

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
