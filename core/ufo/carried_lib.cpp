#include "core/ufo/carried_lib.h"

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
    if (e.key.starts_with("public.") || e.key.starts_with("com.github.googlei18n.ufo2ft.")) {
      kept.entries.push_back(e);
    }
  }
  return document_of(std::move(kept));
}

void merge_carried_lib(PlistDict& lib, std::string_view carried) {
  if (carried.empty()) return;
  Result<PlistValue> parsed = ufo::parse_plist(carried);
  if (!parsed.ok() || !parsed->dict()) return;  // written by carried_*_lib: always a dict
  for (const ufo::PlistEntry& e : parsed->dict()->entries) {
    if (!lib.find(e.key)) lib.set(e.key, e.value);
  }
}

}  // namespace tv
