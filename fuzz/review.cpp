// The review file reader; what it accepts must save and read back.
#include <cstdlib>

#include "control/review/review.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool unknown_members = false;
  tv::Result<tv::Review> review = tv::parse_review_text(tv::fuzz::as_text(data, size), &unknown_members);
  if (!review.ok()) return 0;
  const std::string saved = tv::review_to_json(*review);
  bool unknown_again = false;
  tv::Result<tv::Review> again = tv::parse_review_text(saved, &unknown_again);
  // A saved review always reads back, with only members it knows, and saves
  // again to the same text (the first save may clamp coordinates).
  if (!again.ok() || unknown_again || tv::review_to_json(*again) != saved) std::abort();
  return 0;
}
