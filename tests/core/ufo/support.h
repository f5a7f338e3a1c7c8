/*
 * Builds throwaway UFO folders on disk, so a test can state a font's files as strings and load
 * them back. write_ufo wraps the bodies it is given with plist and glif, gathers the texts by
 * path, then hands them to write_file. A TempDir usually supplies the folder and must outlive the
 * reading of it, as its destructor deletes the tree.
 */
#pragma once
// Temporary folders and small UFOs written by the tests themselves.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace tv::testing {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it when the value goes.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer of our own.
    std::string pattern = (fs::temp_directory_path() / "tv-ufo-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    // The overload with an error code does not throw when the removal fails, which a destructor
    // must not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string plist(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         std::string(body) + "\n</plist>\n";
}

inline std::string glif(std::string_view name, std::string_view body, int format = 2) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"" + std::string(name) +
         "\" format=\"" + std::to_string(format) + "\">\n" + std::string(body) + "\n</glyph>\n";
}

// A UFO 3 whose default layer holds `glyphs` (name to the body of its glif);
// `files` adds or replaces files by their path inside the folder.
inline fs::path write_ufo(const fs::path& folder,
                          const std::map<std::string, std::string>& glyphs,
                          const std::map<std::string, std::string>& files = {}) {
  std::map<std::string, std::string> all;
  all["metainfo.plist"] = plist(
      "<dict><key>creator</key><string>tests</string>"
      "<key>formatVersion</key><integer>3</integer></dict>");
  all["layercontents.plist"] =
      plist("<array><array><string>public.default</string><string>glyphs</string></array></array>");
  std::string contents = "<dict>";
  int n = 0;
  // The map is walked in byte order of the names, so the file numbers follow it: B and a become
  // g0.glif and g1.glif.
  for (const auto& [name, body] : glyphs) {
    std::string file = "g" + std::to_string(n++) + ".glif";
    contents += "<key>" + name + "</key><string>" + file + "</string>";
    all["glyphs/" + file] = glif(name, body);
  }
  all["glyphs/contents.plist"] = plist(contents + "</dict>");
  // Applied last, so that a given metainfo.plist takes the place of the one built above.
  for (const auto& [path, text] : files) all[path] = text;
  for (const auto& [path, text] : all) write_file(folder / path, text);
  return folder;
}

}  // namespace tv::testing
