#include "delivery/signing/signing_error_row.h"

#include <chrono>

#include "core/log/job_log.h"

namespace zorv {

Outcome WriteSigningErrorRow(const Process& rt, JobState& job, const std::string& info) {
  const JobIdentity& id = job.identity;
  WriteLog(rt,
           JobLogRecord({std::to_string(RecordError), SystemDateTimeText(std::chrono::system_clock::now()),
                         id.VariablesOwner, job.CurrentForm + "/" + job.CurrentLanguage, info, "-",
                         id.JobTitle, id.JobPort, "Failed", id.MachineName, ""}),
           LogRecord);
  return Outcome::Failed(info);
}

}  // namespace zorv
