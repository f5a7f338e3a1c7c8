#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/model/guide.h"
#include "core/model/location.h"

namespace tv {

// First member of a pair to (second member to value); members are glyph
// names or group names of the font's `groups`.
using Kerning = std::map<std::string, std::map<std::string, double>>;

struct Master {
  std::string id = "m01";
  std::string name = "Regular";
  Location location;
  double ascender = 800.0;
  double descender = -200.0;
  double x_height = 500.0;
  double cap_height = 700.0;
  double italic_angle = 0.0;
  double line_gap = 0.0;
  Kerning kerning;
  std::vector<Guide> guides;
  // What the source UFO's lib says to the compiler beyond the model, as a
  // property-list document (core/ufo/carried_lib.h); empty for none.
  std::string lib;
  // Number values by name, as a Glyphs source gives each master its own:
  // the feature text's "$name" and "${name * 2}" stand for them, in this
  // master's font (core/features/number_values.h).
  std::map<std::string, double> numbers;

  bool operator==(const Master&) const = default;
};

// id "m01", name "Regular", ascender 800, descender -200, x-height 500,
// cap height 700, everything else zero or empty.
inline Master default_master() { return Master{}; }

struct Instance {
  std::string name;
  Location location;

  bool operator==(const Instance&) const = default;
};

}  // namespace tv
