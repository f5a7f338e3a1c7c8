#pragma once
// The menu bar of the top panel: File, Review, View and Help. An entry
// never acts while the menu is drawn; it sets a request that the frame
// carries out after the top panel. Only the display switches of the View
// menu change their values at once.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "control/ui/frame.h"

namespace tv {

struct App;

// One row of the File or the Review menu.
struct MenuEntry {
  enum class Kind { Command, Separator, Recent };
  Kind kind = Kind::Command;
  std::string_view label;
  std::string_view shortcut;  // empty: none
  bool enabled = true;
  bool TopBarRequests::*sets = nullptr;  // the request of a command
};

std::vector<MenuEntry> file_menu_entries(const App& app);
std::vector<MenuEntry> review_menu_entries(const App& app);

// The check boxes of the View menu, top to bottom.
enum class ViewSwitch { Joins, Points, Context, Ghost, Before };
struct ViewCheck {
  ViewSwitch which;
  std::string_view label;
  bool checked = false;
  bool enabled = true;
};
std::vector<ViewCheck> view_menu_checks(const App& app);
// The user changed a View check box to `on`: the joins box asks for the
// mode (and the caller closes the menu), the others write their value.
void apply_view_check(App& app, TopBarRequests& requests, ViewSwitch which, bool on);

// A row of key help in the Help menu.
struct HelpShortcut {
  std::string_view key;
  std::string_view description;
};
std::vector<HelpShortcut> help_shortcuts(bool english);
// The width of the Help menu's key boxes: the widest key fits whole.
float help_key_width(const std::vector<HelpShortcut>& shortcuts);
// "Tarvenel Control 1.2.0 · " and the maker.
std::string help_title();

// Widths of the menus' contents and of the menu area of the top bar.
inline constexpr float kFileMenuWidth = 250;
inline constexpr float kReviewMenuWidth = 270;
inline constexpr float kViewMenuWidth = 240;
inline constexpr float kHelpMenuWidth = 260;
// The vertical padding of the menus' check boxes, which keeps them as tall
// as a text row.
inline constexpr float kMenuCheckPadding = 1;
inline float menu_area_width(bool english) { return english ? 196.0f : 238.0f; }

// A command entry, greyed and inert when disabled; true when chosen (the
// menu then closes).
bool menu_item(bool enabled, std::string_view label, std::string_view shortcut);
bool menu_command(std::string_view label, std::string_view shortcut);

// The four menu titles in a row, at the current place of the layout, in
// an area of the given size; their menus open below them.
void draw_menu_bar(App& app, TopBarRequests& requests, float width, float height);

void draw_file_menu(App& app, TopBarRequests& requests);
void draw_review_menu(App& app, TopBarRequests& requests);
void draw_view_menu(App& app, TopBarRequests& requests);
void draw_help_menu(App& app, TopBarRequests& requests);
void draw_recent_menu(App& app, TopBarRequests& requests);
void draw_styles_menu(App& app, TopBarRequests& requests);
void draw_theme_menu(App& app, TopBarRequests& requests);
void draw_language_menu(App& app, TopBarRequests& requests);

}  // namespace tv
