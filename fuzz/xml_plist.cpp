// The XML property list reader of UFO sources.
#include "core/ufo/plist.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tv::ufo::parse_plist(tv::fuzz::as_text(data, size));
  return 0;
}
