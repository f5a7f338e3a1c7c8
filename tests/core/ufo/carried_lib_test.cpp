#include "core/ufo/carried_lib.h"

#include <gtest/gtest.h>

#include "core/ufo/ufo_writer.h"

namespace tv {
namespace carried_lib_test {
namespace {

using ufo::PlistArray;
using ufo::PlistDict;
using ufo::PlistValue;

PlistValue text(std::string s) { return PlistValue{std::move(s)}; }

PlistValue list(std::initializer_list<const char*> names) {
  PlistArray a;
  for (const char* n : names) a.push_back(text(n));
  return PlistValue{std::move(a)};
}

PlistValue dict(std::initializer_list<std::pair<const char*, PlistValue>> entries) {
  PlistDict d;
  for (const auto& [k, v] : entries) d.set(k, v);
  return PlistValue{std::move(d)};
}

// A lib naming é and ж.alt (or whatever names are given) in every place the
// compiler reads a glyph name, and once where it reads none.
PlistValue lib_with(const char* old_e, const char* old_zhe) {
  return dict({
      {"public.postscriptNames", dict({{old_e, text("eacute")}, {"a", text("a")}})},
      {"public.openTypeCategories", dict({{old_zhe, text("base")}})},
      {"public.unicodeVariationSequences", dict({{"FE00", dict({{"0436", text(old_zhe)}})}})},
      {"com.github.googlei18n.ufo2ft.filters",
       PlistValue{PlistArray{dict({{"name", text("propagateAnchors")}, {"include", list({old_e, "a"})}}),
                             dict({{"name", text("decomposeComponents")}, {"exclude", list({old_zhe})}})}}},
      {"public.skipExportGlyphs", list({old_zhe})},
      {"com.schriftgestaltung.Keep Glyphs", list({old_e})},
      {"com.schriftgestaltung.customParameter.GSFont.Keep Glyphs", list({old_zhe})},
      {"com.example.other", text("é")},
  });
}

// Every place of a lib where the compiler reads a glyph name follows the
// build's renaming; other values that happen to equal a name stay.
TEST(RenameInCarriedLib, RenamesEveryGlyphNameTheCompilerReads) {
  const std::map<std::string, std::string> names = {{"é", "uni00E9"}, {"ж.alt", "uni0436.alt"}};
  std::string carried = plist_document(lib_with("é", "ж.alt"));
  rename_in_carried_lib(carried, names);
  PlistValue expected = lib_with("uni00E9", "uni0436.alt");
  // A key the compiler does not read keeps its text.
  std::get<PlistDict>(expected.v).set("com.example.other", text("é"));
  EXPECT_EQ(carried, plist_document(expected));

  const std::string untouched = plist_document(lib_with("e", "zhe"));
  std::string same = untouched;
  rename_in_carried_lib(same, names);
  EXPECT_EQ(same, untouched);
}

// Each place alone: a lib whose only old name is in one place is rewritten
// all the same, so that no place relies on another's change.
TEST(RenameInCarriedLib, RenamesEachPlaceWhenItIsTheOnlyOneNamingTheGlyph) {
  const std::map<std::string, std::string> names = {{"é", "uni00E9"}, {"ж.alt", "uni0436.alt"}};
  const PlistDict old_lib = std::get<PlistDict>(lib_with("é", "ж.alt").v);
  const PlistDict new_lib = std::get<PlistDict>(lib_with("uni00E9", "uni0436.alt").v);
  ASSERT_EQ(old_lib.entries.size(), new_lib.entries.size());
  for (std::size_t i = 0; i < old_lib.entries.size(); ++i) {
    const ufo::PlistEntry& e = old_lib.entries[i];
    SCOPED_TRACE(e.key);
    if (e.key == "com.example.other") continue;
    std::string carried = plist_document(dict({{e.key.c_str(), e.value}}));
    rename_in_carried_lib(carried, names);
    EXPECT_EQ(carried, plist_document(dict({{e.key.c_str(), new_lib.entries[i].value}})));
  }
}

}  // namespace
}  // namespace carried_lib_test
}  // namespace tv
