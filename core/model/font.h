#pragma once
// The whole font as read from any source. Every reader fills this same value.

#include <cstddef>
#include <cstdint>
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

// Where the lines of a font's feature text come from, for the compiler's
// messages: a piece runs from its first line to the next piece's.
struct FeaturePiece {
  enum class Kind : std::uint8_t { File, Feature, Class, Prefix };
  Kind kind = Kind::File;
  std::size_t first_line = 1;  // in the feature text, from 1
  // The line of the feature text that is the piece's own first line (a
  // Glyphs feature's code starts below the "feature" line it is wrapped in).
  std::size_t code_line = 1;
  std::filesystem::path file;  // the file the user opened: a UFO's features.fea, a Glyphs file
  std::string name;            // the Glyphs feature tag, class or prefix name

  bool operator==(const FeaturePiece&) const = default;
};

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
  // Empty for a text read from no file.
  std::vector<FeaturePiece> feature_pieces;
  std::vector<Rule> rules;
  // The rules are applied in one pass after the others (a designspace's
  // processing="last"): the compiler then puts them in another feature.
  bool rules_processing_last = false;
  // What a designspace document's own lib says to the compiler (feature
  // writers, filters, feature variations...), a property-list document;
  // empty for none.
  std::string designspace_lib;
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
