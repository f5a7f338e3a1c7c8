#pragma once
// The whole font as read from any source. Every reader fills this same value.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/axis.h"
#include "core/model/glyph.h"
#include "core/model/info.h"
#include "core/model/master.h"
#include "core/model/modules.h"
#include "core/model/poster.h"
#include "core/model/rules.h"
#include "core/model/scan.h"

namespace tv {

struct CrossSource;

// Hashes names without copying them into a std::string first.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Glyph name to its position in `glyphs`; never stored, never trusted blindly.
using GlyphIndex = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

struct Font {
  std::string format = "tarvenel/1";
  Info info;
  std::vector<Axis> axes;
  std::vector<Master> masters{Master{}};
  std::vector<Instance> instances;
  std::vector<Glyph> glyphs;
  std::map<std::string, std::vector<std::string>> groups;
  std::string features;
  // Where the feature text's relative include() statements are looked for,
  // as the designer's build looks for them: the folder holding the UFO the
  // text was read from. Empty for texts that came from nowhere on disk.
  std::filesystem::path feature_include_folder;
  std::vector<Rule> rules;
  std::vector<Fix> fixes;
  std::vector<ScanGlyph> scans;
  bool auto_features = false;
  // Shared between copies: copying a font copies the pointer only.
  std::shared_ptr<const CrossSource> cross;
  std::optional<ModuleGrid> modules;
  std::optional<LiquidStyle> liquid;
  std::optional<SpacingParams> spacing;
  std::map<std::string, LiquidStyle> liquid_masters;
  std::vector<Poster> posters;

  GlyphIndex glyph_index;
};

// Two complete fonts; read with the font reader alone, so an empty `masters`
// stays empty and their glyph index stays empty.
struct CrossSource {
  Font a;
  Font b;
};

// One default master "m01", the default `Info`, everything else empty.
Font default_font();

// Position of the glyph named `name`. Trusts the index only when the entry
// still points at a glyph of that name; otherwise scans from the first glyph.
std::optional<std::size_t> glyph_index_by_name(const Font& font, std::string_view name);

// Replaces the index with one built afresh from `glyphs`.
void rebuild_glyph_index(Font& font);

// Adds every glyph name with positions from `first`; a repeated name keeps
// its last position.
void index_glyph_names(GlyphIndex& index, std::span<const Glyph> glyphs, std::size_t first);

}  // namespace tv
