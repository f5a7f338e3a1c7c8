/*
 * Builds the menu bar and its menus, and turns clicks into requests. The contents of the File and
 * Review menus are plain lists made from the application's state on each draw, and draw_entries
 * walks them and raises the flag named by the chosen entry. Most choices are noted in
 * TopBarRequests and not carried out while the menus are being drawn; the exceptions are view
 * switches that write straight to the application. The toolkit is in immediate mode, so each Push
 * and each opened menu needs its matching Pop or End in the same frame.
 */
#include "control/ui/menus.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "control/app/app.h"
#include "control/app/notice.h"
#include "control/app/product.h"
#include "control/ui/draw.h"
#include "control/ui/fonts.h"
#include "control/ui/theme.h"
#include "control/ui/welcome.h"
#include "control/ui/widgets.h"

namespace tv {

namespace {


// Used both to measure the keys in help_key_width and to draw them; the two must agree or a key
// may not fit its box.
const UiFont kMono11{11, UiFamily::Monospace};

using Kind = MenuEntry::Kind;

// `sets` names the flag to raise, so an entry carries its effect without a function of its own.
// The label and shortcut are views and not copies: their text must outlive the entry, as string
// literals do.
MenuEntry command(std::string_view label, std::string_view shortcut, bool enabled,
                  bool TopBarRequests::*sets) {
  return MenuEntry{Kind::Command, label, shortcut, enabled, sets};
}
// Has no flag to raise: `sets` is null, and draw_entries reads it for commands alone.
MenuEntry separator() { return MenuEntry{Kind::Separator, {}, {}, true, nullptr}; }

// The toolkit expects text that ends in a zero byte, which a view does not promise; the copy adds
// it.
std::string text(std::string_view s) { return std::string(s); }

// A check box as tall as a menu row.
bool menu_check_box(const char* label, bool* on) {
  // Changes the vertical padding and keeps the horizontal one of the current style. The pop has to
  // come after the box is drawn, since the box takes its height from this value.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(ImGui::GetStyle().FramePadding.x, kMenuCheckPadding));
  StateColors colors(label);
  const bool changed = ImGui::Checkbox(label, on);
  ImGui::PopStyleVar();
  return changed;
}

// Gives the open menu at least `width` of content without adding a row.
void reserve_width(float width) {
  // The empty item widens the menu's content, and putting the cursor back lets the first entry
  // start on the same line. Without the reset, an empty strip of one row spacing would stand above
  // it.
  const ImVec2 start = ImGui::GetCursorPos();
  ImGui::Dummy(ImVec2(width, 0));
  ImGui::SetCursorPos(start);
}

// A rule with 6 points on either side (the toolkit's row spacing and 2).
void menu_separator() {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2);
  ImGui::Separator();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2);
}

// A label in a text style and palette colour.
void styled_label(std::string_view s, UiFont font, Rgba color) {
  s = atlas_text(s);
  ImGui::PushFont(font_for(font));
  ImGui::PushStyleColor(ImGuiCol_Text, u32(color));
  // Passing both ends means the text needs no closing zero byte, and a percent sign in it is shown
  // as it is and not read as a format.
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// Flags are raised here and not lowered, so a request made earlier in the frame survives. The flag
// is set in the frame of the click, when menu_item returns true.
void draw_entries(App& app, TopBarRequests& requests, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& e : entries) {
    switch (e.kind) {
      case Kind::Separator: menu_separator(); break;
      case Kind::Recent:
        // True while the submenu is open, and EndMenu may be called in that case alone.
        if (ImGui::BeginMenu(text(e.label).c_str())) {
          draw_recent_menu(app, requests);
          ImGui::EndMenu();
        }
        break;
      case Kind::Command:
        if (menu_item(e.enabled, e.label, e.shortcut)) requests.*e.sets = true;
        break;
    }
  }
}

}  // namespace

// `en` is true for English, and tr then takes the second text. Entries that need a document are
// greyed without one and not left out, so the menu keeps its shape; opening, recent files and
// quitting stay available.
std::vector<MenuEntry> file_menu_entries(const App& app) {
  const bool en = app.lang;
  const bool open = app.source.has_value();
  const Pass* pass = current_pass(app);
  // `pass` may be null, so it is tested before its `before` is read. The condition here is that
  // the pass records something to compare with, whereas view_menu_checks asks whether
  // compare_source has a value.
  const bool comparing = open && pass && !pass->before.empty();
  using R = TopBarRequests;
  return {
      command(tr(en, "Ouvrir…", "Open…"), "Ctrl+O", true, &R::open_font),
      command(tr(en, "Ouvrir un dossier UFO…", "Open a UFO folder…"), "", true,
              &R::open_ufo_folder),
      MenuEntry{Kind::Recent, tr(en, "Récents", "Recent"), {}, true, nullptr},
      command(tr(en, "Recharger la fonte", "Reload the font"), "Ctrl+R", open, &R::reload),
      separator(),
      command(tr(en, "Comparer avec une version précédente…", "Compare with a previous version…"),
              "", open, &R::previous_version),
      command(tr(en, "Ne plus comparer", "Stop comparing"), "", comparing, &R::stop_comparing),
      separator(),
      command(tr(en, "Exporter la revue (JSON)…", "Export the review (JSON)…"), "Ctrl+E", open,
              &R::export_),
      command(tr(en, "Importer une revue (JSON)…", "Import a review (JSON)…"), "Ctrl+I", open,
              &R::import),
      command(tr(en, "Copier la liste à corriger", "Copy the list to fix"), "Ctrl+Shift+C", open,
              &R::copy_fix_list),
      separator(),
      command(tr(en, "Fermer la fonte", "Close the font"), "Ctrl+W", open, &R::close),
      command(tr(en, "Quitter", "Quit"), "Ctrl+Q", true, &R::quit),
  };
}

// The shortcut column is display text: the toolkit shows it and does not listen for the key. The
// presses are handled in keys.cpp, so a changed key has to be changed in both places. Deleting is
// greyed for pass 0, so that pass cannot be removed from this menu.
std::vector<MenuEntry> review_menu_entries(const App& app) {
  const bool en = app.lang;
  const bool open = app.source.has_value();
  using R = TopBarRequests;
  return {
      command(tr(en, "Valider et passer au suivant", "Approve and go to the next"),
              tr(en, "Espace", "Space"), open, &R::approve),
      command(tr(en, "À corriger", "To fix"), "X", open, &R::to_fix),
      command(tr(en, "Écrire une note", "Write a note"), "N", open, &R::write_note),
      command(tr(en, "Glyphe précédent", "Previous glyph"), "←", open, &R::previous),
      separator(),
      command(tr(en, "Nouvelle passe avec les glyphes à corriger", "New pass with the glyphs to fix"),
              "", open, &R::new_pass),
      command(tr(en, "Supprimer cette passe…", "Delete this pass…"), "",
              open && app.review.current != 0, &R::delete_pass),
      command(tr(en, "Effacer les statuts de cette passe…", "Clear this pass's statuses…"), "", open,
              &R::clear_pass),
  };
}

// The order matters to draw_view_menu, which puts a rule after the first entry. Points and the
// context line are settings and can be switched without a document; the last two need something to
// compare with.
std::vector<ViewCheck> view_menu_checks(const App& app) {
  const bool en = app.lang;
  const bool open = app.source.has_value();
  const bool comparing = app.compare_source.has_value();
  return {
      {ViewSwitch::Joins, tr(en, "Liaisons des lettres (L)", "Letter joins (L)"), app.joins_mode,
       open},
      {ViewSwitch::Points, tr(en, "Points et poignées (P)", "Points and handles (P)"),
       app.settings.points, true},
      {ViewSwitch::Context, tr(en, "Ligne de contexte", "Context line"), app.settings.context, true},
      {ViewSwitch::Ghost, tr(en, "Filigrane d'avant (G)", "Previous outline (G)"),
       app.settings.ghost, comparing},
      {ViewSwitch::Before, tr(en, "Montrer la version d'avant (A)", "Show the previous version (A)"),
       app.show_before, comparing},
  };
}

// Joins becomes a request that carries the wanted state, true or false. The other switches take
// effect at once, so what is drawn later in the same frame already sees them.
void apply_view_check(App& app, TopBarRequests& requests, ViewSwitch which, bool on) {
  switch (which) {
    case ViewSwitch::Joins: requests.mode = on; break;
    case ViewSwitch::Points: app.settings.points = on; break;
    case ViewSwitch::Context: app.settings.context = on; break;
    case ViewSwitch::Ghost: app.settings.ghost = on; break;
    case ViewSwitch::Before: app.show_before = on; break;
  }
}

// A hand-written list for display: nothing links it to the key tests, so a change to a single key
// has to be repeated here.
std::vector<HelpShortcut> help_shortcuts(bool en) {
  return {
      {tr(en, "Espace", "Space"), tr(en, "valider et passer au suivant", "approve and go to the next")},
      {"X", tr(en, "à corriger", "to fix")},
      {"N", "note"},
      {"←", tr(en, "précédent", "previous")},
      {"P", tr(en, "points et poignées", "points and handles")},
      {"A", tr(en, "avant / après", "before / after")},
      {"G", tr(en, "filigrane d'avant", "previous outline")},
      {"R", tr(en, "repère : un clic pose un cercle et sa note",
               "mark: a click drops a circle and its note")},
      {tr(en, "Ctrl + molette", "Ctrl + wheel"), tr(en, "zoomer (ou pincer, + et −)", "zoom (or pinch, + and −)")},
      {"0", tr(en, "dessin entier", "fit the drawing")},
      {"L", tr(en, "liaisons : les lettres deux à deux", "joins: letters two by two")},
      {"/", tr(en, "aller à un glyphe ou une paire", "go to a glyph or a pair")},
  };
}

std::string help_title() {
  return std::string(kAppName) + " " + std::string(kAppVersion) + " · " + std::string(kAppMaker);
}

// Both texts are copied to get their closing zero byte. An empty shortcut is passed as null, which
// tells the toolkit that there is none. A disabled item does not report a click.
bool menu_item(bool enabled, std::string_view label, std::string_view shortcut) {
  const std::string l(atlas_text(label)), s(shortcut);  // recent files: shaped names
  return ImGui::MenuItem(l.c_str(), s.empty() ? nullptr : s.c_str(), false, enabled);
}

bool menu_command(std::string_view label, std::string_view shortcut) {
  return menu_item(true, label, shortcut);
}

void draw_file_menu(App& app, TopBarRequests& requests) {
  reserve_width(kFileMenuWidth);
  draw_entries(app, requests, file_menu_entries(app));
}

void draw_review_menu(App& app, TopBarRequests& requests) {
  reserve_width(kReviewMenuWidth);
  draw_entries(app, requests, review_menu_entries(app));
}

void draw_recent_menu(App& app, TopBarRequests& requests) {
  const Palette& p = *app.palette;
  if (app.settings.recent.empty()) {
    styled_label(tr(app.lang, "Aucun fichier récent", "No recent file"), text_style("Body"),
                 p[kTextMuted]);
    return;
  }
  for (std::size_t i = 0; i < app.settings.recent.size(); ++i) {
    const std::vector<std::string>& paths = app.settings.recent[i];
    const RecentLabels labels = recent_labels(paths);
    // The rows share the label "##recent", so the index is what makes their identifiers differ;
    // without it the toolkit would mix up their clicks and hovering.
    ImGui::PushID(static_cast<int>(i));
    const bool chosen = literal_selectable(labels.names, "##recent");
    // Refers to the item drawn last, so it has to follow the selectable directly.
    if (ImGui::IsItemHovered()) name_tooltip(labels.hover);
    ImGui::PopID();
    if (chosen) requests.open_recent = paths;
  }
}

void draw_view_menu(App& app, TopBarRequests& requests) {
  reserve_width(kViewMenuWidth);
  const std::vector<ViewCheck> checks = view_menu_checks(app);
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const ViewCheck& c = checks[i];
    if (i == 1) menu_separator();
    // A copy for the box to flip. The application's own value changes through apply_view_check,
    // which knows where each switch belongs.
    bool on = c.checked;
    ImGui::BeginDisabled(!c.enabled);
    const bool changed = menu_check_box(std::string(c.label).c_str(), &on);
    ImGui::EndDisabled();
    if (!changed) continue;
    apply_view_check(app, requests, c.which, on);
    // A check box leaves the menu open, so several switches can be set in one visit. Joins changes
    // the mode of the whole view, so the menu closes after it.
    if (c.which == ViewSwitch::Joins) ImGui::CloseCurrentPopup();
  }
  if (app.source) {
    menu_separator();
    if (ImGui::BeginMenu(std::string(tr(app.lang, "Styles affichés", "Styles shown")).c_str())) {
      draw_styles_menu(app, requests);
      ImGui::EndMenu();
    }
  }
  menu_separator();
  if (ImGui::BeginMenu(std::string(tr(app.lang, "Thème", "Theme")).c_str())) {
    draw_theme_menu(app, requests);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu(std::string(tr(app.lang, "Langue", "Language")).c_str())) {
    draw_language_menu(app, requests);
    ImGui::EndMenu();
  }
}

// Offers one box for each master of the document. The ticks come from shown_masters, asked once
// before the loop so that the rows agree with each other.
void draw_styles_menu(App& app, TopBarRequests& requests) {
  if (!app.source) return;
  const std::vector<std::size_t> shown = shown_masters(app);
  for (std::size_t m = 0; m < app.source->masters.size(); ++m) {
    bool on = std::find(shown.begin(), shown.end(), m) != shown.end();
    // All boxes are called "##style"; the master's index tells them apart.
    ImGui::PushID(static_cast<int>(m));
    // The box without a label, the master's name beside it as it is.
    bool changed = menu_check_box("##style", &on);
    ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
    // Drawn as separate text because the toolkit treats "##" in a label as the start of a hidden
    // identifier and would cut a name that contains it.
    const std::string_view name = atlas_text(app.source->masters[m].name);
    ImGui::TextUnformatted(name.data(), name.data() + name.size());
    // Tests the name just drawn, so that clicking it works like clicking the box, as with an
    // ordinary labelled check box.
    if (ImGui::IsItemClicked()) changed = true;
    // Passes on which master was clicked and not the new state of its box: `on` is dropped here
    // and the next frame reads the ticks afresh.
    if (changed) requests.style_shown = m;
    ImGui::PopID();
  }
}

// false is a real choice here, Dark, and not the lack of a request; true is Light. Choosing the
// theme already in use still makes a request.
void draw_theme_menu(App& app, TopBarRequests& requests) {
  const bool en = app.lang;
  const bool light = app.settings.theme == Theme::Light;
  if (ImGui::Selectable(std::string(tr(en, "Sombre", "Dark")).c_str(), !light))
    requests.theme = false;
  if (ImGui::Selectable(std::string(tr(en, "Clair", "Light")).c_str(), light))
    requests.theme = true;
}

// As with the theme, false stands for French and true for English. The names are not translated,
// so each can be recognised whatever the current language.
void draw_language_menu(App& app, TopBarRequests& requests) {
  if (ImGui::Selectable("Français", !app.lang)) requests.language = false;
  if (ImGui::Selectable("English", app.lang)) requests.language = true;
}

// The widest key plus 12 points, but at least 56, rounded up to a whole number. A widest key of
// 70.3 gives 82.3 and so 83, while one of 40 leaves 56. One width for all rows lines up the
// descriptions.
float help_key_width(const std::vector<HelpShortcut>& shortcuts) {
  float w = 56;
  for (const HelpShortcut& s : shortcuts) w = std::max(w, text_width(s.key, kMono11) + 12);
  return std::ceil(w);
}

void draw_help_menu(App& app, TopBarRequests& requests) {
  reserve_width(kHelpMenuWidth);
  const Palette& p = *app.palette;
  const bool en = app.lang;
  const UiFont small = text_style("Small");
  styled_label(help_title(), small, p[kTextMuted]);
  styled_label(tr(en, "Gratuit. Tout reste sur votre machine.",
                  "Free. Everything stays on your machine."),
               small, p[kTextMuted]);
  menu_separator();
  const UiFont body = text_style("Body");
  const std::vector<HelpShortcut> shortcuts = help_shortcuts(en);
  const float key_w = help_key_width(shortcuts);
  for (const HelpShortcut& s : shortcuts) {
    // The key in its box, as wide as the widest key, then its description.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Drawing through the draw list does not move the layout cursor, so the empty item claims the
    // 18-point box for it.
    ImGui::Dummy(ImVec2(key_w, 18));
    ImDrawList& d = *ImGui::GetWindowDrawList();
    // The fill comes first, as later shapes cover earlier ones and it would otherwise hide the
    // inner half of the border.
    d.AddRectFilled(at, ImVec2(at.x + key_w, at.y + 18), u32(p[kControlBg]), 3);
    d.AddRect(at, ImVec2(at.x + key_w, at.y + 18), u32(p[kBorder]), 3);
    paint_aligned_text(d, TextAlign::Center, TextAlign::Center, s.key, kMono11, at.x + key_w / 2,
                       at.y + 9, key_w - 4, p[kTextStrong]);
    ImGui::SameLine(0, 10);
    // Keeps the x that SameLine has set and centres the description on the box: a line height of
    // 14 moves it down by 2.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x,
                                     at.y + (18 - line_height(body)) / 2));
    styled_label(s.description, body, p[kText]);
    // Returns to the left edge and below the box. The description may be shorter than the box, and
    // the next row would then start too high: with a spacing of 4 it starts at least 22 points
    // below this one.
    ImGui::SetCursorScreenPos(ImVec2(at.x, std::max(ImGui::GetCursorScreenPos().y, at.y + 18 +
                                                                          ImGui::GetStyle().ItemSpacing.y)));
  }
  menu_separator();
  if (menu_command(tr(en, "Site de Tarvenel", "Tarvenel website"), "")) requests.help_page = true;
}

void draw_menu_bar(App& app, TopBarRequests& requests, float width, float height) {
  // A child window with a menu bar as tall as the frame, centred in the
  // area: the toolkit then places each menu below its title and lets the
  // pointer move from one open menu to the next.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float bar_h = ImGui::GetFrameHeight();
  // With a height of 40 and a bar of 22 the bar starts 9 points down. The original position is
  // kept for the end of the function.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + (height - bar_h) / 2));
  // A colour of 0 is fully transparent, so what lies behind the bar shows through.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0u);
  ImGui::PushStyleColor(ImGuiCol_MenuBarBg, 0u);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::BeginChild("##menus", ImVec2(width, bar_h), false,
                    ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
  // The child window has read these values by now. Popping them before the menus are drawn keeps
  // the zero padding and the clear colours from reaching the opened menus.
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(2);
  if (ImGui::BeginMenuBar()) {
    const bool en = app.lang;
    // Ties each title in both languages to the function that fills its menu, so a new menu takes
    // one more row in the table.
    struct Title {
      std::string_view fr, en;
      void (*content)(App&, TopBarRequests&);
    };
    const Title titles[] = {{"Fichier", "File", draw_file_menu},
                            {"Revue", "Review", draw_review_menu},
                            {"Affichage", "View", draw_view_menu},
                            {"Aide", "Help", draw_help_menu}};
    for (const Title& t : titles) {
      if (ImGui::BeginMenu(std::string(tr(en, t.fr, t.en)).c_str())) {
        t.content(app, requests);
        ImGui::EndMenu();
      }
    }
    ImGui::EndMenuBar();
  }
  // Needed whatever BeginChild returned, unlike EndMenuBar and EndMenu, which belong inside their
  // tests.
  ImGui::EndChild();
  // Goes back to the start and claims the full area, so the layout that follows sees width ×
  // height and not the lower, shifted child window.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(width, height));
}

}  // namespace tv
