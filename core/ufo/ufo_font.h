#pragma once
// A UFO folder as read from disk (format versions 1 to 3), before anything
// of it becomes model data.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/model/master.h"
#include "core/ufo/glif.h"
#include "core/ufo/plist.h"

namespace tv {

struct UfoLayer {
  std::string name;       // "public.default" for the default layer of UFO 1 and 2
  std::string directory;  // folder inside the UFO, "glyphs" for the default layer
  std::vector<UfoGlyph> glyphs;  // sorted by the bytes of their names

  const UfoGlyph* find(std::string_view glyph_name) const;
};

struct UfoFont {
  int format_version = 3;
  // fontinfo.plist; the keys the model reads are known to have the right kind.
  ufo::PlistDict info;
  ufo::PlistDict lib;
  // The default layer first, then the others in layercontents.plist order.
  std::vector<UfoLayer> layers;
  std::map<std::string, std::vector<std::string>> groups;
  Kerning kerning;
  std::string features;

  const UfoLayer* layer(std::string_view layer_name) const;  // the first of that name
};

// Reads every file of the folder that the model uses, all or nothing. A
// failure names the file at fault, with the line and column when the XML
// says where.
Result<UfoFont> read_ufo(const std::filesystem::path& folder);

// What a caller does with the glyphs of the default layer as they are read,
// so that each is used while it is fresh: `begin` learns how many there
// are, then `take` gets each one (its name set, as in the layer) on the
// thread that read it, several at once; it may empty everything but the
// name. Neither is called for a folder that fails before its glyphs.
struct UfoGlyphSink {
  std::function<void(std::size_t count)> begin;
  std::function<void(std::size_t index, UfoGlyph& glyph)> take;
};
Result<UfoFont> read_ufo(const std::filesystem::path& folder, const UfoGlyphSink& sink);

}  // namespace tv
