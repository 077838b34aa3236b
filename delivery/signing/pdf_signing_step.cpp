// Signing the job's PDF before it is mailed: on a private copy in the job's
// folder, so a failure at any point leaves the PDF as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "common/files/file_lock.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/job/variable_engine.h"
#include "delivery/signing/document_signing.h"
#include "delivery/mail/embedded_attachments.h"
#include "delivery/signing/signed_copy.h"
#include "delivery/signing/signing_error_row.h"
#include "delivery/signing/signing_settings.h"
#include "delivery/signing/time_stamp_client.h"
#include "platform/signing/pdf_signing.h"

namespace zorv {
namespace {

// A file of this process alone (mode 0600), removed with the object.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& folder) {
    std::string pattern = JoinPath(folder.empty() ? std::filesystem::temp_directory_path().string() : folder,
                                   "sbbXXXXXX");
    fd_ = UniqueFd(::mkstemp(pattern.data()));
    if (fd_.valid()) path_ = pattern;
  }
  ~ScratchFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  bool Fill(const std::string& bytes) {
    const bool ok = WriteAll(fd_.get(), bytes);
    fd_ = UniqueFd();
    return ok;
  }

 private:
  UniqueFd fd_;
  std::string path_;
};

void AttachFiles(const Process& rt, signing::PdfSigningDocument& document, const std::string& attachments) {
  WriteLog(rt, "Attaches " + attachments, LogDebug4);
  const auto now = std::chrono::system_clock::now();
  for (const EmbeddedAttachment& a : ParseEmbeddedAttachments(attachments)) {
    const std::optional<std::string> bytes = ReadWholeFile(a.Path);
    if (!bytes) continue;  // a listed file that is not there is left out
    const std::string name = a.Name.empty() ? std::filesystem::path(a.Path).filename().string() : a.Name;
    document.Attach(name, a.Description, *bytes, now);
  }
}

}  // namespace

Outcome SignPdfFile(const Process& rt, JobState& job, const std::string& pdfPath, const std::string& attachments,
                    const std::string& subject, std::string_view emailAddress) {
  WriteLog(rt, "signsealdeliver #1", LogDebug5);
  const std::string embedded = FormSigningChoice(rt).EmbedAttachments ? attachments : std::string();
  WriteLog(rt, "signsealdeliver #2", LogDebug5);

  ScratchFile copy(job.folders.PortTempFolder);
  const std::optional<std::string> original = ReadWholeFile(pdfPath);
  if (!copy.valid() || !original || !copy.Fill(*original))
    return WriteSigningErrorRow(rt, job, "Error: Failed to create a temporary file for signing");

  try {
    signing::PdfSigningDocument document(copy.path());
    if (document.Encrypted())
      return WriteSigningErrorRow(rt, job, "Error: Cannot sign the encrypted document " + pdfPath);
    AttachFiles(rt, document, embedded);
    const std::string signer = ApplyVariables(rt, job, "%fullname%", job.identity.JobOwnerLower);
    std::string failure;
    const auto credentials = LoadSigningCertificate(rt, job, emailAddress, failure);
    if (!credentials) return WriteSigningErrorRow(rt, job, failure);
    if (!credentials->Certificate)
      return WriteSigningErrorRow(rt, job, "Error: The certificate file holds no certificate");
    std::optional<signing::TimeStampExchange> timeStamp;
    if (rt.settings.checked(S::CertificateTimeStamp_Checked)) timeStamp = TimeStampClient(rt);
    document.Sign(signer, std::chrono::system_clock::now(), *credentials, timeStamp ? &*timeStamp : nullptr);
  } catch (const std::exception& e) {
    WriteLog(rt, "7a", LogDebug4);
    return WriteSigningErrorRow(rt, job, std::string("Error: ") + e.what());
  }

  const std::optional<std::string> signedBytes = ReadWholeFile(copy.path());
  if (!signedBytes || !WriteWholeFile(pdfPath, *signedBytes))
    return WriteSigningErrorRow(rt, job, "Error: Cannot replace " + pdfPath + " by its signed copy");
  WriteLog(rt, "  File signed: " + pdfPath, LogDebug4);
  CopySignedPdfToSecondPath(rt, job, pdfPath, subject, emailAddress);
  return {};
}

}  // namespace zorv
