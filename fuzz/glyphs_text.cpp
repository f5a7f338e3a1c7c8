// A .glyphs file: the source reader and the import into the model.
#include "core/glyphs/glyphs_import.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tv::load_glyphs_text(std::string(tv::fuzz::as_text(data, size)), "fuzz.glyphs");
  return 0;
}
