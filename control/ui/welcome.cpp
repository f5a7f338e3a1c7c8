/*
 * Fills the central panel with the review canvas when a document is open, and with the start page
 * otherwise. The page is rebuilt each frame in three stages: its wrapped texts are measured,
 * welcome_geometry turns those heights into positions, and the painting uses these positions.
 * Clicks are noted during the painting and carried out at its end, because opening a font can
 * change the settings the page is reading. The end-of-list card is handed to the canvas as a
 * callback; it follows the ImGui cursor instead of computed positions.
 */
#include "control/ui/welcome.h"

#include <imgui.h>

#include "control/ui/draw.h"
#include "control/ui/theme.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <optional>

#include "control/app/app.h"
#include "control/app/documents.h"
#include "control/app/notice.h"
#include "control/app/passes.h"
#include "control/app/text.h"
#include "control/source/path_text.h"
#include "control/view/canvas.h"
#include "control/ui/fonts.h"
#include "control/ui/widgets.h"

namespace tv {

namespace {


// Each font is shared by the call that measures a text and the call that paints it. Using
// different fonts for the two would make the reserved height wrong.
const UiFont kTitle{22, UiFamily::Semibold};
const UiFont kParagraph{15, UiFamily::Proportional};
const UiFont kCardText{13, UiFamily::Proportional};
const UiFont kCardTitle{15, UiFamily::Semibold};
const UiFont kMono10{10, UiFamily::Monospace};
const UiFont kMono11{11, UiFamily::Monospace};
const UiFont kStepTitle{13.5f, UiFamily::Semibold};
const UiFont kStepBody{12.5f, UiFamily::Proportional};
const UiFont kRecentName{13.5f, UiFamily::Proportional};
const UiFont kHint{13, UiFamily::Proportional};

// Holds both languages side by side, so the choice is made anew at each draw and a language change
// needs no rebuilding.
struct Card {
  const char* title_fr;
  const char* title_en;
  const char* text_fr;
  const char* text_en;
};
// The order carries meaning: index 0 opens the font dialog and gets the shortcut and the permanent
// accent border, index 1 opens the folder chooser. Another card would also need room in card_x,
// card_clicked, the loops and the card width.
const Card kCards[2] = {
    {"Ouvrir une fonte…", "Open a font…",
     "Tarvenel, Glyphs, UFO, designspace : tous les masters côte à côte. Ou un ou plusieurs TTF, "
     "OTF, WOFF : un fichier par style, une fonte variable avec ses instances.",
     "Tarvenel, Glyphs, UFO, designspace: every master side by side. Or one or more TTF, OTF, "
     "WOFF files: one file per style, a variable font with its instances."},
    {"Ouvrir un dossier UFO…", "Open a UFO folder…",
     "Un .ufo est un dossier : choisissez-le ici. Un .designspace s'ouvre avec Ouvrir, ses UFO à "
     "côté de lui.",
     "A .ufo is a folder: pick it here. A .designspace opens with Open, its UFOs next to it."},
};

struct Step {
  const char* number;
  const char* title_fr;
  const char* title_en;
  const char* body_fr;
  const char* body_en;
};
// The count of three is repeated in step_x, in the step width and in the painting loop, so they
// have to change together.
const Step kSteps[3] = {
    {"01", "Ouvrez la fonte", "Open the font",
     "Un .tarvenel ou un .glyphs ouvre tous ses masters côte à côte. Plusieurs TTF ou OTF "
     "s'affichent comme autant de styles, un par colonne.",
     "A .tarvenel or .glyphs file opens every master side by side. Several TTF or OTF files show "
     "as as many styles, one per column."},
    {"02", "Passez ou signalez", "Approve or flag",
     "Espace valide et passe au suivant. X marque le glyphe à corriger, N ajoute une note. La "
     "revue s'enregistre au fur et à mesure.",
     "Space approves and moves on. X marks the glyph to fix, N adds a note. The review saves as "
     "you go."},
    {"03", "Exportez la liste", "Export the list",
     "Un fichier JSON donne chaque glyphe à corriger, son code et votre note. Après les "
     "corrections, une nouvelle passe ne montre que ce qui a bougé.",
     "A JSON file gives each glyph to fix, its code and your note. After the fixes, a new pass "
     "shows only what moved."},
};

// Returns one of the two pointers without copying, so both texts must outlive the use of the
// result. The literals passed here do.
const char* tr_c(bool english, const char* fr, const char* en) { return english ? en : fr; }

// Measures without drawing: FLT_MAX lifts the limit on line length, while the next argument is the
// width at which lines wrap. The text goes through atlas_text first, as it does in paint_wrapped,
// so that both work on the same characters. Without a font the height is 0.
float wrapped_height(std::string_view text, UiFont font, float width) {
  text = atlas_text(text);
  ImFont* f = font_for(font);
  if (!f) return 0;
  return f->CalcTextSizeA(font.size, FLT_MAX, width, text.data(), text.data() + text.size()).y;
}

// The width has to be the one given to wrapped_height. A narrower one could break into more lines
// than the layout left room for and run into the part below.
void paint_wrapped(ImDrawList& d, std::string_view text, UiFont font, float x, float y,
                   float width, Rgba color) {
  text = atlas_text(text);
  d.AddText(font_for(font), font.size, v2(x, y), u32(color), text.data(),
            text.data() + text.size(), width);
}

// Passes no wrap width, so a long text runs on to the right until the clip rectangle cuts it.
void paint_line(ImDrawList& d, std::string_view text, UiFont font, float x, float y,
                Rgba color) {
  text = atlas_text(text);
  d.AddText(font_for(font), font.size, v2(x, y), u32(color), text.data(),
            text.data() + text.size());
}

// A click-sensitive area at an absolute place; true when clicked.
bool sense(const char* id, int index, const Rect& r, bool* hovered) {
  ImGui::SetCursorScreenPos(v2(r.x, r.y));
  ImGui::PushID(id);
  // The areas share the label "##area", so the name and the index together keep their ImGui IDs
  // apart. Card 1 and recent row 1 differ by name, the two cards by index.
  ImGui::PushID(index);
  // ImGui asserts on an invisible button with a zero side, hence the minimum of one pixel.
  const bool clicked = ImGui::InvisibleButton("##area", v2(std::max(r.w, 1.0f), std::max(r.h, 1.0f)));
  *hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImGui::PopID();
  return clicked;
}

// The cast accepts both the char result of u8string in C++17 and the char8_t result in C++20. The
// temporary string lives until the end of the full expression, long enough for the copy.
std::string display_path(const std::filesystem::path& p) {
  return std::string(reinterpret_cast<const char*>(p.u8string().c_str()));
}

}  // namespace

// Pure arithmetic on the panel and the measured heights, with no ImGui call. For a panel of 1000
// by 800 at the origin, w is 760, x0 is 120 and y0 is 72; the cards are 372 wide and start at 120
// and 508.
WelcomeGeometry welcome_geometry(const Rect& panel, float paragraph_h, float tallest_card_text,
                                 float tallest_step_body, std::size_t recent_entries) {
  WelcomeGeometry g;
  // Keeps 32 of margin on each side until a limit applies. In a panel narrower than 384 the column
  // stays 320 wide, and below 320 it sticks out on both sides, where the page's clip rectangle
  // cuts it.
  g.w = std::clamp(panel.w - 64, 320.0f, 760.0f);
  g.x0 = panel.x + panel.w / 2 - g.w / 2;
  g.y0 = panel.y + std::clamp(0.09f * panel.h, 28.0f, 84.0f);
  // The logo is painted 40 high and standing on its baseline, so its top comes out near y0.
  g.logo_baseline = g.y0 + 40;
  g.title_y = g.y0 + 56;
  g.paragraph_y = g.y0 + 90;
  g.cards_y = g.y0 + 90 + paragraph_h + 30;
  g.card_w = (g.w - 16) / 2;
  for (int i = 0; i < 2; ++i) g.card_x[i] = g.x0 + i * (g.card_w + 16);
  // The card text starts 68 below the card's top, so 84 leaves 16 under the tallest one. The
  // minimum of 110 matters only for texts lower than 26.
  g.card_h = std::max(tallest_card_text + 84, 110.0f);
  g.steps_heading_y = g.cards_y + g.card_h + 34;
  g.steps_y = g.steps_heading_y + 32;
  // Three columns with two gaps of 16: a column of 760 gives steps about 242.7 wide.
  g.step_w = (g.w - 32) / 3;
  for (int i = 0; i < 3; ++i) g.step_x[i] = g.x0 + i * (g.step_w + 16);
  // From here y is the running bottom of the page. The 22 is the offset at which the step bodies
  // are painted, and 30 is the space after them.
  float y = g.steps_y + 22 + tallest_step_body + 30;
  g.recent_rows = std::min(recent_entries, kWelcomeRecentLimit);
  // Without recent entries the heading and row positions stay 0 and must not be used; the hint
  // then moves up into their place.
  if (g.recent_rows > 0) {
    g.recent_heading_y = y;
    g.recent_rows_y = y + 20;
    // The 34 is the row height used again in draw_welcome_page. Three rows take 102, then 24 of
    // space before the hint.
    y = g.recent_rows_y + 34.0f * g.recent_rows + 24;
  }
  g.hint_y = y;
  return g;
}

// For "/a/x.ttf" and "/a/y.ttf" the names are "x.ttf, y.ttf", the folder is "/a" and the hover
// text has two lines. A path that yields no name is left out of the names but kept in the hover
// text. An empty list gives three empty strings.
RecentLabels recent_labels(const std::vector<std::string>& paths) {
  RecentLabels l;
  for (const std::string& path : paths) {
    const std::string name = file_name(path);
    if (!name.empty()) {
      if (!l.names.empty()) l.names += ", ";
      l.names += name;
    }
    if (!l.hover.empty()) l.hover += '\n';
    l.hover += path;
  }
  // Files from several folders still show one folder, that of the first path, even if that path
  // gave no name.
  if (!paths.empty()) l.folder = display_path(std::filesystem::path(paths.front()).parent_path());
  return l;
}

// Must run inside an ImGui window, since it paints into that window's draw list and places its
// click areas there. The panel is given in screen coordinates.
void draw_welcome_page(App& app, const Rect& panel) {
  const bool en = app.lang;
  const Palette& p = *app.palette;
  ImDrawList& d = *ImGui::GetWindowDrawList();
  d.PushClipRect(v2(panel.x, panel.y), v2(panel.right(), panel.bottom()), true);

  // Repeats the clamp of welcome_geometry, which can't supply the width yet because it needs the
  // heights measured with it. The two formulas, and the card and step widths derived from them
  // below, have to stay equal.
  const float w0 = std::clamp(panel.w - 64, 320.0f, 760.0f);
  const char* paragraph =
      tr_c(en,
           "Chaque glyphe s'affiche dans toutes ses graisses, entre ses lignes de métrique et dans "
           "un mot. Espace pour valider, X pour signaler. À la fin, un fichier JSON liste ce qui "
           "reste à corriger.",
           "Each glyph shows in every weight, between its metric lines and inside a word. Space to "
           "approve, X to flag. At the end, a JSON file lists what is left to fix.");
  const float hp = wrapped_height(paragraph, kParagraph, w0);
  const float cw0 = (w0 - 16) / 2;
  float tallest_card = 0;
  // All texts are measured so that the cards share one height, set by the longest in the current
  // language. The 32 is the padding of 16 on each side.
  for (const Card& c : kCards)
    tallest_card = std::max(tallest_card, wrapped_height(tr_c(en, c.text_fr, c.text_en),
                                                         kCardText, cw0 - 32));
  const float c30 = (w0 - 32) / 3;
  float tallest_step = 0;
  for (const Step& s : kSteps)
    tallest_step =
        std::max(tallest_step, wrapped_height(tr_c(en, s.body_fr, s.body_en), kStepBody, c30));
  // A reference into the settings, valid only while the list is left alone; this is one more
  // reason to delay the clicks.
  const std::vector<std::vector<std::string>>& recent = app.settings.recent;
  const WelcomeGeometry g = welcome_geometry(panel, hp, tallest_card, tallest_step, recent.size());

  paint_logo(app, d, g.x0, g.logo_baseline, 40);
  paint_line(d, tr_c(en, "Relisez vos fontes, glyphe par glyphe.",
                     "Proofread your fonts, glyph by glyph."),
             kTitle, g.x0, g.title_y, p[kTextStrong]);
  paint_wrapped(d, paragraph, kParagraph, g.x0, g.paragraph_y, g.w, p[kTextMuted]);

  bool card_clicked[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    const float x = g.card_x[i], y = g.cards_y;
    bool hovered = false;
    // The button comes before the painting because the fill and the border depend on its hover
    // state. It draws nothing itself, so the order hides nothing.
    card_clicked[i] = sense("welcome-card", i, Rect{x, y, g.card_w, g.card_h}, &hovered);
    const ImVec2 a = v2(x, y), b = v2(x + g.card_w, y + g.card_h);
    d.AddRectFilled(a, b, u32(hovered ? p[kControlBg] : p[kPanelBg]), 6);
    d.AddRect(a, b, u32(i == 0 || hovered ? p[kAccent] : p[kBorder]), 6, 0, 1);
    const Rect icon{x + 16, y + 14, 18, 18};
    if (i == 0) {
      paint_tool_icon(d, icon, ToolIcon::Image, p[kTextStrong]);
      paint_aligned_text(d, TextAlign::End, TextAlign::Start, "Ctrl+O", kMono11, x + g.card_w - 16,
                         y + 16, FLT_MAX, p[kTextMuted]);
    } else {
      paint_icon(d, icon, IconKind::Folder, p[kTextStrong]);
    }
    const Card& c = kCards[i];
    paint_line(d, tr_c(en, c.title_fr, c.title_en), kCardTitle, x + 16, y + 44, p[kTextStrong]);
    paint_wrapped(d, tr_c(en, c.text_fr, c.text_en), kCardText, x + 16, y + 68, g.card_w - 32,
                  p[kTextMuted]);
  }

  paint_line(d, tr_c(en, "COMMENT ÇA MARCHE", "HOW IT WORKS"), kMono10, g.x0, g.steps_heading_y,
             p[kTextMuted]);
  rule(d, v2(g.x0, g.steps_heading_y + 20.5f), v2(g.x0 + g.w, g.steps_heading_y + 20.5f),
            u32(p[kSeparator]));
  for (int i = 0; i < 3; ++i) {
    const Step& s = kSteps[i];
    const float x = g.step_x[i];
    paint_line(d, s.number, kMono11, x, g.steps_y + 1, p[kAccent]);
    paint_line(d, tr_c(en, s.title_fr, s.title_en), kStepTitle, x + 26, g.steps_y,
               p[kTextStrong]);
    paint_wrapped(d, tr_c(en, s.body_fr, s.body_en), kStepBody, x, g.steps_y + 22, g.step_w,
                  p[kTextMuted]);
  }

  std::optional<std::size_t> recent_clicked;
  if (g.recent_rows > 0) {
    paint_line(d, tr_c(en, "RÉCENTS", "RECENT"), kMono10, g.x0, g.recent_heading_y,
               p[kTextMuted]);
    rule(d, v2(g.x0, g.recent_heading_y + 20.5f), v2(g.x0 + g.w, g.recent_heading_y + 20.5f),
              u32(p[kSeparator]));
    for (std::size_t i = 0; i < g.recent_rows; ++i) {
      // Uses the same 34 as welcome_geometry; a different value would make the rows overlap the
      // hint or leave a hole.
      const Rect row{g.x0, g.recent_rows_y + 34.0f * i, g.w, 34};
      bool hovered = false;
      if (sense("welcome-recent", static_cast<int>(i), row, &hovered)) recent_clicked = i;
      if (hovered) d.AddRectFilled(v2(row.x, row.y), v2(row.right(), row.bottom()), u32(p[kControlBg]));
      rule(d, v2(row.x, row.bottom() - 0.5f), v2(row.right(), row.bottom() - 0.5f),
                u32(p[kSeparator]));
      const RecentLabels labels = recent_labels(recent[i]);
      const float cy = row.y + row.h / 2;
      // The names get at most half the column, and the rectangle returned tells where they end.
      // With x0 at 0 and a width of 760, names cut at 380 end at 390 or earlier, which leaves the
      // folder 330. Aligned to end at 750, it starts no further left than 420.
      const Rect left = paint_aligned_text(d, TextAlign::Start, TextAlign::Center, labels.names,
                                           kRecentName, g.x0 + 10, cy, g.w / 2, p[kText]);
      paint_aligned_text(d, TextAlign::End, TextAlign::Center, labels.folder, kMono11,
                         g.x0 + g.w - 10,
                         cy, (g.x0 + g.w) - left.right() - 40, p[kTextFaint]);
      if (hovered) name_tooltip(labels.hover);
    }
  }
  paint_line(d, tr_c(en, "Glissez une fonte sur la fenêtre pour l'ouvrir. Gratuit ; rien ne quitte "
                         "votre machine.",
                     "Drop a font on the window to open it. Free; nothing leaves your machine."),
             kHint, g.x0, g.hint_y, p[kTextFaint]);
  d.PopClipRect();

  // Only now, with the whole page drawn, what was clicked runs.
  if (card_clicked[0]) open_font_dialog(app);
  if (card_clicked[1]) choose_ufo_folder(app);
  // The index is checked again because an action run just above may have shortened the list.
  if (recent_clicked && *recent_clicked < app.settings.recent.size()) {
    // Copies the entry, since a reference would dangle if opening the files reordered or replaced
    // the recent list.
    const std::vector<std::string> paths = app.settings.recent[*recent_clicked];
    open_paths(app, paths);
  }
}

void draw_central_panel(App& app, const Rect& panel, bool document_open) {
  if (document_open) {
    // The lambda casts the canvas's font family straight to UiFamily, so the two enums must list
    // matching families under the same values.
    draw_review_canvas(
        app,
        [](FontFamily family, float size) { return font_for(static_cast<UiFamily>(family), size); },
        draw_end_of_list_card);
    return;
  }
  draw_welcome_page(app, panel);
}

// Seen means approved plus to fix, so a glyph must not be counted in both. With 1146 approved, 58
// to fix and 3310 in total, the English text is "1,204 / 3,310 seen · 58 to fix".
std::string end_of_list_counts(std::uint64_t approved, std::uint64_t to_fix,
                               std::uint64_t total, bool english) {
  return format_thousands(approved + to_fix, english) + " / " + format_thousands(total, english) +
         (english ? " seen · " : " vus · ") + format_thousands(to_fix, english) +
         (english ? " to fix" : " à corriger");
}

// Lays itself out from the current cursor across the available width, so the caller decides its
// place by setting the cursor and the window or child around it.
void draw_end_of_list_card(App& app, std::string_view title, std::uint64_t approved,
                           std::uint64_t to_fix, std::uint64_t total) {
  const Palette& p = *app.palette;
  const bool en = app.lang;
  ImDrawList& d = *ImGui::GetWindowDrawList();
  const float left = ImGui::GetCursorScreenPos().x;
  const float width = ImGui::GetContentRegionAvail().x;
  // Text painted through the draw list doesn't move the ImGui cursor. The Dummy takes up the
  // line's height so that the next item lands below it.
  auto centred_line = [&](std::string_view text, UiFont font, Rgba color) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    paint_aligned_text(d, TextAlign::Center, TextAlign::Start, text, font, left + width / 2, at.y, width,
                       color);
    ImGui::Dummy(v2(width, line_height(font)));
  };
  centred_line(title, UiFont{15, UiFamily::Semibold}, p[kText]);
  ImGui::Dummy(v2(0, 6));
  centred_line(end_of_list_counts(approved, to_fix, total, en), kMono11, p[kTextMuted]);
  ImGui::Dummy(v2(0, 14));

  // Centres the buttons as if they were 330 wide together, whatever their labels or number. A
  // width of 400 gives a lead of 35, and anything under 330 starts at the left edge. The lead is
  // rounded to 1/32 of a pixel.
  const float lead = std::max((width - 330) / 2, 0.0f);
  ImGui::Dummy(v2(std::round(lead * 32) / 32, 24));
  ImGui::SameLine(0, 0);
  const char* show_all_label = tr_c(en, "Tout afficher", "Show everything");
  // The state is asked for by label before the button exists, because its colours must be pushed
  // first. The label and the ID scope must therefore be those of the button below.
  const WidgetVisuals& v = visuals_of(current_theme_style(), control_state(show_all_label));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, u32(v.foreground.color));
  ImGui::PushStyleColor(ImGuiCol_Button, u32(p[kControlBg]));
  ImGui::PushStyleColor(ImGuiCol_Border, u32(v.border.color));
  const bool show_all = ImGui::Button(show_all_label, v2(0, 24));
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar();
  bool pass = false;
  // With nothing to fix there is nothing to put in a new pass, so the second button is left out.
  if (to_fix > 0) {
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, u32(p[kOnAccent]));
    ImGui::PushStyleColor(ImGuiCol_Button, u32(p[kAccent]));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, u32(p[kAccentSoft]));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, u32(p[kAccentSoft]));
    const char* label =
        app.joins_mode
            ? tr_c(en, "Nouvelle passe avec les paires à corriger", "New pass with the pairs to fix")
            : tr_c(en, "Nouvelle passe avec les glyphes à corriger",
                   "New pass with the glyphs to fix");
    pass = ImGui::Button(label, v2(0, 24));
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
  }
  // The group filter is cleared along with the status filter, as either one alone could still hide
  // rows.
  if (show_all) {
    app.status_filter = ReviewFilter::All;
    app.group_filter.reset();
    app.stay = false;
  }
  if (pass) new_pass(app);
}

}  // namespace tv
