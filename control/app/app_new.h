#pragma once
// Building the application state from the command line, once, when the
// window toolkit creates the application.

#include <memory>
#include <optional>

#include "control/app/app.h"
#include "control/app/cli_options.h"
#include "control/app/context.h"

namespace tv {

// Loads the settings (with the --lang= and --theme= choices over them),
// prepares the window through `context`, opens the command line's fonts,
// applies the other options when a document is open, and looks for an
// interrupted export to rescue.
std::unique_ptr<App> app_new(AppContext& context, const CliOptions& options,
                             std::optional<bool> lang, std::optional<bool> theme);

// The options of the command line that follow --new-pass (comparison,
// filters, glyph, fix and note), for the pass it made.
void apply_options_after_new_pass(App& app, const CliOptions& options);

// The toolkit's application creator: app_new with the options' language and
// theme, then the --points switch.
std::unique_ptr<App> create_app(AppContext& context, const CliOptions& options);

}  // namespace tv
