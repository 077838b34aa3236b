#include "delivery/document_signing.h"

#include "core/job_log.h"

namespace zorv {

Outcome TextToMp3(Runtime& rt, const std::string&, const std::string&, const std::string& mp3Path) {
  WriteLog(rt, "mp3 filename=" + mp3Path, LogDebug5);
  Outcome outcome = Outcome::Failed("Text to speech is not available");
  WriteLog(rt, "TXTtoMP3 error: " + outcome.Failure, LogDebug5);
  return outcome;
}

}  // namespace zorv
