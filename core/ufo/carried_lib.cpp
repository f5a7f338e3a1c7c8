/*
 * Cuts a font or glyph lib down to the entries to be carried and writes them as property-list
 * text, which is parsed again later to rename glyphs in it or to add its entries to another lib.
 * An empty string stands for nothing carried, and both later steps return at once on it. They also
 * leave their target alone when the text does not parse to a dictionary.
 */
#include "core/ufo/carried_lib.h"

#include <algorithm>
#include <array>

#include "core/ufo/ufo_writer.h"

namespace tv {

using ufo::PlistDict;
using ufo::PlistValue;

namespace {

std::string document_of(PlistDict kept) {
  if (kept.empty()) return {};
  return plist_document(PlistValue{std::move(kept)});
}

}  // namespace

std::string carried_font_lib(const PlistDict& lib) {
  static constexpr std::array<std::string_view, 3> from_model = {
      "public.glyphOrder", "public.skipExportGlyphs", "public.openTypeCategories"};
  PlistDict kept;
  for (const ufo::PlistEntry& e : lib.entries) {
    bool own = false;
    for (std::string_view k : from_model) own = own || e.key == k;
    if (!own) kept.entries.push_back(e);
  }
  return document_of(std::move(kept));
}

std::string carried_glyph_lib(const PlistDict& lib) {
  PlistDict kept;
  for (const ufo::PlistEntry& e : lib.entries) {
    // The trailing dot is part of each prefix, so "public.verticalOrigin" is kept while a key such
    // as "publicity" is dropped.
    if (e.key.starts_with("public.") || e.key.starts_with("com.github.googlei18n.ufo2ft.")) {
      kept.entries.push_back(e);
    }
  }
  return document_of(std::move(kept));
}

namespace {

using Names = std::map<std::string, std::string>;

// Looks the text up once and does not follow chains: with a → b and b → c, "a" becomes "b", not
// "c". True means the value was replaced; a value that is not a string is left alone.
bool rename_text(PlistValue& value, const Names& names) {
  const std::string* text = value.string();
  if (!text) return false;
  auto it = names.find(*text);
  if (it == names.end()) return false;
  value = PlistValue{it->second};
  return true;
}

bool rename_list(PlistValue& value, const Names& names) {
  auto* list = std::get_if<ufo::PlistArray>(&value.v);
  if (!list) return false;
  bool changed = false;
  // The call stands before the "or" so that it runs for every item; the other way round, renaming
  // would stop after the first hit.
  for (PlistValue& v : *list) changed = rename_text(v, names) || changed;
  return changed;
}

// Keys are names: a dictionary keeps its entries sorted by key.
bool rename_keys(PlistValue& value, const Names& names) {
  auto* dict = std::get_if<PlistDict>(&value.v);
  if (!dict) return false;
  bool changed = false;
  // A second dictionary keeps old and new keys apart, so swapping a and b cannot make one entry
  // overwrite the other halfway.
  PlistDict renamed;
  for (ufo::PlistEntry& e : dict->entries) {
    std::string key = e.key;
    if (auto it = names.find(key); it != names.end()) {
      key = it->second;
      changed = true;
    }
    // This moves the value out of the old dictionary, which is why the result is assigned back
    // even when no key changed.
    renamed.set(std::move(key), std::move(e.value));
  }
  *dict = std::move(renamed);
  return changed;
}

}  // namespace

void rename_in_carried_lib(std::string& carried, const Names& names) {
  if (carried.empty() || names.empty()) return;
  Result<PlistValue> parsed = ufo::parse_plist(carried);
  if (!parsed.ok()) return;
  auto* lib = std::get_if<PlistDict>(&parsed->v);
  if (!lib) return;
  bool changed = false;
  for (ufo::PlistEntry& e : lib->entries) {
    const std::string& key = e.key;
    if (key == "public.postscriptNames" || key == "public.openTypeCategories") {
      changed = rename_keys(e.value, names) || changed;
    } else if (key == "public.unicodeVariationSequences") {
      // selector → (character → glyph)
      if (auto* selectors = std::get_if<PlistDict>(&e.value.v)) {
        for (ufo::PlistEntry& s : selectors->entries) {
          if (auto* glyphs = std::get_if<PlistDict>(&s.value.v)) {
            for (ufo::PlistEntry& g : glyphs->entries) changed = rename_text(g.value, names) || changed;
          }
        }
      }
    } else if (key == "com.github.googlei18n.ufo2ft.filters") {
      if (auto* filters = std::get_if<ufo::PlistArray>(&e.value.v)) {
        for (PlistValue& f : *filters) {
          if (auto* filter = std::get_if<PlistDict>(&f.v)) {
            for (ufo::PlistEntry& option : filter->entries) {
              if (option.key == "include" || option.key == "exclude") {
                changed = rename_list(option.value, names) || changed;
              }
            }
          }
        }
      }
    } else if (key == "public.glyphOrder" || key == "public.skipExportGlyphs" ||
               key == "com.schriftgestaltung.Keep Glyphs" ||
               key == "com.schriftgestaltung.customParameter.GSFont.Keep Glyphs") {
      changed = rename_list(e.value, names) || changed;
    }
  }
  if (changed) carried = plist_document(*parsed);
}

void merge_carried_lib(PlistDict& lib, std::string_view carried) {
  if (carried.empty()) return;
  Result<PlistValue> parsed = ufo::parse_plist(carried);
  if (!parsed.ok() || !parsed->dict()) return;  // written by carried_*_lib: always a dict
  for (const ufo::PlistEntry& e : parsed->dict()->entries) {
    // Only top-level keys are compared: where both sides hold a dictionary under one key, the one
    // in lib stays whole and nothing is merged inside it.
    if (!lib.find(e.key)) lib.set(e.key, e.value);
  }
}

}  // namespace tv
