#include "core/stage_guard.h"

#include <exception>

#include "core/log/job_log.h"

namespace zorv {

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown error";
  }
}

void LogStageFailure(const Process& rt, std::string_view stage, const Outcome& outcome, bool thrown) {
  const std::string name(stage);
  WriteLog(rt, " - " + name + " failed: " + outcome.Failure, LogNormal);
  WriteErrorRow(rt, thrown ? name + " stopped: " + outcome.Failure : outcome.Failure);
}

}  // namespace zorv
