// The stage guard: the one place where a job catches what one of its stages
// threw (how failures travel is written down in common/outcome.h). A stage
// that fails is logged with row 84 and the job goes on to its end, so that
// one failing channel never stops the others.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// The message of the exception being handled; for use inside a catch block.
std::string CurrentExceptionText();

// A stage's failure: the line "- <stage> failed: <reason>" and row 84. The
// row holds the reason a stage gave as it stands; a reason caught from a
// throw is named after its stage ("Document analysis stopped: <reason>").
void LogStageFailure(const Process& rt, std::string_view stage, const Outcome& outcome, bool thrown);

// Runs one stage of a job. `body` returns nothing or an Outcome; what it
// throws becomes the stage's failure. A failure is logged; the result is
// false then, so that the caller can skip what depended on the stage and
// still end the job.
template <typename Body>
bool RunStage(const Process& rt, std::string_view stage, Body&& body) {
  Outcome outcome;
  bool thrown = false;
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) body();
    else outcome = body();
  } catch (...) {
    outcome = Outcome::Failed(CurrentExceptionText());
    thrown = true;
  }
  if (outcome.failed()) LogStageFailure(rt, stage, outcome, thrown);
  return !outcome.failed();
}

}  // namespace zorv
