#include "core/features/generated.h"

#include <algorithm>
#include <vector>

#include "core/features/auto_features.h"
#include "core/features/collisions.h"
#include "core/features/feature_text.h"

namespace tv {

namespace {

constexpr std::string_view language_keyword = "languagesystem ";

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t cut = text.find('\n', start);
    lines.emplace_back(text.substr(start, cut == std::string_view::npos ? cut : cut - start));
    if (cut == std::string_view::npos) return lines;
    start = cut + 1;
  }
}

// Moves the languagesystem lines at the top of a generated content into
// `systems`; gives what follows them.
std::string take_language_lines(std::string_view content, std::vector<std::string>& systems) {
  if (content.empty()) return {};
  std::vector<std::string> lines = split_lines(content);
  std::size_t n = 0;
  while (n < lines.size() && lines[n].starts_with(language_keyword)) systems.push_back(lines[n++]);
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
  return join_lines(lines);
}

// Whether the text has a statement declaring a DFLT language system (not
// in a comment): nothing but DFLT systems may then come before it.
bool declares_dflt_system(std::string_view text) {
  for (const std::string& line : split_lines(text)) {
    std::string_view rest = line;
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (!rest.starts_with(language_keyword)) continue;
    rest.remove_prefix(language_keyword.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (rest.starts_with("DFLT")) return true;
  }
  return false;
}

std::string fenced(std::string_view begin, std::string_view content, std::string_view end) {
  std::string out(begin);
  out += '\n';
  out += content;
  out += '\n';
  out += end;
  return out;
}

}  // namespace

std::string strip_generated_blocks(const Font& font) {
  return remove_marked_block(strip_collisions_block(font), auto_begin_marker, auto_end_marker);
}

void update_generated_features(Font& font) {
  std::string user = strip_generated_blocks(font);
  // Against the user text alone: an automatic block of an earlier generation
  // goes away and must not hide a line the new blocks need.
  std::string collisions = generate_collisions_block(font, user);
  std::string automatic;
  if (font.auto_features) automatic = generate_auto_features(font, collisions + "\n" + user);

  // The compiler wants every DFLT system before any other, so all generated
  // systems stand together at the very front.
  std::vector<std::string> systems;
  std::string collisions_rest = take_language_lines(collisions, systems);
  std::string automatic_rest = take_language_lines(automatic, systems);
  std::stable_partition(systems.begin(), systems.end(), [](const std::string& line) {
    return line.starts_with("languagesystem DFLT ");
  });
  if (declares_dflt_system(user)) {
    // The user's DFLT line must stay first: only DFLT systems may precede it.
    std::erase_if(systems, [](const std::string& line) {
      return !line.starts_with("languagesystem DFLT ");
    });
  }
  std::string head = join_lines(systems);
  auto with_head = [&](const std::string& rest) {
    std::string text = head.empty() ? rest : head + "\n" + rest;
    head.clear();
    return text;
  };

  std::vector<std::string> parts;
  if (!collisions.empty()) {
    parts.push_back(fenced(collisions_begin_marker, with_head(collisions_rest), collisions_end_marker));
  }
  if (!automatic.empty()) {
    parts.push_back(fenced(auto_begin_marker, with_head(automatic_rest), auto_end_marker));
  }
  parts.push_back(std::move(user));
  font.features = join_lines(parts);
}

}  // namespace tv
