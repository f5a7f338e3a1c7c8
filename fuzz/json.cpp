// The JSON pull reader, walking every value of the text as the readers do.
#include "core/json/pull_reader.h"
#include "fuzz/fuzz_input.h"

namespace {

// Reads one value with the typed calls, descending at most `depth` levels.
void walk(tv::json::PullReader& r, int depth) {
  // With no kind to act on, the walk returns, and the loops of the callers stop once the reader is
  // no longer ok.
  std::optional<tv::json::Kind> kind = r.peek();
  if (!kind) return;
  // The value is passed over whole here, so a start at 200 nests at most 201 calls of this
  // function, however deep the text goes.
  if (depth == 0) {
    r.skip_value();
    return;
  }
  switch (*kind) {
    case tv::json::Kind::Object: {
      if (!r.begin_object()) return;
      std::string_view key;
      while (r.ok() && r.next_key(key)) walk(r, depth - 1);
      return;
    }
    case tv::json::Kind::Array:
      if (!r.begin_array()) return;
      while (r.ok() && r.next_element()) walk(r, depth - 1);
      return;
    case tv::json::Kind::String: {
      std::string s;
      r.read_string(s);
      return;
    }
    case tv::json::Kind::Number: {
      tv::json::Number n;
      // The conversions below need a number that was really read.
      if (!r.read_number(n)) return;
      (void)tv::json::to_unsigned(n, UINT64_MAX);
      (void)tv::json::to_signed(n, INT64_MIN, INT64_MAX);
      (void)tv::json::to_f64(n);
      (void)tv::json::to_f32(n);
      return;
    }
    case tv::json::Kind::True:
    case tv::json::Kind::False: {
      bool b = false;
      r.read_bool(b);
      return;
    }
    case tv::json::Kind::Null:
      r.read_null();
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tv::fuzz::as_text(data, size);
  (void)tv::json::first_invalid_utf8(text);
  tv::json::PullReader r(text);
  walk(r, 200);
  // Asked only after a walk without a fault. It can raise one itself, so ok() is tested again
  // below.
  if (r.ok()) r.finish();
  if (!r.ok()) {
    (void)r.fault_text();
    (void)tv::json::position_of(text, r.fault_offset());
  }
  // A second reader starts from the beginning, so skipping is tried on the outermost value too,
  // whatever the walk met.
  tv::json::PullReader skipping(text);
  if (skipping.skip_value()) skipping.finish();
  return 0;
}
