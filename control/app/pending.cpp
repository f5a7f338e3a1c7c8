// Interim forms of the operations declared in pending.h, until their owners
// land. None of them pretends: the comparison says it is not available, no
// snapshot is taken, no export is rescued, nothing is measured.

#include "control/app/pending.h"

#include "control/app/app.h"
#include "control/source/session.h"

namespace tv {

std::vector<std::string> snapshot_source(const std::vector<std::filesystem::path>&, const std::string&,
                                         std::size_t) {
  return {};  // the new pass then has no previous version, as after a failed copy
}

void load_comparison(App& app) {
  const Pass* pass = current_pass(app);
  const std::vector<std::string> before = pass ? pass->before : std::vector<std::string>{};
  if (before == app.compare_paths && (before.empty() || app.compare_source)) return;
  app.compare_paths = before;
  app.compare_source.reset();
  app.changed_rows.reset();
  app.changed_rows_stale = false;
  app.compare_error.clear();
  app.show_before = false;
  std::erase_if(app.mesh_cache, [](const auto& item) { return item.first.previous; });
  if (before.empty()) return;
  app.compare_error = app.lang ? "comparing with a previous version is not available yet"
                               : "la comparaison avec une version précédente n'est pas encore "
                                 "disponible";
}

void compute_changed_rows(App& app) { app.changed_rows_stale = false; }

std::optional<std::string> find_rescued_export() { return std::nullopt; }

void offer_rescued_export(App&, const std::string&) {}

}  // namespace tv
