#include "delivery/signing/signing_settings.h"

#include <stdexcept>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/job/variable_engine.h"

namespace zorv {

SigningChoice SigningChoiceOf(long long tag) {
  return SigningChoice{(tag & 1) != 0, (tag & 2) != 0, (tag & 4) != 0, (tag & 8) != 0};
}

SigningChoice FormSigningChoice(const Process& rt) { return SigningChoiceOf(rt.settings.value(S::EmailSigning_Tag)); }

namespace {

VariableOptions ToRecipient(std::string_view emailAddress) {
  VariableOptions vars;
  vars.EmailAddress = emailAddress;
  return vars;
}

}  // namespace

std::string SigningCertificatePath(const Process& rt, JobState& job, std::string_view emailAddress) {
  return ApplyVariables(rt, job, StripDoubleQuotes(rt.settings.text(S::CertificateFile_Text)),
                        job.identity.JobOwnerLower, ToRecipient(emailAddress));
}

std::string SigningCertificatePassword(const Process& rt, JobState& job, std::string_view emailAddress) {
  return ApplyVariables(rt, job, rt.settings.text(S::CertificatePassword_Text), job.identity.JobOwnerLower,
                        ToRecipient(emailAddress));
}

std::optional<signing::SigningCredentials> LoadSigningCertificate(const Process& rt, JobState& job,
                                                                  std::string_view emailAddress, std::string& failure) {
  const std::string path = SigningCertificatePath(rt, job, emailAddress);
  const std::string local = IsBlank(path) ? std::string() : LocalPath(rt, path);
  if (local.empty() || !FileExists(local)) {
    WriteLog(rt, "certfile not found " + path, LogDebug4);
    failure = "Error: Certificate file not found " + path;
    return std::nullopt;
  }
  WriteLog(rt, "cert file in " + path, LogDebug4);
  const std::optional<std::string> bytes = ReadWholeFile(local);
  WriteLog(rt, "cert file out " + path, LogDebug4);
  if (!bytes) {
    failure = "Error: Failed to load certificate " + path + " (the file cannot be read)";
    return std::nullopt;
  }
  // The file is read inside the signing library; without it the certificate
  // fails to load with that reason, as a damaged file does.
  try {
    WriteLog(rt, "detect cert file format in", LogDebug4);
    const signing::CertificateFormat format = signing::DetectCertificateFormat(*bytes);
    WriteLog(rt, "detect cert file format out", LogDebug4);
    if (format == signing::CertificateFormat::Unknown) {
      WriteLog(rt, "unknown cert file format out", LogDebug4);
      failure = "Error: Failed to load certificate " + path;
      return std::nullopt;
    }
    WriteLog(rt, std::string(signing::FormatName(format)), LogDebug4);
    std::string reason;
    auto credentials =
        signing::LoadSigningCredentials(*bytes, format, SigningCertificatePassword(rt, job, emailAddress), reason);
    if (!credentials) {
      failure = "Error: Failed to load certificate " + path + " (" + reason + ")";
      return std::nullopt;
    }
    WriteLog(rt, "ok", LogDebug4);
    return credentials;
  } catch (const std::runtime_error& e) {
    failure = "Error: Failed to load certificate " + path + " (" + e.what() + ")";
    return std::nullopt;
  }
}

}  // namespace zorv
