/*
 * Encodes a message key and its values as one string framed by control characters, and reads such
 * strings back. `message` writes a frame, `message_pieces` cuts a text into plain stretches and
 * frames, and `message_outline` recurses through those pieces to a readable form. A value may hold
 * a whole frame, so reading counts opens and closes instead of stopping at the next delimiter. The
 * terminal wording is the one piece of shared mutable state, kept in an atomic.
 */
#include "core/base/message.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace tv {

namespace {

constexpr char kOpen = '\x1E';   // a message starts, its key follows
constexpr char kValue = '\x1F';  // a value follows
constexpr char kClose = '\x1D';  // the message ends

// Expanded from the same list as the enum, so a key's numeric value is its index here.
constexpr std::string_view kNames[] = {
#define TV_MESSAGE_NAME(name) #name,
    TV_MESSAGE_KEYS(TV_MESSAGE_NAME)
#undef TV_MESSAGE_NAME
};

// The end of the message opened at `at` (the index just past its close),
// or npos for a text cut short.
std::size_t message_end(std::string_view text, std::size_t at) {
  // `at` must be the index of an open, which brings the depth to 1; a nested message raises it to
  // 2, and only the close that returns it to 0 ends the search.
  int depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == kOpen) ++depth;
    else if (text[i] == kClose && --depth == 0) return i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view message_key_name(MessageKey key) { return kNames[static_cast<std::size_t>(key)]; }

std::optional<MessageKey> message_key_of(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (kNames[i] == name) return static_cast<MessageKey>(i);
  return std::nullopt;
}

// Values go in unescaped so that a coded message can be one; document text must pass through
// `message_value` first, or a delimiter in it would change the framing.
std::string message(MessageKey key, std::initializer_list<std::string_view> values) {
  std::string out(1, kOpen);
  out += message_key_name(key);
  for (std::string_view v : values) {
    out += kValue;
    out += v;
  }
  out += kClose;
  return out;
}

std::string message_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == kOpen || c == kValue || c == kClose) out += "\xEF\xBF\xBD";
    else out += c;
  }
  return out;
}

std::string system_message(int e) {
  switch (e) {
    case ENOENT: return message(MessageKey::system_missing);
    case EACCES:
    case EPERM: return message(MessageKey::system_permission);
    case ENOSPC:
    case EDQUOT: return message(MessageKey::system_disk_full);
    case EROFS: return message(MessageKey::system_read_only);
    case ENOTDIR: return message(MessageKey::system_not_a_folder);
    case ELOOP: return message(MessageKey::system_too_many_links);
    case EISDIR: return message(MessageKey::system_is_a_folder);
    case ENAMETOOLONG: return message(MessageKey::system_name_too_long);
    case EFBIG: return message(MessageKey::system_too_large);
    case EBUSY:
    case ETXTBSY: return message(MessageKey::system_busy);
    case EIO: return message(MessageKey::system_input_output);
    case EMFILE:
    case ENFILE: return message(MessageKey::system_too_many_files);
    case EEXIST: return message(MessageKey::system_exists);
    case ENOTEMPTY: return message(MessageKey::system_not_empty);
    case ENOMEM: return message(MessageKey::system_out_of_memory);
    case ENXIO: return message(MessageKey::system_no_reader);
    case EPIPE: return message(MessageKey::system_reader_gone);
    case ETIMEDOUT: return message(MessageKey::system_reader_idle);
    default: return message(MessageKey::system_other, {std::to_string(e)});
  }
}

std::vector<MessagePiece> message_pieces(std::string_view text) {
  std::vector<MessagePiece> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find(kOpen, i);
    // Both no open and an unclosed one give npos, and then everything from `i` on becomes one
    // plain piece.
    const std::size_t end = open == std::string_view::npos ? open : message_end(text, open);
    if (end == std::string_view::npos) {
      pieces.push_back({std::string(text.substr(i)), std::nullopt, {}});
      break;
    }
    if (open > i) pieces.push_back({std::string(text.substr(i, open - i)), std::nullopt, {}});
    // Key, then the values split at the separators of this level only.
    const std::string_view body = text.substr(open + 1, end - open - 2);
    // The first part is the key, so a message without values still has one part, and an empty
    // value stays an empty string.
    std::vector<std::string> parts(1);
    int depth = 0;
    for (char c : body) {
      if (c == kOpen) ++depth;
      if (c == kClose) --depth;
      // A separator inside a nested message is copied with its value, for a later `message_pieces`
      // call on that value to split.
      if (c == kValue && depth == 0) parts.emplace_back();
      else parts.back() += c;
    }
    const std::optional<MessageKey> key = message_key_of(parts.front());
    // An unknown key keeps its whole frame, delimiters included, as plain text.
    if (key) pieces.push_back({{}, key, std::vector<std::string>(parts.begin() + 1, parts.end())});
    else pieces.push_back({std::string(text.substr(open, end - open)), std::nullopt, {}});
    i = end;
  }
  return pieces;
}

namespace {

std::string outline_at(std::string_view text, int depth) {
  // Bounds the recursion: depths 0 to 16 are read, and at 17 the delimiters become U+FFFD.
  if (depth > kMessageDepth) return message_value(text);
  std::string out;
  for (const MessagePiece& piece : message_pieces(text)) {
    if (!piece.key) {
      out += piece.plain;
      continue;
    }
    out += message_key_name(*piece.key);
    if (piece.values.empty()) continue;
    out += '(';
    for (std::size_t i = 0; i < piece.values.size(); ++i)
      out += (i ? ", " : "") + outline_at(piece.values[i], depth + 1);
    out += ')';
  }
  return out;
}

}  // namespace

std::string message_outline(std::string_view text) { return outline_at(text, 0); }

namespace {
std::atomic<TerminalWording> terminal_wording{nullptr};
}  // namespace

void set_terminal_wording(TerminalWording wording) { terminal_wording.store(wording); }

void write_terminal_line(std::string_view text) {
  // Loaded once, so the null test and the call use the same pointer even if another thread sets it
  // meanwhile.
  const TerminalWording wording = terminal_wording.load();
  std::string line = wording ? wording(text) : message_outline(text);
  // The newline joins the text before the single write, so that lines from several threads do not
  // interleave.
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace tv
