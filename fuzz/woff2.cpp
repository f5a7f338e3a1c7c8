// The WOFF2 decoder.
#include "core/woff/woff.h"
#include "fuzz/fuzz_input.h"

// Feeds the whole input to the WOFF2 decoder and ignores the result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tv::decode_woff2(tv::fuzz::as_bytes(data, size));
  return 0;
}
