#pragma once
// A text field of the toolkit over UTF-8 text that loses nothing. The
// toolkit's fields hold 16-bit characters (a character beyond them comes
// back as U+FFFD) and, on Escape, put back the text they had when they took
// the keyboard. Here the field holds a form of the text in which every
// character fits, and Escape only leaves the field.

#include <string>
#include <string_view>

namespace tv {

// The text as a 16-bit field holds it: each character beyond 16 bits, each
// line break and tab (which a one-line field drops), and each private-use
// character whose place another needs, becomes a private-use character of
// its own (a stand-in). The stand-ins last while a
// field holds the keyboard and are given afresh once none does, so only the
// texts shown at once share them; a text of more different such characters
// than the Private Use Area holds cannot be held (U+FFFD in their place),
// and its field shows it as such and does not edit it.
std::string field_form(std::string_view text);
// The text a field's contents stand for: the exact inverse of `field_form`
// over the texts of the same editing.
std::string text_form(std::string_view field);
// The code point a field holds for `c`, beyond 16 bits: its stand-in, given
// now if it has none yet (U+FFFD when none is left).
char32_t field_character(char32_t c);

// The language of what a field says of a text it cannot hold.
void text_field_language(bool english);

// Gives what was typed to the toolkit's fields in their form, so that a
// character beyond 16 bits reaches them whole.
void type_text(std::string_view typed);

// The clipboard of the current toolkit context as its fields see it: pasted
// text in their form, copied text back in its own. Call once per context,
// after its platform set-up.
void map_clipboard_through_fields();

// A flag of `text_field`: line breaks and tabs pasted in are kept (a note),
// shown in the field as pictures (↵, ⇥); without it they go (a name).
constexpr int kTextFieldKeepsBreaks = 1 << 30;

struct TextFieldResult {
  bool edited = false;  // `text` changed by typing, pasting or deleting
  bool enter = false;   // Enter, with ImGuiInputTextFlags_EnterReturnsTrue
};

// The field `id` over `text`; the toolkit's last item is the field, so
// `IsItemActive` and the like answer for it. `text` changes only through an
// edit; Escape leaves the field and keeps what was typed. A text that cannot
// be held is left as it is, the field saying why.
TextFieldResult text_field(const char* id, const char* hint, std::string& text, int flags = 0);

}  // namespace tv
