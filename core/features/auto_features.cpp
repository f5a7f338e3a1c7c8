/*
 * Writes feature code from a font's glyph data. generate_auto_features fills one AutoWork with the
 * usable glyph names and the dotted names split from them, then hands it to each feature group in
 * a fixed order. The final text is built from the blocks, prelude and language systems held in
 * that shared object, after add_scripts has added the scripts the font covers. AutoWork refers to
 * the font and the name map without copying them, so both must outlive it.
 */
#include "core/features/auto_features.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "core/features/composition.h"
#include "core/features/contextual.h"
#include "core/features/feature_names.h"
#include "core/features/feature_text.h"
#include "core/features/figures.h"
#include "core/features/ligatures.h"
#include "core/features/stat_table.h"
#include "core/features/suffix_features.h"

namespace tv {

namespace features {

namespace {

// Both ends are included. A tag may have several rows, and the same range may appear under two
// tags.
struct ScriptRange {
  std::uint32_t first;
  std::uint32_t last;
  std::string_view tag;
};

// Latin is absent: "latn dflt" is always declared. Devanagari, Bengali and
// Tamil get both their old and their new shaping tags.
constexpr ScriptRange script_ranges[] = {
    {0x0370, 0x03FF, "grek"}, {0x1F00, 0x1FFF, "grek"}, {0x0400, 0x052F, "cyrl"},
    {0x0590, 0x05FF, "hebr"}, {0xFB1D, 0xFB4F, "hebr"}, {0x0600, 0x06FF, "arab"},
    {0x0750, 0x077F, "arab"}, {0xFB50, 0xFDFF, "arab"}, {0xFE70, 0xFEFF, "arab"},
    {0x3040, 0x30FF, "kana"}, {0x3400, 0x4DBF, "hani"}, {0x4E00, 0x9FFF, "hani"},
    {0x1100, 0x11FF, "hang"}, {0xAC00, 0xD7AF, "hang"}, {0x0530, 0x058F, "armn"},
    {0xFB13, 0xFB17, "armn"}, {0x10A0, 0x10FF, "geor"}, {0x1C90, 0x1CBF, "geor"},
    {0x2D00, 0x2D2F, "geor"}, {0x0E00, 0x0E7F, "thai"}, {0x0E80, 0x0EFF, "lao"},
    {0x0900, 0x097F, "dev2"}, {0x0900, 0x097F, "deva"}, {0xA8E0, 0xA8FF, "dev2"},
    {0x0980, 0x09FF, "bng2"}, {0x0980, 0x09FF, "beng"}, {0x0B80, 0x0BFF, "tml2"},
    {0x0B80, 0x0BFF, "taml"}, {0x13A0, 0x13FF, "cher"}, {0xAB70, 0xABBF, "cher"},
    {0x2D30, 0x2D7F, "tfng"}, {0x1200, 0x139F, "ethi"}, {0x2D80, 0x2DDF, "ethi"},
    {0xAB00, 0xAB2F, "ethi"},
};

void add_scripts(AutoWork& work) {
  for (const ScriptRange& range : script_ranges) {
    std::string system = std::string(range.tag) + " dflt";
    // Saves a search when a group or an earlier row has already added the system: a font with
    // U+03B1 gets "grek dflt" from the first row, and the 0x1F00 row is skipped.
    if (work.language_systems.count(system)) continue;
    bool found = false;
    for (const Glyph& g : work.font.glyphs) {
      // A glyph left out of the export cannot make the font claim a script.
      if (!g.export_) continue;
      for (std::uint32_t cp : g.unicodes) {
        if (cp >= range.first && cp <= range.last) {
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (found) work.language_systems.insert(std::move(system));
  }
}

}  // namespace

void AutoWork::add_block(std::string tag, std::vector<std::string> lines) {
  if (lines.empty()) return;
  blocks.push_back(FeatureBlock{std::move(tag), std::move(lines)});
}

std::string AutoWork::source_name(std::string_view name) const {
  // This map has no transparent comparison, so the lookup needs a real string; compiled_names has
  // one and takes the view directly. A name absent from the map was not renamed and comes back as
  // it is.
  auto it = source_names.find(std::string(name));
  return it == source_names.end() ? std::string(name) : it->second;
}

std::string AutoWork::compiled_name(std::string_view source) const {
  auto it = compiled_names.find(source);
  return it == compiled_names.end() ? std::string(source) : it->second;
}

std::vector<std::string> exported_glyph_names(const std::vector<Glyph>& glyphs) {
  // The set must be complete before the second pass, because a glyph late in the list can bar an
  // earlier one: an exported "a" followed by an unexported "a" gives no "a" at all.
  std::set<std::string_view> skipped;
  for (const Glyph& g : glyphs) {
    if (!g.export_) skipped.insert(g.name);
  }
  std::vector<std::string> out;
  for (const Glyph& g : glyphs) {
    if (g.export_ && !skipped.count(g.name)) out.push_back(g.name);
  }
  return out;
}

std::vector<NamePair> suffix_pairs(const AutoWork& work, std::string_view suffix) {
  std::vector<NamePair> out;
  for (const DottedName& d : work.dotted) {
    // The base is looked up among the usable names, so a.sc without an exported a makes no pair
    // and no rule names a missing glyph.
    if (d.suffix == suffix && work.exists(d.base)) out.emplace_back(d.base, d.name);
  }
  return out;
}

std::vector<std::string> substitution_lines(const std::vector<NamePair>& pairs) {
  std::vector<std::string> out;
  out.reserve(pairs.size());
  for (const auto& [from, to] : pairs) out.push_back("    sub " + from + " by " + to + ";");
  return out;
}

void sort_pairs(std::vector<NamePair>& pairs) { std::sort(pairs.begin(), pairs.end()); }

}  // namespace features

std::string generate_auto_features(const Font& font, std::string_view existing,
                                   const std::map<std::string, std::string>& source_names) {
  using namespace features;
  // The initialisers follow the field order of AutoWork, so a field added or moved there must be
  // matched here.
  AutoWork work{font, existing, {}, {}, {}, {}, {}, source_names, {}};
  // emplace keeps the first entry. If compiled names a1 and a2 both come from source x, x maps
  // back to a1, the lower in byte order.
  for (const auto& [compiled, source] : source_names) work.compiled_names.emplace(source, compiled);
  // Names the feature syntax refuses are never written: for the generator
  // such a glyph does not exist.
  for (std::string& name : exported_glyph_names(font.glyphs)) {
    if (is_feature_glyph_name(name)) work.names.insert(std::move(name));
  }
  for (const std::string& name : work.names) {
    // Splits a.sc into a and sc. Names such as .notdef, "a." and a.sc.alt are passed over: an
    // empty base, an empty suffix and a second full stop.
    std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) continue;
    if (name.find('.', dot + 1) != std::string::npos) continue;
    work.dotted.push_back(DottedName{name, name.substr(0, dot), name.substr(dot + 1)});
  }

  // Blocks are written in the order they were added, so moving one of these calls can reorder the
  // generated features.
  add_localized_forms(work);
  add_ligatures(work);
  add_small_capitals(work);
  // Collected here, ahead of the first suffix table, but used only by add_figure_styles further
  // down.
  FigureStyles styles = collect_figure_styles(work);
  add_first_suffix_table(work);
  add_fractions(work);
  add_figure_styles(work, styles);
  add_ordinals(work);
  add_repeated_letters(work);
  add_second_suffix_table(work);
  add_stylistic_sets(work);
  add_positional_forms(work);
  add_composition(work);
  add_stat_table(work);

  // Tested before add_scripts, so a font that merely covers Greek gives an empty text and not lone
  // languagesystem lines.
  if (work.blocks.empty() && work.prelude.empty()) return {};
  add_scripts(work);

  std::vector<std::string> lines;
  // The feature syntax wants DFLT dflt ahead of the other language systems. The set would put it
  // in byte order among the rest, so these two are placed by hand and filtered out of the loop
  // below.
  std::vector<std::string> systems = {"DFLT dflt", "latn dflt"};
  for (const std::string& s : work.language_systems) {
    if (s != "DFLT dflt" && s != "latn dflt") systems.push_back(s);
  }
  for (const std::string& system : systems) {
    // A system that the existing code declares is not declared a second time.
    if (!declares_language_system(existing, system)) lines.push_back("languagesystem " + system + ";");
  }
  // The prelude and the blocks come after the languagesystem lines, which must precede the
  // features they apply to.
  lines.insert(lines.end(), work.prelude.begin(), work.prelude.end());
  for (const FeatureBlock& block : work.blocks) {
    lines.push_back("");
    lines.push_back("feature " + block.tag + " {");
    lines.insert(lines.end(), block.lines.begin(), block.lines.end());
    lines.push_back("} " + block.tag + ";");
  }
  return join_lines(lines);
}

}  // namespace tv
