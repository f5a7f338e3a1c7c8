#pragma once
// Ligatures read off underscore names: f_i in liga, f_i.dlig in dlig,
// f_i.hlig in hlig; pairs that the collisions block joins are left to it.

#include <set>
#include <string>
#include <vector>

#include "core/features/auto_features.h"

namespace tv::features {

// "first_second" of every ligature fix.
std::set<std::string> collision_ligature_names(const std::vector<Fix>& fixes);

void add_ligatures(AutoWork& work);

}  // namespace tv::features
