// The reader of an exported review (the import of another reviewer's work).
#include "control/review/export_document.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tv::read_exported_review(tv::fuzz::as_text(data, size));
  return 0;
}
