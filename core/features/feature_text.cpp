/*
 * Splits and joins text, finds languagesystem statements in feature code and prepares text for
 * quoted strings. The language system queries share one path: the text is cut into tokens,
 * four-token statements are picked out, and callers take either the declared names or the last end
 * position. Tokens are views into the caller's text, which must outlive them and from which
 * positions are recovered.
 */
#include "core/features/feature_text.h"

#include <algorithm>

namespace tv {

// The result has one more piece than there are separators, so "a_" gives "a" and an empty piece.
std::vector<std::string> split_text(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t cut = text.find(separator, start);
    pieces.emplace_back(text.substr(start, cut == std::string_view::npos ? cut : cut - start));
    if (cut == std::string_view::npos) return pieces;
    start = cut + 1;
  }
}

std::string join_texts(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace tv

namespace tv {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Characters that stand alone as tokens in the feature syntax.
bool is_symbol(char c) {
  return c == ';' || c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' || c == ',' ||
         c == '<' || c == '>' || c == '=' || c == '\'';
}

// The text's tokens outside comments and strings (a string gives one
// token of its own so that it separates what stands around it).
std::vector<std::string_view> feature_tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (is_blank(c)) {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (c == '"') {
      std::size_t end = text.find('"', i + 1);
      // A string that is never closed runs to the end of the text, hiding any statement after its
      // opening quote.
      end = end == std::string_view::npos ? text.size() : end + 1;
      out.push_back(text.substr(i, end - i));
      i = end;
    } else if (is_symbol(c)) {
      out.push_back(text.substr(i, 1));
      ++i;
    } else {
      std::size_t start = i;
      while (i < text.size() && !is_blank(text[i]) && !is_symbol(text[i]) && text[i] != '#' && text[i] != '"') ++i;
      out.push_back(text.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace

namespace {

struct Statement {
  std::string system;
  std::size_t end;  // just after the semicolon
};

std::vector<Statement> language_statements(std::string_view text) {
  std::vector<Statement> out;
  std::vector<std::string_view> tokens = feature_tokens(text);
  // Adding to i avoids subtracting from an unsigned size, which would wrap when there are fewer
  // than four tokens.
  for (std::size_t i = 0; i + 3 < tokens.size(); ++i) {
    if (tokens[i] != "languagesystem" || tokens[i + 3] != ";") continue;
    // The semicolon token points into text, so its distance from the start is its offset: in
    // "languagesystem latn TRK;" it is 23, and end is 24.
    std::size_t end = static_cast<std::size_t>(tokens[i + 3].data() - text.data()) + 1;
    out.push_back(Statement{std::string(tokens[i + 1]) + " " + std::string(tokens[i + 2]), end});
    // Together with the loop's own increment this moves past all four tokens of the statement.
    i += 3;
  }
  return out;
}

}  // namespace

std::vector<std::string> declared_language_systems(std::string_view text) {
  std::vector<std::string> out;
  for (Statement& s : language_statements(text)) out.push_back(std::move(s.system));
  return out;
}

std::size_t language_systems_end(std::string_view text) {
  std::vector<Statement> statements = language_statements(text);
  return statements.empty() ? 0 : statements.back().end;
}

// The comparison is exact, with case and a single space in `system`; spacing in the text does not
// matter because the names are rebuilt from tokens.
bool declares_language_system(std::string_view text, std::string_view system) {
  std::vector<std::string> systems = declared_language_systems(text);
  return std::find(systems.begin(), systems.end(), system) != systems.end();
}

std::string feature_string_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would pass the test for
    // control characters; as unsigned values they are copied unchanged.
    auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      out += '\'';
    } else if (c == '\\') {
      out += "\\005c";  // the string syntax's own escape of the code point
    } else if (byte < 0x20 || byte == 0x7F) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tv
