#pragma once
// Helpers shared by the session tests: reading files, running fontTools,
// and a temporary folder per test program.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tv {
struct FontSession;
}

namespace tv::test {

// The session of `paths`, failing the test (and empty) when it does not open.
FontSession open_ok(std::vector<std::filesystem::path> paths, bool build = false);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

// Runs a Python script with the system interpreter (the one that has
// fontTools) and returns its standard output; fails the test when the
// script does not end with status 0.
std::string run_python(const std::string& script);

// A folder of this test program's process, removed at exit.
const std::filesystem::path& scratch_dir();

// Installed fonts the tests read.
inline const char* const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const DEJAVU_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* const KARLA_VARIABLE = "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf";
inline const char* const COMIC_NEUE_WOFF2 = "/usr/share/fonts-comic-neue/woff2/ComicNeue-Regular.woff2";
inline const char* const COMIC_NEUE_WOFF = "/usr/share/fonts-comic-neue/woff/ComicNeue-Bold.woff";
// Connected scripts, for the joins.
inline const char* const LOBSTER_TWO = "/usr/share/fonts/opentype/lobstertwo/LobsterTwo-Regular.otf";
inline const char* const KAUSHAN = "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf";
inline const char* const AMIRI = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
inline const char* const THOLOTH = "/usr/share/fonts/truetype/fonts-arabeyes/ae_Tholoth.ttf";

}  // namespace tv::test

namespace tv::test {

// The fonts and sources made once per test program by the two scripts
// beside these tests (see their usage lines).
const std::filesystem::path& generated_dir();

}  // namespace tv::test
