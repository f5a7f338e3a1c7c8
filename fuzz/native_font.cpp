// The native .tarvenel text reader.
#include "core/native/reader.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tv::parse_font_text(tv::fuzz::as_text(data, size));
  return 0;
}
