// A document opened as a review session from its bytes: the first byte
// chooses the format (native text, Glyphs text or a compiled font), the rest
// is the file.
#include "control/source/session.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const names[] = {"fuzz.tarvenel", "fuzz.glyphs", "fuzz.ttf", "fuzz.woff", "fuzz.woff2"};
  const char* name = names[data[0] % 5];
  (void)tv::open_font_session_from_bytes(name, tv::fuzz::as_vector(data + 1, size - 1), false);
  return 0;
}
