// Interim forms of the window and of the batch report, until they land.
// They do no work and say so.

#include <iostream>

#include "control/main/cli.h"
#include "control/main/seams.h"

namespace tv {

Status run_window(WindowStart start) {
  std::cout << kAppName << ' ' << kAppVersion
            << " : la fenêtre n'est pas encore disponible dans cette version ; "
            << start.options.font_paths.size() << " fonte(s) non ouverte(s).\n";
  return ok_status();
}

Status run_links_report(const std::vector<std::string>&, const std::string&) {
  return Failure{"le rapport des liaisons n'est pas encore disponible dans cette version"};
}

std::unique_ptr<Dialogs> desktop_dialogs() { return std::make_unique<StderrDialogs>(); }

}  // namespace tv
