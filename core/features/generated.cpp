#include "core/features/generated.h"

#include <algorithm>
#include <vector>

#include "core/features/auto_features.h"
#include "core/features/collisions.h"
#include "core/features/feature_text.h"

namespace tv {

namespace {

constexpr std::string_view language_keyword = "languagesystem ";

// Moves the languagesystem lines at the top of a generated content into
// `systems`; gives what follows them.
std::string take_language_lines(std::string_view content, std::vector<std::string>& systems) {
  if (content.empty()) return {};
  std::vector<std::string> lines = split_text(content, '\n');
  std::size_t n = 0;
  while (n < lines.size() && lines[n].starts_with(language_keyword)) systems.push_back(lines[n++]);
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
  return join_lines(lines);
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

void update_generated_features(Font& font, const std::map<std::string, std::string>& renamed) {
  std::string user = strip_generated_blocks(font);
  // Against the user text alone: an automatic block of an earlier generation
  // goes away and must not hide a line the new blocks need.
  std::string collisions = generate_collisions_block(font, user);
  std::string automatic;
  if (font.auto_features) {
    std::map<std::string, std::string> source_names;
    for (const auto& [source, compiled] : renamed) source_names.emplace(compiled, source);
    automatic = generate_auto_features(font, collisions + "\n" + user, source_names);
  }

  std::vector<std::string> systems;
  std::string collisions_rest = take_language_lines(collisions, systems);
  std::string automatic_rest = take_language_lines(automatic, systems);
  // The compiler registers a feature under the language systems declared
  // before it, and takes each system once, the DFLT ones before any other.
  // The generated blocks therefore stand right after the designer's last
  // statement (at the very front without one), so that every feature, the
  // designer's and the generated ones, counts under every system.
  bool user_declares = !declared_language_systems(user).empty();
  if (user_declares) {
    // A DFLT system could no longer be declared after the designer's.
    std::erase_if(systems, [](const std::string& line) { return line.starts_with("languagesystem DFLT "); });
  } else {
    std::stable_partition(systems.begin(), systems.end(), [](const std::string& line) {
      return line.starts_with("languagesystem DFLT ");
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
  if (parts.empty()) {
    font.features = std::move(user);
    return;
  }
  // At the start of the line after the statement; a statement on the last
  // line without a line feed gets the marker on its own line's end, where
  // it is a comment. Each block goes with the line feed after it, so taking
  // them away gives the designer's text back byte for byte.
  std::size_t at = language_systems_end(user);
  if (at > 0) {
    std::size_t feed = user.find('\n', at);
    at = feed == std::string::npos ? user.size() : feed + 1;
  }
  font.features = user.substr(0, at) + join_lines(parts) + "\n" + user.substr(at);
}

}  // namespace tv
