// Interim forms of the operations declared in pending.h, until their owners
// land. None of them pretends: the export, the copy and the comparison say
// they are not available yet.

#include "control/ui/pending.h"

#include "control/app/app.h"
#include "control/app/notice.h"

namespace tv {

namespace {

void not_yet(App& app, std::string_view fr, std::string_view en) {
  set_notice(app, std::string(tr(app.lang, fr, en)));
}

}  // namespace

void export_review(App& app) {
  not_yet(app, "l'export n'est pas encore disponible", "exporting is not available yet");
}

void export_review_to_path(App& app, const std::string&) { export_review(app); }

void copy_fix_list(App& app) {
  not_yet(app, "la copie de la liste n'est pas encore disponible",
          "copying the list is not available yet");
}

void choose_previous_version(App& app) {
  not_yet(app, "la comparaison n'est pas encore disponible", "comparing is not available yet");
}

}  // namespace tv
