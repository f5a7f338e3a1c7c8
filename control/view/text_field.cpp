#include "control/view/text_field.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "core/base/utf8.h"

namespace tv {

namespace {

// Stand-ins are taken from the Private Use Area, its middle first: a font's
// own private characters start at its bottom, and the interface's shaped
// glyphs are allotted from its top. Its ends are used only by a text that
// fills the middle with private characters of its own.
constexpr std::uint32_t kFirstPrivate = 0xE000;
constexpr std::uint32_t kLastPrivate = 0xF8FF;
constexpr std::uint32_t kFirstStandIn = 0xEB00;
constexpr std::uint32_t kLastStandIn = 0xF6FF;
constexpr std::size_t kStandIns = kLastPrivate - kFirstPrivate + 1;

bool in_stand_in_range(std::uint32_t c) { return c >= kFirstPrivate && c <= kLastPrivate; }

// A line break or a tab pasted into a one-line field: the toolkit's field
// would drop it, and so it is held by a stand-in too.
bool is_break(std::uint32_t c) { return c == '\n' || c == '\t' || c == '\r'; }

// The k-th stand-in: the middle, then the bottom, then the top.
std::uint32_t stand_in_at(std::size_t k) {
  constexpr std::size_t middle = kLastStandIn - kFirstStandIn + 1;
  constexpr std::size_t bottom = kFirstStandIn - kFirstPrivate;
  if (k < middle) return kFirstStandIn + static_cast<std::uint32_t>(k);
  if (k < middle + bottom) return kFirstPrivate + static_cast<std::uint32_t>(k - middle);
  return kLastStandIn + 1 + static_cast<std::uint32_t>(k - middle - bottom);
}

// A character and its stand-in, both ways, for the texts of the fields of
// one editing: kept while a field holds the keyboard, started afresh once
// none does, so that however many texts a run shows, only those shown at
// once share the stand-ins. A private-use character met in a text stands
// for itself unless its place is taken, so that no stand-in is given twice.
struct StandIns {
  std::unordered_map<std::uint32_t, std::uint32_t> to_field, to_text;
  std::size_t scan = 0;  // the stand-ins before it are all taken
  // What each stand-in stood for last: a character shown again gets the
  // same one, and so the glyph baked for it, while no other needs it.
  std::unordered_map<std::uint32_t, std::uint32_t> last_text, last_field;
  std::size_t fresh = 0;  // the stand-ins before it have all been given
  int frame = std::numeric_limits<int>::min();
  int kept_until = std::numeric_limits<int>::min();
  const ImGuiContext* context = nullptr;

  bool taken(std::uint32_t f) const { return to_text.count(f) != 0; }

  // The first use in a frame after the last one in which a field had the
  // keyboard starts a new editing.
  void begin_use() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g || (g == context && g->FrameCount == frame)) return;
    // Another toolkit context's frames, which count from 0 again.
    if (g != context || g->FrameCount < frame) kept_until = std::numeric_limits<int>::min();
    context = g;
    frame = g->FrameCount;
    if (frame <= kept_until) return;
    to_field.clear();
    to_text.clear();
    scan = 0;
  }

  void remember(std::uint32_t f, std::uint32_t c) {
    if (auto it = last_text.find(f); it != last_text.end() && it->second != c) last_field.erase(it->second);
    if (auto it = last_field.find(c); it != last_field.end() && it->second != f) last_text.erase(it->second);
    last_text[f] = c;
    last_field[c] = f;
  }

  // 0 when every stand-in is taken by the texts of this editing.
  std::uint32_t stand_in(std::uint32_t c) {
    if (auto it = to_field.find(c); it != to_field.end()) return it->second;
    std::uint32_t f = 0;
    if (in_stand_in_range(c) && !taken(c)) {
      f = c;
    } else if (auto it = last_field.find(c); it != last_field.end() && !taken(it->second)) {
      f = it->second;
    } else {
      while (fresh < kStandIns && (last_text.count(stand_in_at(fresh)) || taken(stand_in_at(fresh)))) ++fresh;
      if (fresh < kStandIns) {
        f = stand_in_at(fresh);
      } else {
        // Every stand-in has stood for something: one this editing leaves free.
        while (scan < kStandIns && taken(stand_in_at(scan))) ++scan;
        if (scan == kStandIns) return 0;
        f = stand_in_at(scan);
      }
    }
    to_field.emplace(c, f);
    to_text.emplace(f, c);
    remember(f, c);
    return f;
  }
};

StandIns& stand_ins() {
  static StandIns s;
  return s;
}

// The field form of `text`; `held` false when some character found no
// stand-in (it is U+FFFD there).
std::string field_form(std::string_view text, bool& held) {
  std::string out;
  out.reserve(text.size());
  StandIns& s = stand_ins();
  s.begin_use();
  held = true;
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80 && !is_break(static_cast<unsigned char>(text[pos]))) {
      out += text[pos++];
      continue;
    }
    std::uint32_t c = next_utf8(text, pos);
    if (c > 0xFFFF || in_stand_in_range(c) || is_break(c)) {
      c = s.stand_in(c);
      if (c == 0) {
        held = false;
        c = 0xFFFD;
      }
    }
    append_utf8(out, c);
  }
  return out;
}

// The refusal's words, in the interface's language.
bool& english_words() {
  static bool english = false;
  return english;
}

// The clipboard functions the context had before `map_clipboard_through_fields`.
struct Clipboard {
  const char* (*get)(void*) = nullptr;
  void (*set)(void*, const char*) = nullptr;
  void* user_data = nullptr;
  std::string pasted;
  // The field being drawn keeps pasted line breaks and tabs; a field of one
  // line of text (a name) drops them, as the toolkit's own field does.
  bool keeps_breaks = false;
};

Clipboard& clipboard() {
  static Clipboard c;
  return c;
}

const char* pasted_text(void*) {
  Clipboard& c = clipboard();
  const char* text = c.get ? c.get(c.user_data) : nullptr;
  std::string given = text ? text : "";
  if (!c.keeps_breaks) std::erase_if(given, [](char b) { return is_break(static_cast<unsigned char>(b)); });
  bool held = true;
  c.pasted = field_form(given, held);
  // A text the field cannot hold is not pasted in part.
  if (!held) c.pasted.clear();
  return c.pasted.c_str();
}

void copied_text(void*, const char* text) {
  Clipboard& c = clipboard();
  if (c.set) c.set(c.user_data, text_form(text ? text : "").c_str());
}

}  // namespace

std::string field_form(std::string_view text) {
  bool held = true;
  return field_form(text, held);
}

std::string text_form(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  StandIns& s = stand_ins();
  for (std::size_t pos = 0; pos < field.size();) {
    if (static_cast<unsigned char>(field[pos]) < 0x80) {
      out += field[pos++];
      continue;
    }
    std::uint32_t c = next_utf8(field, pos);
    if (in_stand_in_range(c)) {
      // Typed or pasted as it is: it stands for itself from now on.
      if (!s.taken(c)) s.stand_in(c);
      c = s.to_text.at(c);
    }
    append_utf8(out, c);
  }
  return out;
}

char32_t field_character(char32_t c) {
  if (c <= 0xFFFF && !in_stand_in_range(c) && !is_break(c)) return c;
  StandIns& s = stand_ins();
  s.begin_use();
  const std::uint32_t f = s.stand_in(c);
  return f == 0 ? 0xFFFD : f;
}

void type_text(std::string_view typed) {
  bool held = true;
  const std::string field = field_form(typed, held);
  // What the field could not give back as it was typed is not typed.
  if (held) ImGui::GetIO().AddInputCharactersUTF8(field.c_str());
}

void text_field_language(bool english) { english_words() = english; }

void map_clipboard_through_fields() {
  ImGuiIO& io = ImGui::GetIO();
  if (io.GetClipboardTextFn == pasted_text) return;
  Clipboard& c = clipboard();
  c.get = io.GetClipboardTextFn;
  c.set = io.SetClipboardTextFn;
  c.user_data = io.ClipboardUserData;
  io.GetClipboardTextFn = pasted_text;
  io.SetClipboardTextFn = copied_text;
}

TextFieldResult text_field(const char* id, const char* hint, std::string& text, int flags) {
  const bool keeps_breaks = (flags & kTextFieldKeepsBreaks) != 0;
  flags &= ~kTextFieldKeepsBreaks;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID gid = ImGui::GetID(id);
  // Escape would put back the text the field had on focus: the field does
  // not see it, and is left once it has taken what was typed with it.
  const int escape = g.IO.KeyMap[ImGuiKey_Escape];
  const bool leave = g.ActiveId == gid && escape >= 0 && escape < IM_ARRAYSIZE(g.IO.KeysDown) &&
                     ImGui::IsKeyPressed(escape, false);
  if (leave) g.IO.KeysDownDuration[escape] = g.IO.KeyRepeatDelay * 0.5f;
  bool held = true;
  std::string field = field_form(text, held);
  if (!held) {
    // More different characters beyond 16 bits than there are stand-ins:
    // shown as such and never edited, so that nothing of the text is lost.
    std::string said = english_words()
                           ? "Too many different rare characters and emoji to edit here; kept as it is"
                           : "Trop de caractères rares et d'emoji différents pour modifier ici ; gardé tel quel";
    ImGui::InputText(id, &said, ImGuiInputTextFlags_ReadOnly);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", said.c_str());
    if (leave && g.ActiveId == gid) ImGui::ClearActiveID();
    return {};
  }
  // The toolkit drops typed private-use characters (some platforms send
  // them for special keys), and so the stand-ins: this frame's typing goes
  // into the field here, in its order.
  ImVector<ImWchar>& queue = g.IO.InputQueueCharacters;
  if (ImGuiInputTextState* state = ImGui::GetInputTextState(gid);
      state && g.ActiveId == gid && (!g.IO.KeyCtrl || g.IO.KeyAlt) &&
      std::any_of(queue.begin(), queue.end(), [](ImWchar c) { return c >= 0xE000 && c <= 0xF8FF; })) {
    // The field is over a string that grows; between frames the toolkit's
    // state does not hold the field's flags, and without this one what goes
    // past the string's last size would be dropped.
    state->Flags |= ImGuiInputTextFlags_CallbackResize;
    for (ImWchar c : queue)
      if (c >= 0x20 && c != 0x7F) state->OnKeyPressed(static_cast<int>(c));
    queue.resize(0);
  }
  const std::string before = field;
  clipboard().keeps_breaks = keeps_breaks;
  TextFieldResult r;
  r.enter = ImGui::InputTextWithHint(id, hint, &field, flags) &&
            (flags & ImGuiInputTextFlags_EnterReturnsTrue) != 0;
  // Given the keyboard by a request (a key, a menu), the field goes on from
  // the end of its text; the toolkit would put back the cursor of the
  // field's last edit, on whatever text it held then.
  if (ImGui::IsItemActivated() && !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    if (ImGuiInputTextState* state = ImGui::GetInputTextState(gid)) {
      state->Stb.cursor = state->Stb.select_start = state->Stb.select_end = state->CurLenW;
      state->CursorFollow = true;
    }
  }
  if (ImGui::IsItemActivated()) {
    // The toolkit keeps the undo steps of the field's last editing, whose
    // stand-ins stood for the characters of that editing: they go.
    if (ImGuiInputTextState* state = ImGui::GetInputTextState(gid)) {
      state->Stb.undostate.undo_point = 0;
      state->Stb.undostate.undo_char_point = 0;
      state->Stb.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
      state->Stb.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
    }
  }
  // Holding the keyboard, the field keeps this editing's stand-ins into the
  // next frame, whose typing arrives before the field is drawn.
  if (g.ActiveId == gid) stand_ins().kept_until = g.FrameCount + 1;
  if (field != before) {
    std::string typed = text_form(field);

    r.edited = typed != text;
    text = std::move(typed);
  }
  if (leave && g.ActiveId == gid) ImGui::ClearActiveID();
  return r;
}

}  // namespace tv
