#pragma once
// Small text helpers shared by the generated feature blocks.

#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The items with one `separator` between neighbours, none at the end.
std::string join_texts(const std::vector<std::string>& items, std::string_view separator);

// Lines joined by line feeds, without a final one.
inline std::string join_lines(const std::vector<std::string>& lines) {
  return join_texts(lines, "\n");
}

}  // namespace tv
