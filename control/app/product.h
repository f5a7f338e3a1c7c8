#pragma once
// The product's name, version and maker, as the command line and the Help
// menu show them.

#include <string_view>

namespace tv {

inline constexpr std::string_view kAppName = "Tarvenel Control";
inline constexpr std::string_view kAppVersion = "1.2.0";
inline constexpr std::string_view kAppMaker = "Atelier Tarvenel";

}  // namespace tv
