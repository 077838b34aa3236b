#include "delivery/signing/signed_copy.h"

#include <chrono>
#include <filesystem>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/job/variable_engine.h"
#include "jobengine/paths/safe_path_name.h"

namespace zorv {

bool CopySignedPdfToSecondPath(const Process& rt, JobState& job, const std::string& signedPdf,
                               const std::string& subjectField, std::string_view emailAddress) {
  VariableOptions vars;
  vars.EmailAddress = emailAddress;
  const std::string target =
      SafePathName(Trim(ApplyVariables(rt, job, rt.settings.text(S::PDFPath4_Text), job.identity.JobOwnerLower, vars)));
  if (IsBlank(target)) return true;
  const std::string local = LocalPath(rt, target);
  if (local.empty()) return false;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(local).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (!CopyFileOver(signedPdf, local)) {
    WriteLog(rt, "Could not copy the signed PDF to " + target, LogDebug2);
    return false;
  }
  const JobIdentity& id = job.identity;
  WriteLog(rt,
           JobLogRecord({std::to_string(RecordArchivePdf), SystemDateTimeText(std::chrono::system_clock::now()),
                         id.VariablesOwner, job.CurrentForm + "/" + job.CurrentLanguage, target,
                         std::to_string(job.DocumentPageCount), subjectField, "", "Saved", id.MachineName, ""}),
           LogRecord);
  return true;
}

}  // namespace zorv
