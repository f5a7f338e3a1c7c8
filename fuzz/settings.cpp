// The settings file reader; what it accepts must write and read back.
#include <cstdlib>

#include "control/review/settings.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<tv::Settings> settings = tv::parse_settings_text(tv::fuzz::as_text(data, size));
  if (!settings) return 0;
  if (!tv::parse_settings_text(tv::settings_to_json(*settings))) std::abort();
  return 0;
}
