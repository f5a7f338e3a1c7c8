#pragma once
// The opened document of a review: one source (native, UFO, designspace,
// Glyphs) or one or more compiled fonts, with its master columns, rows and
// look-ups, the modification times of its paths, and the shared state of
// its background context build.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "control/source/context.h"
#include "control/source/modification_time.h"
#include "control/source/pair_layout.h"
#include "control/source/rows.h"
#include "core/base/result.h"
#include "core/compiled/compiled_font.h"
#include "core/model/font.h"

namespace tv {

// One column of the review.
struct SessionMaster {
  std::string name;
  std::string id;  // the model master's layer key; empty for compiled fonts
  std::vector<AxisSetting> location;  // user space
  std::size_t font_index = 0;  // into `fonts`; 0 for a source
  double ascender = 0.0;
  double descender = 0.0;
  double x_height = 0.0;
  double cap_height = 0.0;
  float weight = 400.0f;  // orders the columns of several compiled fonts
};

using GlyphIdByName = std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>>;

// One opened compiled-font file.
struct SessionFont {
  CompiledFont font;
  std::vector<std::string> glyph_names;  // by glyph id, never empty
  GlyphIdByName gid_by_name;  // a repeated name keeps its later glyph id
};

// Made only by open_font_session; a changed document makes a new session.
struct FontSession {
  // Present exactly for a source document; never changed once read, and
  // shared with the context build, which reads it at the same time.
  std::shared_ptr<const Font> model;
  std::vector<std::filesystem::path> paths;
  std::string family;
  std::vector<SessionMaster> masters;
  std::vector<SessionItem> rows;
  std::vector<SessionFont> fonts;  // compiled fonts only, in path order
  std::vector<std::optional<ModificationTime>> modified;  // one per path
  std::optional<JoinPairData> pairs;  // while joins mode is on
  RowByName row_by_name;
  RowByChar row_by_char;  // always glyph rows
  SharedContextState context;
  double units_per_em = 1000.0;
};

// When the background context build of a source document starts: at
// opening; when asked (start_context_build_now), for a run that may need
// no context font and so saves the compiler's start; or never (Failed with
// an empty message). Compiled fonts need no build.
enum class ContextBuild { AtOpening, WhenAsked, Never };

// Chooses the reader by extension. Failures are French texts: "aucun
// fichier", "une seule source à la fois (.tarvenel, .glyphs, .ufo,
// .designspace)", "{path} : format non reconnu", "{path} : {reason}", or a
// reader's own text.
Result<FontSession> open_font_session(const std::vector<std::filesystem::path>& paths,
                                      ContextBuild build);
// `start_build`: AtOpening, else Never.
Result<FontSession> open_font_session(const std::vector<std::filesystem::path>& paths,
                                      bool start_build);

// Starts the build of a session opened with ContextBuild::WhenAsked, once:
// true when it started it now, false when there was none to start.
bool start_context_build_now(FontSession& session);

// The same for one document given as its bytes, no file read: `path` names
// it and its extension chooses the reader, among the formats of one file
// (.tarvenel, .mondrevel, .glyphs, .ttf, .otf, .woff, .woff2); any other is
// "{path} : format non reconnu".
Result<FontSession> open_font_session_from_bytes(const std::filesystem::path& path,
                                                 std::vector<std::uint8_t> bytes, bool start_build);

// The name of a glyph id of a compiled font: its own name, else the
// standard name of its character, ".notdef" for glyph 0, else glyph00042.
std::string generated_glyph_name(std::uint32_t glyph_id, std::optional<std::uint32_t> code_point);

}  // namespace tv
