#include "core/json/messages.h"

#include <gtest/gtest.h>

#include "core/base/message.h"

namespace tv::json {
namespace messages_test {
namespace {

// A key or variant read from a document may hold the bytes that delimit
// messages; each message made from it is still one message, with the
// document's text as a plain value.
TEST(JsonMessages, DocumentTextCannotOpenAMessage) {
  const std::string evil = std::string("a\x1E") + "system_missing\x1Fz\x1D";
  static constexpr std::string_view kNames[] = {"Text", "Shape"};
  struct Case {
    std::string text;
    MessageKey key;
  };
  const Case cases[] = {
      {duplicate_field(evil), MessageKey::json_duplicate_field},
      {duplicate_field_in(evil, "Node"), MessageKey::json_duplicate_field_in},
      {unknown_variant(evil, kNames), MessageKey::json_unknown_variant},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(message_key_name(c.key));
    const std::vector<MessagePiece> pieces = message_pieces(c.text);
    ASSERT_EQ(pieces.size(), 1u);
    ASSERT_EQ(pieces[0].key, c.key);
    ASSERT_FALSE(pieces[0].values.empty());
    EXPECT_EQ(pieces[0].values[0], "a\xEF\xBF\xBDsystem_missing\xEF\xBF\xBDz\xEF\xBF\xBD");
  }
  EXPECT_EQ(message_pieces(unknown_variant("Line", kNames))[0].values[1],
            message(MessageKey::json_quoted, {"Text"}) + ", " + message(MessageKey::json_quoted, {"Shape"}));
}

}  // namespace
}  // namespace messages_test
}  // namespace tv::json
