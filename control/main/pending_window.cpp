// Interim window seam, until the window lands (its file replaces this one):
// the program says plainly that it opens nothing.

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

std::unique_ptr<Dialogs> desktop_dialogs() { return std::make_unique<StderrDialogs>(); }

}  // namespace tv
