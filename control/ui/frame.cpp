/*
 * Runs one frame of the window: input is read first, the panels are then drawn, and what the top
 * bar or the command bar asked for is carried out once the asking panel is finished. The state
 * lives in `App`, which every function here receives; `UiFrame` gives access to the window. A
 * request can replace the palette or the document, so whatever was derived from them before has to
 * be fetched again afterwards. Characters are noted before the toolkit's frame starts, and only
 * for names, typed text or notes that changed since the last look.
 */
#include "control/ui/frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "control/app/app.h"
#include "control/app/comparison.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/export.h"
#include "control/app/housekeeping.h"
#include "control/app/import.h"
#include "control/app/moves.h"
#include "control/app/passes.h"
#include "control/app/text.h"
#include "control/ui/automation.h"
#include "control/ui/command_bar.h"
#include "control/ui/filter_bar.h"
#include "control/ui/fonts.h"
#include "control/view/text_field.h"
#include "control/ui/keys.h"
#include "control/ui/panels.h"
#include "control/ui/side_panel.h"
#include "control/ui/status_bar.h"
#include "control/ui/theme.h"
#include "control/ui/top_panel.h"
#include "control/ui/welcome.h"
#include "control/ui/widgets.h"
#include "control/view/canvas.h"
#include "control/view/outline_mesh.h"

namespace tv {

// The palette is replaced by a new object, not edited, so a reference taken from `*app.palette`
// before this call may dangle after it. When data may not be written, the new theme still applies
// to the running window.
void change_theme(App& app, bool light) {
  app.settings.theme = light ? Theme::Light : Theme::Dark;
  app.palette = std::make_shared<const Palette>(theme_palette(light));
  apply_theme(light);
  if (may_write_data(app)) save_settings(app.settings);
}

void change_language(App& app, bool english) {
  app.lang = english;
  app.settings.lang = english ? Language::En : Language::Fr;
  if (may_write_data(app)) save_settings(app.settings);
}

// The tests are independent, not a chain of else: several requests of one frame are all carried
// out. The order decides when two touch the same thing, so a mode chosen on a tab overrides one
// chosen in a menu.
void carry_out_requests(App& app, const TopBarRequests& r, UiFrame& frame) {
  if (r.mode) switch_mode(app, *r.mode);
  if (r.open_font) open_font_dialog(app);
  if (r.open_ufo_folder) choose_ufo_folder(app);
  if (r.open_recent) {
    const std::vector<std::string> paths = *r.open_recent;
    open_paths(app, paths);
  }
  if (r.reload) reload_font(app);
  if (r.previous_version) choose_previous_version(app);
  if (r.stop_comparing) clear_comparison(app);
  if (r.export_) export_review(app);
  if (r.import) import_review_dialog(app);
  if (r.copy_fix_list) copy_fix_list(app);
  if (r.close) close_document(app);
  if (r.quit) frame.request_close();
  if (r.approve) approve_and_next(app);
  if (r.to_fix) toggle_fix(app);
  if (r.write_note && !nothing_shown(app)) app.focus_note = true;
  if (r.previous) go_back(app);
  if (r.new_pass) new_pass(app);
  if (r.delete_pass) confirm_delete_pass(app);
  if (r.clear_pass) confirm_clear_pass(app);
  if (r.theme) change_theme(app, *r.theme);
  if (r.language) change_language(app, *r.language);
  if (r.style_shown) toggle_style_shown(app, *r.style_shown);
  // Comes after the language request, so a language changed in this same frame already picks the
  // page. The French page is at the root, the English one under `en/`.
  if (r.help_page) frame.open_url(std::string(kHelpSite) + (app.lang ? "en/outils.html" : "outils.html"));
  if (r.tab_mode) switch_mode(app, *r.tab_mode);
  if (r.pass_chosen) select_pass(app, *r.pass_chosen);
  if (r.tab_new_pass) new_pass(app);
  if (r.tab_close) close_document(app);
}

// Compares with the stored size, not with last frame's, so slow resizing still adds up: from a
// stored 1280, 1281 is ignored and 1282 is stored. Only the settings in memory change here.
void remember_window_size(App& app, float width, float height) {
  if (app.screenshot_path) return;
  if (std::abs(width - app.settings.window_w) > 1 || std::abs(height - app.settings.window_h) > 1) {
    app.settings.window_w = width;
    app.settings.window_h = height;
  }
}

// Takes its size from the toolkit, so it needs the toolkit's frame to have begun.
void draw_status_bar(App& app) {
  const auto [w, h] = std::pair{ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y};
  const Palette& p = *app.palette;
  const FrameLayout l = frame_layout(w, h, app.source.has_value());
  begin_panel("##status", l.status, p[kBarBg], p[kBorder], Edge::Top, 12, 0);
  draw_status_bar_content(app);
  end_panel();
}

void note_shown_characters(App& app) {
  // Walking 60,000 rows and their notes every frame would cost more than
  // the frame: the names only when the document or the recent list changed,
  // the notes only when the review did.
  App::ShownNames names;
  // Sizes and an address stand for the names, so the comparison costs the same for ten rows as for
  // 60,000. Without a document the row fields keep their defaults.
  names.recent = app.settings.recent.size();
  if (app.source) {
    names.rows = app.source->rows.data();
    names.row_count = app.source->rows.size();
  }
  if (names != app.shown_names) {
    app.shown_names = names;
    for (const std::vector<std::string>& document : app.settings.recent)
      for (const std::string& path : document) add_ui_characters(path);  // the welcome page
    if (app.source) {
      add_ui_characters(app.source->family);
      for (const std::filesystem::path& path : app.source->paths) add_ui_characters(path.string());
      for (const SessionItem& row : app.source->rows) {
        add_ui_characters(row.name);
        // A pair's letters beside its title, joined as they read.
        if (row.pair) add_ui_characters(pair_chars_text(row));
      }
      for (const SessionMaster& master : app.source->masters) add_ui_characters(master.name);
    }
  }
  // What is being typed, before it becomes a note or a search.
  const std::string* typed[] = {&app.note_text, &app.mark_note_text, &app.goto_text};
  // `shown_typed` is matched to this list by position: a field added here needs its own slot
  // there, in the same order.
  for (std::size_t i = 0; i < std::size(typed); ++i) {
    if (app.shown_typed[i] == *typed[i]) continue;
    app.shown_typed[i] = *typed[i];
    add_typed_characters(*typed[i]);
  }
  const std::pair<std::uint64_t, std::size_t> review{app.review_edits, app.review.passes.size()};
  if (!app.source || app.shown_review == review) return;
  // Copied before it is overwritten, because the old edit count is what the edited rows are asked
  // for below. It is empty on the first look, which leads to the full walk.
  const std::optional<std::pair<std::uint64_t, std::size_t>> before = app.shown_review;
  app.shown_review = review;
  // From (41 edits, 2 passes) to (42, 2) only the rows edited since 41 are visited; going to (42,
  // 3) walks every pass.
  if (before && before->second == review.second) {
    // Row by row since: only the edited rows' notes can hold new characters.
    if (const auto edited = rows_edited_since(app, before->first)) {
      for (const std::size_t row : *edited) {
        const Entry* entry = find_entry(app, row);
        // An edited row can be without an entry, and then has no notes to add.
        if (!entry) continue;
        add_ui_characters(entry->n);
        for (const Mark& mark : entry->m) add_ui_characters(mark.n);
      }
      // Even an empty list of edited rows ends the work here; only when no list can be given does
      // the full walk follow.
      return;
    }
  }
  for (const Pass& pass : app.review.passes) {
    for (const auto& [name, entry] : pass.st) {
      add_ui_characters(name);
      add_ui_characters(entry.n);
      for (const Mark& mark : entry.m) add_ui_characters(mark.n);
    }
  }
}

void update_frame(App& app, UiFrame& frame) {
  ++app.frame_serial;
  // Before the measuring of the joins, which waits for the font.
  start_context_build_when_shown(app);
  review_frame_step(app, frame);
  note_shown_characters(app);

  // Read even while a text field has the focus, unlike the single keys below, which would turn
  // typed letters into commands.
  const CtrlShortcuts ctrl = read_ctrl_shortcuts(frame.input());
  if (run_ctrl_shortcuts(app, ctrl)) frame.request_close();
  // Escape closes an open menu first; without keyboard navigation the
  // toolkit would not.
  const bool close_menus =
      ImGui::GetCurrentContext() &&
      ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) &&
      take_escape(frame.input());
  const bool field_focused = frame.text_field_focused();
  if (app.source && !field_focused && field_requested(app)) {
    // The field asked for takes the keyboard during this frame and would
    // lose what is typed in it: it gets it next frame.
    hold_typing(frame.input());
  } else if (app.source && !field_focused) {
    hold_input_after_field_key(frame.input());
    const SingleKeys keys = read_single_keys(frame.input());
    apply_single_keys(app, keys, frame.input());
  }

  text_field_language(app.lang);
  frame.begin_panels();
  // The decision was made before the toolkit's frame, with Escape asked for last so that it is
  // taken only while a popup is open. The closing is done here, before any panel is drawn.
  if (close_menus && ImGui::GetCurrentContext()) ImGui::ClosePopupToLevel(0, true);
  const auto [width, height] = frame.window_size();
  {
    // This palette reference and layout are confined to the block because `carry_out_requests` can
    // make both stale.
    const Palette& p = *app.palette;
    const FrameLayout l = frame_layout(width, height, app.source.has_value());
    // Filled while the tabs are drawn and acted on after `end_panel`, so that a document is not
    // closed or replaced while its tabs are still being drawn.
    TopBarRequests requests;
    begin_panel("##top", l.top, p[kPanelBg], p[kBorder], Edge::Bottom, 0, 0);
    draw_top_bar_frame(p, l.top, [&] { draw_document_tabs(app, requests, l.top); });
    end_panel();
    carry_out_requests(app, requests, frame);
  }

  // The requests may have closed or opened a document, or changed the theme.
  const bool open = app.source.has_value();
  const Palette& p = *app.palette;
  const FrameLayout l = frame_layout(width, height, open);
  if (open) {
    begin_panel("##filter", l.filter, p[kPanelBg], p[kBorder], Edge::Bottom, 10, 0);
    filter_bar_panel(app, l.filter);
    end_panel();
    draw_status_bar(app);
    begin_panel("##command", l.command, p[kPanelBg], p[kBorder], Edge::Top, 12, 0);
    // Same pattern as the top bar: the panel only names the action, which runs once the panel has
    // ended.
    std::optional<std::string> action;
    command_bar_panel(app, l.command, action);
    end_panel();
    if (action) run_command_action(app, *action);
    begin_panel("##side", l.side, p[kPanelBg], p[kBorder], Edge::Left, 0, 0);
    draw_side_panel(app, frame);
    end_panel();
  } else {
    draw_status_bar(app);
  }
  begin_central_panel(l.central, p[kCanvasBg]);
  draw_central_panel(app, l.central, open);
  end_panel();
  draw_kept_copy_notice(app, l.central);
  // A mesh made off this thread is drawn soon after it is there.
  if (exact_fills_pending()) frame.request_repaint_after(kBuildingRepaint);

  save_screenshot(app, frame);
  remember_window_size(app, width, height);
}

// The window size kept by `remember_window_size` reaches the disk here, if no earlier save of the
// settings took it along.
void on_window_close(App& app) {
  keep_review_before_replacing(app);
  if (!app.screenshot_path) save_settings(app.settings);
}

}  // namespace tv
