#pragma once
// Whether every exported glyph has the same structure at every master, so
// that one variable font can hold them all.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/font.h"

namespace tv {

struct Incompatibility {
  std::string name;
  std::string reason;  // "Bold : " and a coded message (interp_contour_count…)

  bool operator==(const Incompatibility&) const = default;
};

// The exported glyphs that cannot be interpolated, in font order; empty
// with fewer than two masters.
std::vector<Incompatibility> find_incompatible_glyphs(const Font& font);

// The first difference of the glyph against its first master's layer.
std::optional<std::string> check_glyph_compatibility(const Font& font, const Glyph& glyph);

// The first structural difference of `b` against the base layer `a`.
std::optional<std::string> compare_layers(const Layer& a, const Layer& b);

// Anchor names in byte order, borrowed from the anchors.
std::vector<std::string_view> sorted_anchor_names(const std::vector<Anchor>& anchors);

}  // namespace tv
