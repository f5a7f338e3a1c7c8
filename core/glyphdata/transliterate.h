#pragma once

#include <string>
#include <string_view>

namespace tv {

// Reduces UTF-8 text to ASCII letters and digits: Latin letters with accents
// lose them (Œ gives Oe, ß gives ss), everything else is dropped.
std::string ascii_transliterate(std::string_view text);

}  // namespace tv
