#pragma once
// The top bar's content: the brand, the menu bar, the tab of the open
// document with its close button, and at the right end the pass switcher
// (the two review modes, one button per pass, a new pass). Every control
// only records a request that the frame carries out after the bar.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control/review/review.h"
#include "control/ui/frame.h"
#include "control/ui/panels.h"

namespace tv {

struct App;

// Each path's last component, leaving out those that end in no name.
std::vector<std::string> collect_file_names(const std::vector<std::filesystem::path>& paths);

// The room of the tab's label in what is left of the bar after the menus.
float tab_label_room(float available);

// The label cut one character at a time, with "…", until its width + 44
// fits `max_w`; never below three characters and the ellipsis.
std::string shorten_tab_label(std::string_view label, float max_w,
                              const std::function<float(std::string_view)>& width);

// "Pass 1 · all", "Passe 2 · 1 234 à revoir".
std::string pass_label(const Pass& pass, std::size_t index, bool english);

// The bar's content, over `bar`.
void draw_document_tabs(App& app, TopBarRequests& requests, const Rect& bar);
// The right-hand group, from the right edge of `area` leftwards.
void draw_pass_switcher(App& app, TopBarRequests& requests, const Rect& area);

}  // namespace tv
