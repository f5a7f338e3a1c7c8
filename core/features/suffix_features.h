#pragma once
// One-to-one substitutions read off a suffix: small capitals, the two
// suffix tables (sups ... dnom, case ... hist) and the stylistic sets.

#include "core/features/auto_features.h"

namespace tv::features {

void add_small_capitals(AutoWork& work);
// sups, subs, sinf, numr, dnom.
void add_first_suffix_table(AutoWork& work);
// case, salt (with alt and alt1), swsh, titl, hist.
void add_second_suffix_table(AutoWork& work);
// ss01 to ss20.
void add_stylistic_sets(AutoWork& work);

}  // namespace tv::features
