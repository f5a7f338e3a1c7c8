#include "control/source/context_build.h"

#include <memory>
#include <thread>
#include <utility>

#include "control/source/build_queue.h"
#include "core/base/message.h"
#include "core/fontbuild/build.h"
#include "core/fontbuild/compiled_names.h"
#include "core/compiled/compiled_font.h"

namespace tv {
namespace {

std::string no_context_font() { return message(MessageKey::build_context_failed); }

// `why` receives the refusal of a variable build that was tried: the
// masters that do not interpolate, by glyph, or the compiler's words.
std::optional<ContextFont> variable_attempt(const Font& model, std::string& why) {
  if (model.axes.empty() || model.masters.size() < 2) return std::nullopt;
  BuildResult bytes = compile_font(model);
  if (!bytes) {
    why = bytes.message();
    return std::nullopt;
  }
  Result<CompiledFont> font = load_compiled_font(std::move(bytes).value());
  if (!font) {
    why = font.message();
    return std::nullopt;
  }
  restore_source_glyph_names(font->glyph_names, model);
  return ContextFont{VariableContextFont{std::move(font).value()}};
}

// An exception in the variable attempt (out of memory in the compiler, say)
// is one more failure of it: the masters may still build one by one.
std::optional<ContextFont> guarded_variable_attempt(const Font& model, std::string& why) {
  try {
    return variable_attempt(model, why);
  } catch (...) {
    return std::nullopt;
  }
}

ContextState build_outcome(const ContextBuildInput& input) {
  if (!input.model) return ContextFailed{no_context_font()};
  const Font& model = *input.model;
  std::string why;
  if (std::optional<ContextFont> variable = guarded_variable_attempt(model, why)) {
    return ContextReady{std::make_shared<const ContextFont>(std::move(*variable))};
  }
  PerMasterContextFont per_master;
  per_master.why = std::move(why);
  bool any = false;
  std::string cause;  // the last failure's own words, for the user
  for (std::size_t i = 0; i < input.master_count && i < model.masters.size(); ++i) {
    BuildResult bytes = build_master_font(model, model.masters[i].id);
    std::optional<CompiledFont> entry;
    if (bytes) {
      Result<CompiledFont> font = load_compiled_font(std::move(bytes).value());
      if (font) {
        restore_source_glyph_names(font->glyph_names, model);
        entry = std::move(font).value();
        any = true;
      } else {
        cause = font.message();
      }
    } else {
      cause = bytes.message();
    }
    per_master.fonts.push_back(std::move(entry));
  }
  if (!any) return ContextFailed{no_context_font(), cause};
  return ContextReady{std::make_shared<const ContextFont>(std::move(per_master))};
}

}  // namespace

void build_context_font(const ContextBuildInput& input) {
  ContextState outcome = ContextFailed{no_context_font()};
  try {
    outcome = build_outcome(input);
  } catch (...) {
    // Out of memory or the like: the document stays open, unshaped.
  }
  publish_context_state(*input.state, std::move(outcome));
}

void context_build_thread_main(ContextBuildInput input) { build_context_font(input); }

void start_context_build(std::shared_ptr<const Font> model, SharedContextState state,
                         const std::string& document) {
  ContextBuildInput input;
  input.master_count = model ? model->masters.size() : 0;
  input.model = std::move(model);
  input.state = state;
  if (!document.empty()) {
    queue_context_build(document, std::move(input));
    return;
  }
  try {
    std::thread(context_build_thread_main, std::move(input)).detach();
  } catch (const std::system_error&) {
    publish_context_state(*state, ContextFailed{no_context_font()});
  }
}

}  // namespace tv
