// The OpenStep (old-style) property list reader of Glyphs files.
#include "core/glyphs/plist.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tv::glyphs::parse_plist(std::string(tv::fuzz::as_text(data, size)));
  return 0;
}
