#pragma once
// The central panel: the review canvas while a document is open, the
// welcome page otherwise; and the end-of-list card the canvas shows when
// the filter leaves it no row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/ui/panels.h"

namespace tv {

struct App;

// Where the welcome page puts its parts in a panel, given the heights of
// its wrapped texts.
struct WelcomeGeometry {
  float w = 0, x0 = 0, y0 = 0;  // the column
  float logo_baseline = 0;
  float title_y = 0, paragraph_y = 0;
  float cards_y = 0, card_w = 0, card_h = 0;
  float card_x[2] = {0, 0};
  float steps_heading_y = 0, steps_y = 0, step_w = 0;
  float step_x[3] = {0, 0, 0};
  float recent_heading_y = 0;  // only with recent entries
  std::size_t recent_rows = 0;
  float recent_rows_y = 0;
  float hint_y = 0;
};

inline constexpr std::size_t kWelcomeRecentLimit = 6;

WelcomeGeometry welcome_geometry(const Rect& panel, float paragraph_h, float tallest_card_text,
                                 float tallest_step_body, std::size_t recent_entries);

// The left and right labels and the hover text of a recent entry.
struct RecentLabels {
  std::string names;   // the file names, joined with ", "
  std::string folder;  // the folder of the first path
  std::string hover;   // every path, one a line
};
RecentLabels recent_labels(const std::vector<std::string>& paths);

void draw_central_panel(App& app, const Rect& panel, bool document_open);
void draw_welcome_page(App& app, const Rect& panel);

// "1,204 / 3,310 seen · 58 to fix", numbers grouped in the language.
std::string end_of_list_counts(std::uint64_t approved, std::uint64_t to_fix,
                               std::uint64_t total, bool english);
void draw_end_of_list_card(App& app, std::string_view title, std::uint64_t approved,
                           std::uint64_t to_fix, std::uint64_t total);

}  // namespace tv
