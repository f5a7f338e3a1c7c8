/*
 * Checks the text form that carries a message key and its values inside a plain string, and the
 * readers that take it apart again. Tests build text with message() or system_message(), then
 * split it with message_pieces() or flatten it to a readable line with message_outline(). In that
 * form \x1E opens a message, \x1F stands before a value and \x1D closes it, so values have to be
 * kept free of these bytes unless they are messages themselves.
 */
#include "core/base/message.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace tv {
namespace message_test {
namespace {

TEST(Message, PiecesGiveBackKeysValuesAndThePlacesAround) {
  const std::string inner = message(MessageKey::plist_a_value);
  const std::string text =
      "/x/a.glyphs : " + message(MessageKey::plist_unexpected, {"';'", inner}) + " (2)";
  const std::vector<MessagePiece> pieces = message_pieces(text);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].plain, "/x/a.glyphs : ");
  ASSERT_TRUE(pieces[1].key);
  EXPECT_EQ(*pieces[1].key, MessageKey::plist_unexpected);
  EXPECT_EQ(pieces[1].values, (std::vector<std::string>{"';'", inner}));  // nested kept whole
  EXPECT_EQ(pieces[2].plain, " (2)");
}

TEST(Message, OutlineNamesKeysAndValues) {
  EXPECT_EQ(message_outline("a.glyphs : " + message(MessageKey::plist_fault,
                                                    {message(MessageKey::plist_a_value), "3", "7"})),
            "a.glyphs : plist_fault(plist_a_value, 3, 7)");
  EXPECT_EQ(message_outline("plain"), "plain");
}

TEST(Message, ADocumentsTextCannotOpenAMessageOfItsOwn) {
  // The name is itself a complete message, with key system_missing and value x. Passed through
  // message_value(), its three delimiters become U+FFFD, so the outline shows one message with two
  // values and no nested one.
  const std::string name = "\x1E" "system_missing" "\x1F" "x" "\x1D";
  const std::string text = message(MessageKey::json_unknown_variant, {message_value(name), "y"});
  EXPECT_EQ(message_outline(text),
            "json_unknown_variant(\xEF\xBF\xBD" "system_missing\xEF\xBF\xBDx\xEF\xBF\xBD, y)");
  EXPECT_EQ(message_value("plain «é»"), "plain «é»");
}

// A name made of 100000 nested messages, as a hostile file could hold.
std::string deeply_nested() {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "\x1E" "json_quoted" "\x1F";
  text += "x";
  text += std::string(100000, '\x1D');
  return text;
}

TEST(Message, DeepNestingReadsAsPlainTextPastTheBound) {
  const std::string outline = message_outline(deeply_nested());
  std::string expected;
  // The bound is inclusive: kMessageDepth + 1 openings are read as messages, and the second check
  // below makes sure that no further one is.
  for (int i = 0; i <= kMessageDepth; ++i) expected += "json_quoted(";
  EXPECT_EQ(outline.rfind(expected, 0), 0u);
  EXPECT_EQ(outline.find(expected + "json_quoted("), std::string::npos);
  EXPECT_EQ(outline.find('\x1E'), std::string::npos);  // the rest is plain, delimiters replaced
}

TEST(Message, PlainAndBrokenTextStayAsTheyAre) {
  for (const std::string& text : {std::string("plain text"), std::string(),
                                 message(MessageKey::no_file).substr(0, 4),  // cut short
                                 std::string("\x1Eno_such_key\x1D")}) {
    SCOPED_TRACE(text);
    std::string back;
    // Joining the plain pieces must give the input back byte for byte, so text that fails to parse
    // loses nothing. The last input is properly closed but names no known key.
    for (const MessagePiece& p : message_pieces(text)) {
      EXPECT_FALSE(p.key);
      back += p.plain;
    }
    EXPECT_EQ(back, text);
  }
}

TEST(Message, EverySystemErrorAUserMeetsHasItsOwnKey) {
  const int errors[] = {ENOENT, EACCES, ENOSPC, EROFS, ENOTDIR, ELOOP, EISDIR, ENAMETOOLONG, EFBIG,
                        EIO, EMFILE, EEXIST, ENOTEMPTY, ENOMEM, ENXIO, EPIPE};
  std::set<MessageKey> keys;
  for (int e : errors) {
    const std::vector<MessagePiece> p = message_pieces(system_message(e));
    ASSERT_EQ(p.size(), 1u);
    ASSERT_TRUE(p[0].key);
    EXPECT_NE(*p[0].key, MessageKey::system_other) << e;
    keys.insert(*p[0].key);
  }
  // The set drops duplicates, so the sizes agree only when no two errors share a key. ECHILD,
  // which is not in the list, carries its number as its one value.
  EXPECT_EQ(keys.size(), std::size(errors));
  EXPECT_EQ(message_pieces(system_message(ECHILD))[0].values, (std::vector<std::string>{std::to_string(ECHILD)}));
}

TEST(Message, KeysHaveDistinctNamesThatReadBack) {
  std::set<std::string_view> names;
  for (MessageKey k : kMessageKeys) {
    EXPECT_EQ(message_key_of(message_key_name(k)), k);
    names.insert(message_key_name(k));
  }
  EXPECT_EQ(names.size(), std::size(kMessageKeys));
}

}  // namespace
}  // namespace message_test
}  // namespace tv
