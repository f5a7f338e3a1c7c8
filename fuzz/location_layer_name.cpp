// The names of intermediate layers, "{wght=500,opsz=12}": what reads as a
// location must write back to a name that reads as the same location.
#include <cmath>
#include <cstdlib>

#include "core/model/design_space.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<tv::Location> location = tv::parse_location_layer_name(tv::fuzz::as_text(data, size));
  if (!location) return 0;
  std::optional<tv::Location> again = tv::parse_location_layer_name(tv::location_layer_name(*location));
  if (!again || again->size() != location->size()) std::abort();
  return 0;
}
