#include "delivery/document_signing.h"

#include <chrono>
#include <stdexcept>

#include "core/job_log.h"

namespace zorv {

void SignPdfFile(Runtime& rt, const std::string& pdfPath, const std::string&, const std::string&) {
  const JobIdentity& id = rt.job.identity;
  WriteLog(rt,
           JobLogRecord({"84", SystemDateTimeText(std::chrono::system_clock::now()), id.VariablesOwner,
                         rt.job.CurrentForm + "/" + rt.job.CurrentLanguage,
                         "Error: PDF signing is not available for " + pdfPath, "-", id.JobTitle, id.JobPort,
                         "Failed", id.MachineName, ""}),
           LogRecord);
}

void SignXmlFile(Runtime&, const std::string&) { throw std::runtime_error("Key not loaded."); }

}  // namespace zorv
