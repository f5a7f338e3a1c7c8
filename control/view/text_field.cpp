#include "control/view/text_field.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/base/utf8.h"

namespace tv {

namespace {

// Stand-ins are taken from the middle of the Private Use Area: a font's own
// private characters start at its bottom, and the interface's shaped glyphs
// are allotted from its top.
constexpr std::uint32_t kFirstStandIn = 0xEB00;
constexpr std::uint32_t kLastStandIn = 0xF6FF;

bool in_stand_in_range(std::uint32_t c) { return c >= kFirstStandIn && c <= kLastStandIn; }

// One table for the program: a character and its stand-in, both ways. A
// private-use character of the range met in a text stands for itself until
// another needs it, so that no stand-in is ever given twice.
struct StandIns {
  std::unordered_map<std::uint32_t, std::uint32_t> to_field, to_text;
  std::uint32_t next = kFirstStandIn;

  bool taken(std::uint32_t f) const { return to_text.count(f) != 0; }

  std::uint32_t stand_in(std::uint32_t c) {
    if (auto it = to_field.find(c); it != to_field.end()) return it->second;
    std::uint32_t f = 0;
    if (in_stand_in_range(c) && !taken(c)) {
      f = c;
    } else {
      while (next <= kLastStandIn && taken(next)) ++next;
      // Out of stand-ins: 3,072 characters beyond 16 bits in one run.
      if (next > kLastStandIn) return 0xFFFD;
      f = next++;
    }
    to_field.emplace(c, f);
    to_text.emplace(f, c);
    return f;
  }
};

StandIns& stand_ins() {
  static StandIns s;
  return s;
}

// The clipboard functions the context had before `map_clipboard_through_fields`.
struct Clipboard {
  const char* (*get)(void*) = nullptr;
  void (*set)(void*, const char*) = nullptr;
  void* user_data = nullptr;
  std::string pasted;
};

Clipboard& clipboard() {
  static Clipboard c;
  return c;
}

const char* pasted_text(void*) {
  Clipboard& c = clipboard();
  const char* text = c.get ? c.get(c.user_data) : nullptr;
  c.pasted = field_form(text ? text : "");
  return c.pasted.c_str();
}

void copied_text(void*, const char* text) {
  Clipboard& c = clipboard();
  if (c.set) c.set(c.user_data, text_form(text ? text : "").c_str());
}

}  // namespace

std::string field_form(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  StandIns& s = stand_ins();
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      out += text[pos++];
      continue;
    }
    const std::uint32_t c = next_utf8(text, pos);
    append_utf8(out, c > 0xFFFF || in_stand_in_range(c) ? s.stand_in(c) : c);
  }
  return out;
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
  return c > 0xFFFF || in_stand_in_range(c) ? stand_ins().stand_in(c) : c;
}

void type_text(std::string_view typed) {
  ImGui::GetIO().AddInputCharactersUTF8(field_form(typed).c_str());
}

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
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID gid = ImGui::GetID(id);
  // Escape would put back the text the field had on focus: the field does
  // not see it, and is left once it has taken what was typed with it.
  const int escape = g.IO.KeyMap[ImGuiKey_Escape];
  const bool leave = g.ActiveId == gid && escape >= 0 && escape < IM_ARRAYSIZE(g.IO.KeysDown) &&
                     ImGui::IsKeyPressed(escape, false);
  if (leave) g.IO.KeysDownDuration[escape] = g.IO.KeyRepeatDelay * 0.5f;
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
  std::string field = field_form(text);
  const std::string before = field;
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
  if (field != before) {
    std::string typed = text_form(field);
    r.edited = typed != text;
    text = std::move(typed);
  }
  if (leave && g.ActiveId == gid) ImGui::ClearActiveID();
  return r;
}

}  // namespace tv
