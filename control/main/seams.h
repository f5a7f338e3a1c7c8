#pragma once
// The window and the batch joins report, which their own parts of the
// program provide (control/ui/window.cpp, links_report.cpp).

#include <memory>
#include <string>
#include <vector>

#include "control/app/dialogs.h"
#include "control/main/entry.h"

namespace tv {

// Runs the window toolkit with create_app until the window closes.
Status run_window(WindowStart start);
// Writes the tab-separated joins report of the fonts; no window.
Status run_links_report(const std::vector<std::string>& font_paths, const std::string& report_path,
                        bool english);
// The desktop's message and file dialogs.
std::unique_ptr<Dialogs> desktop_dialogs();

}  // namespace tv
