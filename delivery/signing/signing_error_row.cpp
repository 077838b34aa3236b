#include "delivery/signing/signing_error_row.h"

#include <chrono>

#include "core/log/job_log.h"

namespace zorv {

Outcome WriteSigningErrorRow(Runtime& rt, const std::string& info) {
  const JobIdentity& id = rt.job.identity;
  WriteLog(rt,
           JobLogRecord({std::to_string(RecordError), SystemDateTimeText(std::chrono::system_clock::now()),
                         id.VariablesOwner, rt.job.CurrentForm + "/" + rt.job.CurrentLanguage, info, "-",
                         id.JobTitle, id.JobPort, "Failed", id.MachineName, ""}),
           LogRecord);
  return Outcome::Failed(info);
}

}  // namespace zorv
