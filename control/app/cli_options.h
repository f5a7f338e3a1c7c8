#pragma once
// The parsed command line, read once at start by the window start and
// app_new. Parsing lives with the program entry (control/main/cli.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/app/product.h"

namespace tv {

// Which rows of the list are shown; the numbers are stored as one byte.
enum class ReviewFilter : std::uint8_t { All = 0, Todo = 1, Fix = 2, Ok = 3, Changed = 4, Suspect = 5 };
// Page of the lower part of the side panel.
enum class SideTab : std::uint8_t { Review = 0, Font = 1 };
// Page of the glyph list.
enum class ListTab : std::uint8_t { Fix = 0, Groups = 1 };

struct CliOptions {
  std::vector<std::string> font_paths;          // every argument that is no option
  std::optional<bool> language;                 // --lang=: true English, false French
  std::optional<bool> theme;                    // --theme=: true light, false dark
  bool points = false;                          // --points
  std::optional<std::pair<float, float>> size;  // --size=WxH, as given (unchecked)
  std::optional<std::string> previous_version;  // --compare=
  std::optional<std::string> import;            // --import=
  std::optional<std::uint64_t> pass_number;     // --pass=, counted from 1
  bool new_pass = false;                        // --new-pass
  std::optional<std::string> glyph;             // --glyph=
  std::optional<ReviewFilter> mode;             // --mode=
  bool show_old = false;                        // --show-old
  bool fix = false;                             // --fix
  std::optional<std::string> note;              // --note=
  std::optional<std::string> group;             // --group=
  std::optional<SideTab> side_tab;              // --tab=review|font
  std::optional<ListTab> list_tab;              // --tab=fix|groups
  bool joins_mode = false;                      // --links
  std::vector<std::string> key_script;          // --keys=
  std::optional<std::string> export_path;       // --export=
  std::optional<std::string> screenshot_path;   // --screenshot=
  bool cell_geometry = false;                   // --cell-geometry
  std::optional<std::string> report_path;       // --links-report=
};

}  // namespace tv
