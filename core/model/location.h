#pragma once
// A point of the design space: axis tag to user coordinate. An axis that the
// map does not name stands at its default. std::map orders keys by their
// bytes, which is the order every stored location is written in.

#include <map>
#include <string>

namespace tv {

using Location = std::map<std::string, double>;

}  // namespace tv
