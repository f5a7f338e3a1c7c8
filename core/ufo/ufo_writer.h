#pragma once
// Writing UFO 3 folders: property lists, glif files, and the file names a
// UFO gives its glyphs and layers.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/ufo/glif.h"
#include "core/ufo/plist.h"
#include "core/ufo/ufo_font.h"

namespace tv {

// A complete XML property-list document holding `value`.
std::string plist_document(const ufo::PlistValue& value);

// The shortest text that reads back as the same double, as glif and plist
// files hold numbers: "0" for zero, no point for most whole numbers.
std::string number_text(double value);

// The documents of a UFO's top folder other than features and layers, as
// write_ufo writes them; a document without data is not written at all.
struct UfoDocuments {
  std::string metainfo;
  std::string fontinfo;
  std::optional<std::string> groups;
  std::optional<std::string> kerning;
  std::optional<std::string> lib;
};
UfoDocuments ufo_documents(const UfoFont& ufo);

// A glif document of format 2. Points keep their type and smooth flag;
// names are written only when present.
std::string glif_document(const UfoGlyph& glyph);

// The UFO 3 file name of a user name: illegal characters and a leading
// period become "_", capitals are followed by "_", reserved device names get
// a "_" in front, the name is cut to fit 255 bytes with prefix and suffix,
// and a name already in `taken` (compared in lower case) gets a 15-digit
// number. The result, lower-cased, is added to `taken`.
std::string user_name_to_file_name(std::string_view user_name, std::string_view prefix,
                                   std::string_view suffix, std::set<std::string>& taken);

// Writes the UFO into `folder`, which must not hold anything of another
// UFO: metainfo, fontinfo, groups, kerning, lib, features, layercontents
// and one glyph folder per layer with its contents. The first layer is the
// default one, in "glyphs"; the others get folders named from their names.
// Each layer's glyphs are written in the order given.
Status write_ufo(const UfoFont& ufo, const std::filesystem::path& folder);

// Writes text to a file, replacing it; the failure names the file.
Status write_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace tv
