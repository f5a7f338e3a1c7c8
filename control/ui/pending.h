#pragma once
// Operations that the window calls and other parts of the program supply:
// the export of a review and the copy of its to-fix list, and the choice of
// a previous version. pending.cpp holds their interim
// forms, which do no work and claim none; each owner replaces its
// definitions there with the real ones.

#include <string>

namespace tv {

struct App;

// Export of the review (save dialog, then the file).
void export_review(App& app);
// The export written to `path` without a dialog (after a key script).
void export_review_to_path(App& app, const std::string& path);
// The to-fix list as text on the clipboard.
void copy_fix_list(App& app);
// The dialog that chooses the previous version to compare with.
void choose_previous_version(App& app);

}  // namespace tv
