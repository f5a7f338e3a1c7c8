/*
 * Turns the shared build state into what its callers need: a status to display, a failure
 * sentence, or a share of the finished font. Each function that touches the state takes its lock
 * once and tests for poison before looking at the value, so a half-written state is not
 * interpreted.
 */
#include "control/source/context.h"

#include "control/source/session.h"
#include "core/base/message.h"

namespace tv {

SharedContextState make_context_state(ContextState initial) {
  return std::make_shared<Locked<ContextState>>(std::move(initial));
}

ContextStatus poll_context_state(const FontSession& session) {
  if (!session.model) return {ContextStatus::Kind::Ready, {}};
  if (!session.context) return {ContextStatus::Kind::Failed, {}};
  auto guard = session.context->lock();
  if (guard.poisoned()) return {ContextStatus::Kind::Failed, {}};
  if (std::holds_alternative<ContextCompiling>(*guard)) return {ContextStatus::Kind::Compiling, {}};
  if (std::holds_alternative<ContextDeferred>(*guard)) return {ContextStatus::Kind::Deferred, {}};
  if (const ContextReady* ready = std::get_if<ContextReady>(&*guard)) {
    const auto* per_master = ready->font ? std::get_if<PerMasterContextFont>(ready->font.get()) : nullptr;
    return {ContextStatus::Kind::Ready, {}, {}, per_master ? per_master->why : std::string()};
  }
  // The other three alternatives have returned by now, so this get cannot throw. An alternative
  // added to ContextState needs its own branch above, since a throw here would also poison the
  // lock.
  const ContextFailed& failed = std::get<ContextFailed>(*guard);
  return {ContextStatus::Kind::Failed, failed.message, failed.cause};
}

std::string context_failure_text(const ContextStatus& status) {
  if (!status.cause.empty()) return message(MessageKey::build_context_failed_because, {status.cause});
  return status.message.empty() ? message(MessageKey::build_context_failed) : status.message;
}

void publish_context_state(Locked<ContextState>& state, ContextState outcome) {
  auto guard = state.lock();
  if (guard.poisoned()) return;  // the outcome is dropped
  *guard = std::move(outcome);
}

std::shared_ptr<const ContextFont> ready_context_font(Locked<ContextState>& state) {
  auto guard = state.lock();
  if (guard.poisoned()) return nullptr;
  // The share is copied before the guard unlocks, so the caller's font stays alive even if the
  // state is replaced afterwards.
  if (const ContextReady* ready = std::get_if<ContextReady>(&*guard)) return ready->font;
  return nullptr;
}

}  // namespace tv
