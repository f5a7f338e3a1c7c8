#pragma once
// The figures zero to nine: figure styles from osf, tf and tosf, fractions
// from numr and dnom, ordinals from ordfeminine and ordmasculine.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/features/auto_features.h"

namespace tv::features {

// The rules of lnum, onum, pnum and tnum, collected before the fractions and
// added after them.
struct FigureStyles {
  std::vector<NamePair> lnum, onum, pnum, tnum;
};

std::optional<std::string> numr_variant(const AutoWork& work, std::string_view figure);
std::optional<std::string> dnom_variant(const AutoWork& work, std::string_view figure);

FigureStyles collect_figure_styles(const AutoWork& work);
void add_fractions(AutoWork& work);
void add_figure_styles(AutoWork& work, const FigureStyles& styles);
void add_ordinals(AutoWork& work);

}  // namespace tv::features
