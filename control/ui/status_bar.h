#pragma once
// The bottom bar (the notice, the drop invitation or the review keys, and
// at its right end the counts and the background work) and the context
// panel at the top of the side panel's Font page. Both only read the state.

#include <string>
#include <vector>

#include "control/source/context.h"
#include "control/ui/palette.h"
#include "control/ui/panels.h"

namespace tv {

struct App;
struct FontSession;

// A label of the bar: its text in palette colour `color`.
struct BarItem {
  std::string text;
  PaletteEntry color = kTextMuted;
  bool operator==(const BarItem&) const = default;
};

// One label in the monospace family at size 11.
void small_label(const std::string& text, Rgba color);

// The left label: the notice, else the drop invitation, else the keys.
BarItem key_hints_item(const App& app);
// The status line's items, the rightmost first.
std::vector<BarItem> status_line_items(const App& app);
// "1,234 glyphs · 3 style(s) · UPM 1000".
std::string status_counts_text(const App& app);
// "measuring joins 50%", or empty once every unit is measured.
std::string measure_progress_text(const App& app);
// The units per em in their shortest decimal form.
std::string upm_text(double units_per_em);

// The Font page's lines under the family heading.
std::string context_status_text(const ContextStatus& status, bool english);
// Why the build failed in the compiler's own words, or why a font per
// master stands for the variable font; empty without either.
std::string context_cause_text(const ContextStatus& status, bool english);
std::string context_counts_text(const FontSession& session, bool joins_mode, bool english);

// The box saying where another instance's version of the review was kept:
// over the bottom of `area`, wrapped within it, until its close button is
// clicked. It takes no key. Returns its rectangle (empty when not shown).
Rect draw_kept_copy_notice(App& app, const Rect& area);

// The bar's content inside the bottom panel.
void draw_status_bar_content(App& app);
void draw_context_panel(const Palette& p, const FontSession& session, bool english,
                        bool joins_mode);

}  // namespace tv
