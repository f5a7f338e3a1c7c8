#pragma once
// The parts of a path that choose a reader and name a document.

#include <filesystem>
#include <string>
#include <string_view>

namespace tv {

// The extension of the path's last component, lower-cased, without the dot;
// empty when there is none, when the only dot starts the name (".ufo"), or
// when it is not valid UTF-8. A trailing separator is ignored ("a.ufo/").
std::string file_extension(const std::filesystem::path& path);

// Whether an extension (as file_extension gives it) names a compiled font:
// ttf, otf, woff or woff2. Such a document never needs the compiler.
bool is_compiled_extension(std::string_view ext);

// The last component as text (invalid UTF-8 becomes U+FFFD); empty for a
// path that ends in no name: a root, "." or "..". A trailing separator is
// ignored.
std::string file_name(const std::filesystem::path& path);

// The same component as a path, its bytes unchanged (for naming a copy);
// empty where file_name is.
std::filesystem::path file_name_path(const std::filesystem::path& path);

// What a single label shows for a path: its file name, or the whole path as
// text when it ends in no name ("/"), so that no label is blank.
std::string file_label(const std::filesystem::path& path);

// The last component without its last extension ("a.b.ttf" gives "a.b",
// ".ufo" stays ".ufo"); invalid UTF-8 becomes U+FFFD.
std::string file_stem(const std::filesystem::path& path);

// Whether `path` is `folder` or lies under it, comparing the components as
// written (make both canonical first to compare real places).
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace tv
