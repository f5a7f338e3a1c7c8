// The designspace reader, and the locations of its sources.
#include "core/ufo/designspace.h"
#include "core/ufo/designspace_import.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tv::Result<tv::Designspace> ds = tv::parse_designspace(tv::fuzz::as_text(data, size));
  if (!ds.ok()) return 0;
  for (const tv::DsSource& source : ds->sources) (void)tv::location_from_dimensions(ds->axes, source.location);
  return 0;
}
