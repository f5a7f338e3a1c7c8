#pragma once
// Reading native `.tarvenel` (and `.mondrevel`) documents into a `Font`.

#include <filesystem>
#include <string_view>

#include "core/base/result.h"
#include "core/model/font.h"

namespace tv {

// Reads the whole file as UTF-8 text and parses it. A file that cannot be
// read, or that is not valid UTF-8, gives the system's description of that
// failure, and no JSON is read.
Result<Font> load_font_file(const std::filesystem::path& path);

// One `Font` value, then only whitespace. A fault gives the reader's
// description followed by " at line N column M"; no partial font. After the
// read, an empty `masters` gets one default master and the glyph index is
// built.
Result<Font> parse_font_text(std::string_view text);

}  // namespace tv
