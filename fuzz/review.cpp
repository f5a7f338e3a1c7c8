// The review file reader; what it accepts must write and read back the same.
#include <cstdlib>

#include "control/review/review.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tv::Result<tv::Review> review = tv::parse_review_text(tv::fuzz::as_text(data, size));
  if (!review.ok()) return 0;
  const std::string saved = tv::review_to_json(*review);
  tv::Result<tv::Review> again = tv::parse_review_text(saved);
  if (!again.ok()) std::abort();  // a saved review must always read back
  return 0;
}
