#pragma once
// The context font of a source document: compiled once in the background
// and published in a state shared, behind a lock, with the interface.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "control/source/locked.h"
#include "core/compiled/compiled_font.h"

namespace tv {

struct FontSession;

// One variable font for all masters (each shaped at its own location), or
// one font per model master in master order, absent where a master failed.
struct VariableContextFont {
  CompiledFont font;
};
struct PerMasterContextFont {
  std::vector<std::optional<CompiledFont>> fonts;
  // Why the masters were not built as one variable font, when it was
  // tried: the build's refusal, shown beside the status.
  std::string why = {};
};
using ContextFont = std::variant<VariableContextFont, PerMasterContextFont>;

struct ContextCompiling {};
// A source opened for a run that may never show its context font: the
// build starts when something first needs it (start_context_build_now).
struct ContextDeferred {};
struct ContextReady {
  std::shared_ptr<const ContextFont> font;
};
struct ContextFailed {
  std::string message;
  std::string cause = {};  // the compiler's last message, when it gave one
};
using ContextState = std::variant<ContextCompiling, ContextReady, ContextFailed, ContextDeferred>;

// One share is the session's, the other the build thread's while it runs.
using SharedContextState = std::shared_ptr<Locked<ContextState>>;

SharedContextState make_context_state(ContextState initial);

// What the interface reads every frame; the font itself is reached only
// through shaping.
struct ContextStatus {
  // Deferred: no build yet, and none until one is asked for; nothing shows
  // it, and the view it would be for waits for it as for Compiling.
  enum class Kind { Compiling, Ready, Failed, Deferred } kind = Kind::Compiling;
  std::string message;  // Failed only
  std::string cause = {};  // Failed only: the compiler's last message
  // Ready with a font per master: why the variable build was refused.
  std::string why_per_master = {};

  bool operator==(const ContextStatus&) const = default;
};

// Whether the context font is still to come: compiling, or not started.
inline bool context_pending(const ContextStatus& status) {
  return status.kind == ContextStatus::Kind::Compiling || status.kind == ContextStatus::Kind::Deferred;
}

// Ready at once for compiled fonts; a poisoned lock reads as Failed with an
// empty message.
ContextStatus poll_context_state(const FontSession& session);

// A failed build in one sentence, as a library message: that the font could
// not be built and why, when the compiler said why.
std::string context_failure_text(const ContextStatus& status);

// Stores the build's outcome, replacing the previous value; a poisoned
// state is left as it is.
void publish_context_state(Locked<ContextState>& state, ContextState outcome);

// A share of the Ready font; none while compiling, after a failure or when
// the lock is poisoned. The lock is held only to copy the share.
std::shared_ptr<const ContextFont> ready_context_font(Locked<ContextState>& state);

}  // namespace tv
