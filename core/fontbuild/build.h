#pragma once
// The model compiled to font bytes inside the process: one variable font
// for all masters, or one static font from a single master.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/model/font.h"

namespace tv {

// The compiled font's bytes, or why there are none (French).
using BuildResult = Result<std::vector<std::uint8_t>>;

// Numbers the temporary build folders of the process; only grows.
extern std::atomic<std::uint32_t> build_counter;

// How the model reaches the compiler: as objects made from it in memory,
// or as UFO files (and a designspace) written to the build folder and read
// back. Both give the same bytes.
enum class BuildRoute { InMemory, Files };

// A variable build when the font has axes and two masters or more (refused
// when glyphs do not interpolate), otherwise a build of its first master.
BuildResult compile_font(const Font& font, BuildRoute route = BuildRoute::InMemory);

// One compilation of the font as it is, in a fresh private temporary
// folder that is removed afterwards (left empty by the in-memory route).
// The compiled font names some glyphs otherwise than the source
// (compiled_names.h); its messages name them as the source does.
BuildResult build_font_binary(const Font& font, BuildRoute route = BuildRoute::InMemory);

// The static font of the master of that id (or the first master), as
// single_master_font gives it; a font that has only that master is built as
// it stands, without a copy.
BuildResult build_master_font(const Font& font, std::string_view master_id,
                              BuildRoute route = BuildRoute::InMemory);

// A copy holding only the master of that id (or the first master when no
// master has it), its rules applied, without axes, instances or location.
Font single_master_font(const Font& font, std::string_view master_id);

// The folder that temporary build folders go into: TMPDIR (made when it
// is missing), else /tmp.
std::filesystem::path build_temp_root();

// Creates "tarvenel-build-{pid}-{n}" under `root`, readable by this user
// only, taking the next counter value while a name is already there, so a
// folder or link that someone else made is never used. The first call of a
// process first removes the folders that ended processes of this user left
// under `root` (remove_stale_build_folders). Once remove_build_folders_in_use
// ran, no folder is made any more.
Result<std::filesystem::path> make_build_folder(const std::filesystem::path& root);

// Removes "tarvenel-build-{pid}-{n}" folders under `root` that belong to
// this user and whose process no longer runs (killed during a build).
void remove_stale_build_folders(const std::filesystem::path& root);

// For a process about to end while detached builds still run: removes the
// folders they use and lets no build make another, so that none stays
// behind.
void remove_build_folders_in_use();

}  // namespace tv
