// Nothing typed is lost or misplaced: the note box, the mark-note editor and
// the go-to box in whole frames of the window without a window, with the
// keys given to the toolkit as the window gives them.

#include <SDL_keycode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/moves.h"
#include "control/ui/command_bar.h"
#include "control/ui/fonts.h"
#include "control/ui/frame.h"
#include "control/ui/panels.h"
#include "control/review/store.h"
#include "control/view/text_field.h"
#include "core/base/utf8.h"
#include "support.h"

namespace tv {
namespace typed_text_test {
namespace {

using ui_test::app_with_rows;
using ui_test::installed_font_holds;
using ui_test::DataDir;
using ui_test::RecordingFrame;
using ui_test::Toolkit;

// The toolkit's key slots used here: the SDL key codes, as its SDL
// back end maps them.
constexpr int kEnter = 13, kEscape = 27, kV = 'v';

class TypedText : public ::testing::Test {
 protected:
  DataDir data;
  Toolkit toolkit;
  RecordingFrame window;
  std::unique_ptr<App> app = app_with_rows(3, data);

  void SetUp() override {
    window.feed_toolkit = true;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    io.KeyMap[ImGuiKey_Escape] = kEscape;
    io.KeyMap[ImGuiKey_V] = kV;
    map_clipboard_through_fields();
    app->lang = true;
    frame();  // the panels appear
  }

  void frame(std::vector<InputEvent> input = {}) {
    window.next_input(std::move(input));
    update_frame(*app, window);
    ImGui::Render();
  }
  void type(const std::string& text) { frame({text_input(text)}); }
  // A key held for a frame, then released, as a person presses it.
  void press(int key, bool ctrl = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeysDown[key] = true;
    frame();
    io.KeysDown[key] = false;
    io.KeyCtrl = false;
    frame();
  }
  void click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    for (bool down : {false, true, false}) {
      io.MouseDown[0] = down;
      frame();
    }
    io.MousePos = ImVec2(-1, -1);
    frame();
  }
  bool field_has_keyboard() const { return ImGui::GetActiveID() != 0; }
  // Asks for a field and waits until it has the keyboard.
  void open(bool App::*request) {
    app.get()->*request = true;
    for (int i = 0; i < 4 && (app.get()->*request || !field_has_keyboard()); ++i) frame();
    ASSERT_TRUE(field_has_keyboard());
  }
  void open_note() { open(&App::focus_note); }
  void open_mark_note() {
    add_mark(*app, 0, "Regular", 50, 50);
    for (int i = 0; i < 4 && (app->focus_mark_note || !field_has_keyboard()); ++i) frame();
    ASSERT_TRUE(field_has_keyboard());
  }
  std::string note_of_row(std::size_t row) const {
    const Entry* e = find_entry(*app, row);
    return e ? e->n : "(no entry)";
  }
  std::string mark_note(std::size_t row, std::size_t k) const {
    const Entry* e = find_entry(*app, row);
    return e && k < e->m.size() ? e->m[k].n : "(no mark)";
  }
  // Somewhere that takes no click: the status bar.
  ImVec2 elsewhere() const { return ImVec2(600, window.height - 8); }
};

enum class Leave { Escape, ClickElsewhere, Enter };
const char* name(Leave l) {
  switch (l) {
    case Leave::Escape: return "Escape";
    case Leave::ClickElsewhere: return "click elsewhere";
    case Leave::Enter: return "Enter";
  }
  return "";
}

TEST_F(TypedText, TheNoteBoxKeepsWhatWasTypedHoweverItIsLeft) {
  for (Leave leave : {Leave::Escape, Leave::ClickElsewhere, Leave::Enter}) {
    SCOPED_TRACE(name(leave));
    set_entry(*app, 0, std::nullopt, std::nullopt);
    app->position = 0;
    app->note_text.clear();
    frame();
    open_note();
    type("stem too thin");
    ASSERT_EQ(note_of_row(0), "stem too thin");
    if (leave == Leave::Escape) press(kEscape);
    if (leave == Leave::ClickElsewhere) click(elsewhere());
    if (leave == Leave::Enter) press(kEnter);
    frame();
    EXPECT_FALSE(field_has_keyboard());
    EXPECT_EQ(entry_status_of_row(*app, 0), "fix");
    EXPECT_EQ(note_of_row(0), "stem too thin");
    EXPECT_EQ(app->position, leave == Leave::Enter ? 1u : 0u);
  }
}

TEST_F(TypedText, EscapeKeepsANoteThatWasThereBeforeAndWhatWasAdded) {
  set_entry(*app, 0, std::string(kStatusFix), std::string("thin"));
  app->note_text = "thin";
  frame();
  open_note();
  type(" stem");
  press(kEscape);
  EXPECT_EQ(note_of_row(0), "thin stem");
  EXPECT_EQ(app->note_text, "thin stem");
}

TEST_F(TypedText, TheMarkNoteKeepsWhatWasTypedHoweverItIsLeft) {
  for (Leave leave : {Leave::Escape, Leave::ClickElsewhere, Leave::Enter}) {
    SCOPED_TRACE(name(leave));
    set_entry(*app, 0, std::nullopt, std::nullopt);
    frame();
    open_mark_note();
    type("corner too sharp");
    ASSERT_EQ(mark_note(0, 0), "corner too sharp");
    if (leave == Leave::Escape) press(kEscape);
    if (leave == Leave::ClickElsewhere) click(elsewhere());
    if (leave == Leave::Enter) press(kEnter);
    frame();
    EXPECT_FALSE(field_has_keyboard());
    EXPECT_EQ(mark_note(0, 0), "corner too sharp");
    ASSERT_NE(find_entry(*app, 0), nullptr);
    EXPECT_EQ(find_entry(*app, 0)->m.size(), 1u);
  }
}

// Notes of characters beyond 16 bits and of scripts drawn shaped, put into
// the box in every way there is.
TEST_F(TypedText, ANoteComesBackExactlyAsItWasGiven) {
  const std::vector<std::string> notes = {
      "ok \U0001F642 fine",   // an emoji
      "\U0001D400",           // mathematical bold A
      "\U00020000",           // a CJK ideograph of the second plane
      "\u0644\u0627 \u0645\u0631\u062D\u0628\u0627",  // Arabic
      "\u0915\u094D\u0937 \u0928\u092E\u0938\u094D\u0924\u0947",  // Devanagari
      "\uEB00 \U0001F642 \uEB01",  // private-use characters beside one
  };
  enum class Way { FocusThenEnter, FocusThenTypeX, Typed, Pasted };
  const std::pair<Way, const char*> ways[] = {{Way::FocusThenEnter, "focus then Enter"},
                                              {Way::FocusThenTypeX, "focus then type x"},
                                              {Way::Typed, "typed"},
                                              {Way::Pasted, "pasted"}};
  for (const std::string& note : notes) {
    for (const auto& [way, what] : ways) {
      SCOPED_TRACE(note + " " + what);
      app->position = 0;
      const bool given = way == Way::FocusThenEnter || way == Way::FocusThenTypeX;
      // Given: as `--note=` or an import leaves it, shown in the box.
      set_entry(*app, 0, given ? std::optional<std::string>(kStatusFix) : std::nullopt,
                given ? std::optional<std::string>(note) : std::nullopt);
      app->note_text = given ? note : "";
      frame();
      open_note();
      frame();  // focused and not edited: nothing changes
      EXPECT_EQ(note_of_row(0), given ? note : "(no entry)");
      std::string expected = note;
      if (way == Way::FocusThenTypeX) {
        type("x");
        expected += "x";
      }
      if (way == Way::Typed) type(note);
      if (way == Way::Pasted) {
        // On the clipboard as another program put it there.
        ImGui::SetClipboardText(field_form(note).c_str());
        press(kV, true);
      }
      press(kEnter);
      EXPECT_EQ(note_of_row(0), expected);
    }
  }
}

// Pasted text with line breaks and tabs is stored exactly: the box is one
// line high, Enter still ends the note. The mark's note keeps them too; the
// go-to box, over names, drops them as it always did.
TEST_F(TypedText, APastedNoteKeepsItsLineBreaksAndTabs) {
  const std::vector<std::string> pasted = {
      "a\nb", "a\tb", "a\r\nb", "a\rb", "\u0628\u0627\u0628\u2190\u0627\tgap at join\n\u0628\u062A\u0628\u2190\u062A\tno note",
      "first line\nsecond \U0001F642 line\n\tindented",
  };
  for (const std::string& text : pasted) {
    SCOPED_TRACE(text);
    app->position = 0;
    set_entry(*app, 0, std::nullopt, std::nullopt);
    app->note_text.clear();
    frame();
    open_note();
    ImGui::SetClipboardText(field_form(text).c_str());
    press(kV, true);
    EXPECT_EQ(app->note_text, text);
    press(kEnter);
    EXPECT_EQ(note_of_row(0), text);
    EXPECT_EQ(app->position, 1u);
    // Shown again in the box and edited: the breaks stay.
    app->position = 0;
    frame();
    open_note();
    type("!");
    press(kEnter);
    EXPECT_EQ(note_of_row(0), text + "!");

    set_entry(*app, 0, std::nullopt, std::nullopt);
    app->position = 0;
    app->note_text.clear();
    frame();
    open_mark_note();
    ImGui::SetClipboardText(field_form(text).c_str());
    press(kV, true);
    press(kEnter);
    EXPECT_EQ(mark_note(0, 0), text);
  }
  frame({key_down('/', {}, "/"), text_input("/")});
  frame();
  ASSERT_TRUE(field_has_keyboard());
  ImGui::SetClipboardText("g\n2\t");
  press(kV, true);
  EXPECT_EQ(app->goto_text, "g2");
}

// Longer than the field's first buffer, with characters beyond 16 bits
// among the first typed, at once and a piece at a time.
TEST_F(TypedText, ALongNoteWithCharactersBeyondSixteenBitsIsKeptWhole) {
  const std::string note = "ok \U0001F642 \U0001D400 \U00020000 and then some more words";
  for (bool at_once : {true, false}) {
    SCOPED_TRACE(at_once ? "at once" : "piece by piece");
    app->position = 0;
    set_entry(*app, 0, std::nullopt, std::nullopt);
    app->note_text.clear();
    frame();
    open_note();
    if (at_once) {
      type(note);
    } else {
      for (std::size_t pos = 0; pos < note.size();) {
        const std::size_t start = pos;
        next_utf8(note, pos);
        type(note.substr(start, pos - start));
      }
    }
    EXPECT_EQ(app->note_text, note);
    press(kEnter);
    EXPECT_EQ(note_of_row(0), note);
  }
}

// The glyphs of the toolkit's "?" that the window holding the keyboard
// draws, in any of the atlas' fonts: a quad has one corner at its glyph's
// top-left texture point.
int question_marks_drawn() {
  const ImGuiWindow* window = ImGui::GetCurrentContext()->ActiveIdWindow;
  if (!window) return -1;
  std::vector<ImVec2> corners;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
    if (const ImFontGlyph* g = font->FindGlyphNoFallback('?')) corners.push_back(ImVec2(g->U0, g->V0));
  int n = 0;
  for (const ImDrawVert& v : window->DrawList->VtxBuffer)
    for (const ImVec2& c : corners)
      if (v.uv.x == c.x && v.uv.y == c.y) ++n;
  return n;
}

// How many pixels of a glyph's place in the atlas have ink.
int ink_of(const ImFontGlyph& g) {
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  int n = 0;
  for (int y = static_cast<int>(g.V0 * h); y < static_cast<int>(g.V1 * h); ++y)
    for (int x = static_cast<int>(g.U0 * w); x < static_cast<int>(g.U1 * w); ++x)
      n += pixels[y * w + x] > 0;
  return n;
}

// Typed, a character beyond 16 bits shows in the box as itself wherever an
// installed font draws it; only one that no font draws is the toolkit's "?".
// A stand-in that another shown text holds as it is (earlier tests of this
// run type private-use characters) keeps that text's glyph; characters met
// here for the first time are given stand-ins that none holds.
TEST_F(TypedText, CharactersBeyondSixteenBitsShowAsTheyAreTyped) {
  const std::vector<std::vector<char32_t>> notes = {
      {'o', 'k', ' ', 0x1F642, ' ', 0x1D400, ' ', 0x20000},
      {'o', 'k', ' ', 0x1F643, ' ', 0x1D401, ' ', 0x20001},  // first met here
  };
  for (std::size_t k = 0; k < notes.size(); ++k) {
    std::string note;
    for (char32_t c : notes[k]) append_utf8(note, c);
    SCOPED_TRACE(note);
    app->note_text.clear();
    frame();
    open_note();
    const int before = question_marks_drawn();
    ASSERT_GE(before, 0);
    type(note);
    // As the window does: a new atlas between two frames, never inside one.
    for (int i = 0; i < 3; ++i) {
      if (ui_fonts_out_of_date()) install_ui_fonts();
      frame();
    }
    ASSERT_TRUE(field_has_keyboard());
    EXPECT_EQ(app->note_text, note);
    const std::vector<char32_t> shown = ui_extra_characters();
    int undrawn = 0;
    for (char32_t c : notes[k]) {
      if (c <= 0xFFFF) continue;
      SCOPED_TRACE(static_cast<unsigned>(c));
      const char32_t code = field_character(c);
      const bool held_as_is = std::count(shown.begin(), shown.end(), code) != 0;
      if (k == 1) {
        EXPECT_FALSE(held_as_is);
      }
      const bool drawn = installed_font_holds(c) && !held_as_is;
      undrawn += !drawn;
      const ImFontGlyph* g =
          font_for(UiFamily::Proportional, 12.5f)->FindGlyphNoFallback(static_cast<ImWchar>(code));
      if (!held_as_is) {
        EXPECT_EQ(g != nullptr, drawn);
      }
      if (drawn && g) {
        EXPECT_GT(ink_of(*g), 4);
      }
    }
    if (k == 1) {
      EXPECT_LT(undrawn, 3);  // Symbola draws two of them
    }
    EXPECT_EQ(question_marks_drawn() - before, undrawn);
    press(kEnter);
    EXPECT_EQ(note_of_row(app->position - 1), note);
  }
}

// The notes of a long walk, one character beyond 16 bits each, all shown
// in the note box: an edit after them stores what was typed.
TEST_F(TypedText, ALongWalkOverNotesOfRareCharactersLeavesTheNextEditWhole) {
  constexpr std::size_t kNotes = 7000;  // past the 6,400 places of the Private Use Area
  DataDir fresh;
  app = app_with_rows(kNotes + 1, fresh);
  app->lang = true;
  for (std::size_t row = 0; row < kNotes; ++row) {
    std::string note;
    append_utf8(note, 0x20000 + static_cast<char32_t>(row));  // CJK Extension B
    set_entry(*app, row, std::string(kStatusFix), note);
  }
  app->position = 0;
  frame();
  // Whole frames now and then; between them the command bar alone, its note
  // box over each row's note as a move shows it (cheaper by far).
  for (std::size_t row = 0; row < kNotes; ++row) {
    ASSERT_EQ(app->position, row);
    if (row % 100 == 0) {
      frame({key_down(SDLK_RIGHT), key_up(SDLK_RIGHT)});
      continue;
    }
    ++app->position;
    const Entry* shown = find_entry(*app, app->position);
    app->note_text = shown ? shown->n : std::string();
    ImGui::NewFrame();
    std::optional<std::string> action;
    command_bar_panel(*app, Rect{0, window.height - 80, window.width, 50}, action);
    ImGui::Render();
  }
  ASSERT_EQ(app->position, kNotes);
  frame();
  open_note();
  type("ok \U0001F642");
  press(kEnter);
  EXPECT_EQ(note_of_row(kNotes), "ok \U0001F642");
  // And a note of the walk, edited, keeps its character.
  app->position = 17;
  frame();
  open_note();
  type(" x");
  press(kEnter);
  EXPECT_EQ(note_of_row(17), "\U00020011 x");
}

// Private-use characters of a font are held as they are, each in its own
// place, even when they fill the places the field gives other characters.
// Past what the Private Use Area can hold, the note is shown as too rich to
// edit here and is kept whole, whatever is typed.
TEST_F(TypedText, ANoteOfEveryPrivateCharacterAndEmojiIsEditedWhole) {
  std::string every_private;
  for (char32_t c = 0xEB00; c <= 0xF6FF; ++c) append_utf8(every_private, c);
  std::string too_many;
  for (char32_t c = 0x20000; c < 0x20000 + 6500; ++c) append_utf8(too_many, c);  // past the 6,400 places
  struct Case {
    const char* what;
    std::string note;
    bool editable;
  };
  const Case cases[] = {
      {"every private character of the middle, then emoji",
       every_private + " \U0001F642\U0001F600 ok", true},
      {"emoji, then every private character of the middle",
       "\U0001F642\U0001F600 " + every_private, true},
      {"6,500 different characters of Extension B", too_many, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->position = 0;
    set_entry(*app, 0, std::string(kStatusFix), c.note);
    app->note_text = c.note;
    frame();
    open_note();
    frame();
    EXPECT_EQ(note_of_row(0), c.note);
    type("x");
    if (!c.editable) {
      const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
      ASSERT_NE(state, nullptr);
      std::string shown;
      for (int i = 0; i < state->CurLenW; ++i) shown += static_cast<char>(state->TextW[i]);
      EXPECT_TRUE(shown.starts_with("Too many different rare characters")) << shown;
    }
    EXPECT_EQ(app->note_text, c.editable ? c.note + "x" : c.note);
    press(kEnter);
    EXPECT_EQ(note_of_row(0), c.editable ? c.note + "x" : c.note);
  }
}

// Notes of one character, typed into the box, saved as the window saves and
// read back from the review file: whole saves and row-by-row saves alike.
TEST_F(TypedText, ANoteOfOneCharacterComesBackFromTheSavedReview) {
  const std::vector<std::string> notes = {"?", "\u5B57", "\U0001F642", "x"};
  for (std::size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(notes[row]);
    app->position = row;
    app->note_text.clear();
    frame();
    open_note();
    type(notes[row]);
    press(kEnter);
    ASSERT_EQ(note_of_row(row), notes[row]);
    // The first save hands the whole review over, the later ones its rows.
    persist_review(*app);
    const std::optional<Review> saved = load_review(app->review_file);
    ASSERT_TRUE(saved);
    const Pass& pass = saved->passes.at(saved->current);
    for (std::size_t k = 0; k <= row; ++k) {
      SCOPED_TRACE(k);
      const auto it = pass.st.find("g" + std::to_string(k));
      ASSERT_NE(it, pass.st.end());
      EXPECT_EQ(it->second.s, "fix");
      EXPECT_EQ(it->second.n, notes[k]);
    }
  }
  // Set by an import or `--note=` rather than typed.
  set_entry(*app, 0, std::string(kStatusFix), std::string("?"));
  app->review_changed = true;
  persist_review(*app);
  const std::optional<Review> saved = load_review(app->review_file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->passes.at(saved->current).st.at("g0").n, "?");
}

// The stand-ins at exactly their capacity: a note of 6,400 different
// characters beyond 16 bits is edited; one of 6,401 is shown read-only and
// kept. With 6,400 in the field, a new such character typed is refused
// whole (no U+FFFD in its place), while one already there and plain text
// still go in.
TEST_F(TypedText, TheStandInsAtExactlyTheirCapacity) {
  auto extension_b = [](std::size_t n) {
    std::string t;
    for (std::size_t i = 0; i < n; ++i) append_utf8(t, 0x20000 + static_cast<char32_t>(i));
    return t;
  };
  struct Case {
    const char* what;
    std::string note;
    std::string typed;
    std::string stored;  // after the typing
    bool editable;
  };
  const std::string full = extension_b(6400);
  const Case cases[] = {
      {"6,400, x typed", full, "x", full + "x", true},
      {"6,400, one more typed", full, "\U0001F642", full, true},
      {"6,400, one more typed between letters", full, "a\U0001F642b", full, true},
      {"6,400, one of them typed again", full, "\U00020005", full + "\U00020005", true},
      {"6,401", extension_b(6401), "x", extension_b(6401), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->position = 0;
    set_entry(*app, 0, std::string(kStatusFix), c.note);
    app->note_text = c.note;
    frame();
    open_note();
    frame();
    const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
    ASSERT_NE(state, nullptr);
    std::string shown;
    for (int i = 0; i < std::min(state->CurLenW, 40); ++i) shown += static_cast<char>(state->TextW[i]);
    EXPECT_EQ(shown.starts_with("Too many different rare characters"), !c.editable) << shown;
    if (c.editable) {
      EXPECT_EQ(state->CurLenW, 6400);
    }
    type(c.typed);
    EXPECT_EQ(app->note_text, c.stored);
    EXPECT_EQ(app->note_text.find("\uFFFD"), std::string::npos);
    press(kEnter);
    EXPECT_EQ(note_of_row(0), c.stored);
  }
}

TEST_F(TypedText, MarkNotesBeyondSixteenBitsComeBackExactly) {
  open_mark_note();
  type("\U0001F642 \U00020000");
  press(kEnter);
  EXPECT_EQ(mark_note(0, 0), "\U0001F642 \U00020000");
}

TEST_F(TypedText, EachOpeningOfTheGoToBoxStartsEmpty) {
  // Rows g0, g1, g2: "o" and then "n" are no names; "1" and then "2" are.
  for (const char* first : {"g1"}) {
    frame({key_down('/', {}, "/"), text_input("/")});
    frame();
    ASSERT_TRUE(field_has_keyboard());
    type(first);
    press(kEnter);
    EXPECT_EQ(app->position, 1u);
    click(elsewhere());  // the box keeps the keyboard after Enter
    ASSERT_FALSE(field_has_keyboard());
    frame({key_down('/', {}, "/"), text_input("/")});
    frame();
    ASSERT_TRUE(field_has_keyboard());
    EXPECT_EQ(app->goto_text, "");
    type("g2");
    press(kEnter);
    EXPECT_EQ(app->position, 2u);
    EXPECT_EQ(app->goto_text, "g2");
  }
}

// With a filter that shows nothing, the review actions leave the hidden row
// the position points at as it is.
TEST_F(TypedText, NothingShownNothingChanged) {
  const std::pair<ReviewFilter, const char*> filters[] = {{ReviewFilter::Ok, "Approved"},
                                                          {ReviewFilter::Fix, "To fix"}};
  const char* actions[] = {"Space", "X", "typed note"};
  for (const auto& [filter, filter_name] : filters) {
    for (const char* action : actions) {
      SCOPED_TRACE(std::string(filter_name) + " " + action);
      DataDir fresh;
      app = app_with_rows(3, fresh);
      app->lang = true;
      app->status_filter = filter;
      frame();
      ASSERT_TRUE(nothing_shown(*app));
      const std::string action_name = action;
      if (action_name == "Space") frame({key_down(SDLK_SPACE), key_up(SDLK_SPACE)});
      if (action_name == "X") frame({key_down(SDLK_x, {}, "x"), text_input("x"), key_up(SDLK_x)});
      if (action_name == "typed note") {
        frame({key_down(SDLK_n, {}, "n"), text_input("n"), key_up(SDLK_n)});
        frame({text_input("hidden")});
        frame();
        frame({text_input(" row")});
        EXPECT_FALSE(field_has_keyboard());
      }
      frame();
      for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(find_entry(*app, row), nullptr) << row;
      EXPECT_EQ(app->review.passes[app->review.current].st.size(), 0u);
    }
  }
}

// A note typed on the last row of "To do" hides it at its first letter: the
// rest of the note still goes to that row, not to another.
TEST_F(TypedText, ANoteThatHidesItsRowStaysOnIt) {
  app->status_filter = ReviewFilter::Todo;
  frame();
  open_note();
  type("t");
  type("oo");
  type(" thin");
  press(kEnter);
  EXPECT_EQ(note_of_row(0), "too thin");
  EXPECT_EQ(find_entry(*app, 1), nullptr);
  EXPECT_EQ(find_entry(*app, 2), nullptr);
}

}  // namespace
}  // namespace typed_text_test
}  // namespace tv
