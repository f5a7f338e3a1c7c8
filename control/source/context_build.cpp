#include "control/source/context_build.h"

namespace tv {

void start_context_build(const Font& /*model*/, SharedContextState state) {
  publish_context_state(*state, ContextFailed{});
}

}  // namespace tv
