#pragma once
// Small text helpers shared by the generated feature blocks.

#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The pieces between the separators: "a_b" gives a and b, "" one empty piece.
std::vector<std::string> split_text(std::string_view text, char separator);

// The items with one `separator` between neighbours, none at the end.
std::string join_texts(const std::vector<std::string>& items, std::string_view separator);

// Lines joined by line feeds, without a final one.
inline std::string join_lines(const std::vector<std::string>& lines) {
  return join_texts(lines, "\n");
}


// The language systems that the text's `languagesystem` statements declare,
// each as "script language" ("latn TRK"), in text order. Statements are read
// as the feature syntax reads them: any blanks or line breaks between the
// tokens, comments and quoted strings skipped.
std::vector<std::string> declared_language_systems(std::string_view text);

// Where the text's last `languagesystem` statement ends, just after its
// semicolon; 0 when it has none.
std::size_t language_systems_end(std::string_view text);

// Whether one of those statements declares `system` ("DFLT dflt").
bool declares_language_system(std::string_view text, std::string_view system);

// The text as the inside of a double-quoted feature-file string: a double
// quote becomes an apostrophe, a backslash its escape, and a control
// character (line breaks included) a blank, so nothing outside can end the
// string or start a statement.
std::string feature_string_text(std::string_view text);

}  // namespace tv
