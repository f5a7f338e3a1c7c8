#include "control/app/app_new.h"

#include <cstdlib>
#include <iostream>

#include "control/app/comparison.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/import.h"
#include "control/app/messages.h"
#include "control/app/moves.h"
#include "control/app/notice.h"
#include "control/app/version_work.h"
#include "control/app/passes.h"
#include "control/app/rescue.h"
#include "control/review/store.h"
#include "core/base/utf8.h"

namespace tv {

namespace {

std::optional<GlyphGroup> group_named(const std::string& name) {
  for (GlyphGroup g = 0; g < GLYPH_GROUP_COUNT; ++g)
    if (glyph_group_name(g, false) == name || glyph_group_name(g, true) == name) return g;
  return std::nullopt;
}

void apply_document_options(App& app, const CliOptions& o) {
  if (o.import) {
    // Alone, --import= goes into the first pass whatever pass was current.
    if (!o.pass_number && !o.new_pass) select_pass(app, 0);
    // A run that was asked for an import and made none is a failed run.
    if (!import_review_file(app, *o.import, false) && !app.run_failure)
      app.run_failure = std::string(tr(app.lang, "revue non importée : ", "review not imported: ")) +
                        *o.import;
  }
  if (o.new_pass) {
    new_pass(app);
  } else if (o.pass_number) {
    select_pass(app, *o.pass_number == 0 ? 0 : static_cast<std::size_t>(*o.pass_number - 1));
  }
  // The options after it are for the new pass: they wait until it is made.
  if (review_held(app)) {
    app.held_options = o;
    return;
  }
  apply_options_after_new_pass(app, o);
}

}  // namespace

void apply_options_after_new_pass(App& app, const CliOptions& o) {
  if (o.previous_version) {
    if (Pass* pass = current_pass(app)) {
      pass->before = {path_text(std::filesystem::path(*o.previous_version))};
      app.review_changed = true;
      load_comparison(app);
    }
  }
  if (o.mode) app.status_filter = *o.mode;
  if (o.group) app.group_filter = group_named(*o.group);
  // An unknown name leaves the first row current and says so; a
  // screenshot run, with no one to read the status line, says it on
  // standard error too.
  if (o.glyph && !go_to(app, *o.glyph) && app.screenshot_path && app.notice)
    std::cerr << word(*app.notice, app.lang) << '\n';
  app.show_before = o.show_old;
  if (o.fix) toggle_fix(app);
  if (o.note) {
    app.note_text = *o.note;
    apply_note(app);
  }
}


std::unique_ptr<App> app_new(AppContext& context, const CliOptions& options,
                             std::optional<bool> lang, std::optional<bool> theme) {
  auto app = std::make_unique<App>();
  app->settings = load_settings();
  app->settings.lang = program_language(lang, app->settings);
  if (theme) app->settings.theme = *theme ? Theme::Light : Theme::Dark;
  const bool light = app->settings.theme == Theme::Light;

  context.install_ui_fonts();
  context.apply_theme(light);
  app->wordmark = context.build_wordmark();
  app->palette = context.theme_palette(light);
  app->lang = app->settings.lang == Language::En;
  app->joins_mode = options.joins_mode;
  app->screenshot_path = options.screenshot_path;
  app->cell_geometry = options.cell_geometry && options.screenshot_path;
  app->key_script = options.key_script;
  app->pending_export = options.export_path;
  app->dialogs = context.make_dialogs();
  if (!app->dialogs) app->dialogs = std::make_unique<StderrDialogs>();

  if (!options.font_paths.empty()) open_paths(*app, options.font_paths);

  if (app->source) apply_document_options(*app, options);
  // Without a document there is nothing to import or export: a screenshot
  // run asked for either fails, saying so.
  if (!app->source && app->screenshot_path && !app->run_failure) {
    const std::string none(tr(app->lang, " : aucune fonte ouverte", ": no font open"));
    if (options.import) {
      app->run_failure = std::string(tr(app->lang, "revue non importée : ", "review not imported: ")) +
                         *options.import + none;
    } else if (options.export_path) {
      app->run_failure = std::string(tr(app->lang, "export non écrit : ", "export not written: ")) +
                         *options.export_path + none;
    }
  }
  if (options.list_tab) app->list_tab = *options.list_tab;
  if (app->source && options.side_tab) app->side_tab = *options.side_tab;

  // Any text in TARVENEL_CONTROL_NO_RESCUE, even empty, skips the scan.
  const char* no_rescue = std::getenv("TARVENEL_CONTROL_NO_RESCUE");
  const bool skip_rescue = no_rescue && is_valid_utf8(no_rescue);
  if (!app->screenshot_path && !skip_rescue)
    app->rescued_export = find_rescued_export();
  return app;
}

std::unique_ptr<App> create_app(AppContext& context, const CliOptions& options) {
  std::unique_ptr<App> app = app_new(context, options, options.language, options.theme);
  if (options.points) app->settings.points = true;
  return app;
}

}  // namespace tv
