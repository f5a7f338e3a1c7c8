#pragma once
// The wording of the library's messages: a French and an English text for
// every message key, chosen when the message is shown.

#include <string>
#include <string_view>

#include "core/base/message.h"

namespace tv {

struct MessageWording {
  MessageKey key;
  std::string_view fr;  // "{0}", "{1}"… stand for the values
  std::string_view en;
};
// One entry per key, in the keys' order.
const MessageWording& message_wording(MessageKey key);

// `text` with every message worded in the interface language, and the
// place separator " : " written ": " in English.
std::string word(std::string_view text, bool english);
// The language of the lines the library writes to standard error itself.
void set_terminal_language(bool english);

}  // namespace tv
