#pragma once
// A designspace document (formats 4 and 5) as written: what the model takes
// from it, numbers in the single precision of the format.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/ufo/plist.h"

namespace tv {

struct DsAxis {
  std::string name;
  std::string tag;
  std::optional<float> minimum;  // absent on discrete axes
  float default_value = 0.0f;
  std::optional<float> maximum;
  std::vector<std::pair<float, float>> map;  // (input, output): user to design

  bool operator==(const DsAxis&) const = default;
};

struct DsDimension {
  std::string name;  // the axis name
  std::optional<float> uservalue;
  std::optional<float> xvalue;  // a design coordinate

  bool operator==(const DsDimension&) const = default;
};

struct DsSource {
  std::string filename;
  std::optional<std::string> stylename;
  std::optional<std::string> layer;  // a sparse source: one layer of a UFO
  std::vector<DsDimension> location;

  bool operator==(const DsSource&) const = default;
};

struct DsInstance {
  std::optional<std::string> stylename;
  std::optional<std::string> name;
  std::vector<DsDimension> location;

  bool operator==(const DsInstance&) const = default;
};

struct DsCondition {
  std::string name;
  std::optional<float> minimum;
  std::optional<float> maximum;

  bool operator==(const DsCondition&) const = default;
};

struct DsRule {
  std::optional<std::string> name;
  std::vector<std::vector<DsCondition>> conditionsets;
  std::vector<std::pair<std::string, std::string>> subs;  // (name, with)

  bool operator==(const DsRule&) const = default;
};

struct Designspace {
  std::vector<DsAxis> axes;
  std::vector<DsSource> sources;
  std::vector<DsInstance> instances;
  std::vector<DsRule> rules;
  bool rules_processing_last = false;  // <rules processing="last">
  ufo::PlistDict lib;  // the document's own <lib>

  bool operator==(const Designspace&) const = default;
};

// Reads the document's text; a fault names its line and column. Numbers
// must be finite.
Result<Designspace> parse_designspace(std::string_view text);

}  // namespace tv
