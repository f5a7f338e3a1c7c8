#include "core/base/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace tv {
namespace siphash_test {
namespace {

std::uint64_t hash_text(std::string_view s) {
  return siphash13({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// Expected values from CPython 3.11, whose hash() of bytes is SipHash-1-3
// with an all-zero key under PYTHONHASHSEED=0 (taken modulo 2^64).
TEST(SipHash13, MatchesTheReferenceWithAZeroKey) {
  struct Case {
    std::string_view bytes;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"a", 0x407448d2b89b1813},
      {"abcdefg", 0x6db12aae9070f506},   // one short of a block
      {"abcdefgh", 0x3f7b849c0b8e35ea},  // exactly one block
      {"The quick brown fox jumps over the lazy dog", 0x8df676d3d00c451e},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(hash_text(c.bytes), c.hash);
  }
  std::vector<std::uint8_t> counting(64);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(siphash13(counting), 0x75e05fd5bbc870c6u);
  EXPECT_EQ(siphash13(std::vector<std::uint8_t>(17, 0xff)), 0x8a3b21076fce3dc4u);
}

TEST(SipHash13, TheKeyChangesTheValue) {
  EXPECT_NE(siphash13({}, 0, 0), siphash13({}, 1, 0));
  EXPECT_NE(siphash13({}, 0, 1), siphash13({}, 1, 0));
}

}  // namespace
}  // namespace siphash_test
}  // namespace tv
