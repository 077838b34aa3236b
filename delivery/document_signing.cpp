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

Outcome TextToMp3(Runtime& rt, const std::string&, const std::string&, const std::string& mp3Path) {
  WriteLog(rt, "mp3 filename=" + mp3Path, LogDebug5);
  Outcome outcome = Outcome::Failed("Text to speech is not available");
  WriteLog(rt, "TXTtoMP3 error: " + outcome.Failure, LogDebug5);
  return outcome;
}

}  // namespace zorv
