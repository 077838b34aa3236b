// Signing the job's XML export before it is mailed: the whole document gets
// an enveloped signature made with the certificate of the settings.
#include <stdexcept>

#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "delivery/signing/document_signing.h"
#include "delivery/signing/signing_error_row.h"
#include "delivery/signing/signing_settings.h"
#include "platform/signing/xml_signing.h"

namespace zorv {

Outcome SignXmlFile(const Process& rt, JobState& job, const std::string& xmlPath, std::string_view emailAddress) {
  WriteLog(rt, "Sign XML file " + xmlPath, LogDebug4);
  const std::optional<std::string> original = ReadWholeFile(xmlPath);
  if (!original) return WriteSigningErrorRow(rt, job, "Error: Cannot read " + xmlPath);

  std::string failure;
  const auto credentials = LoadSigningCertificate(rt, job, emailAddress, failure);
  if (!credentials) {
    WriteLog(rt, failure, LogDebug4);
    throw std::runtime_error("Key not loaded.");
  }
  std::string signedXml;
  try {
    signedXml = signing::SignXmlEnveloped(*original, *credentials);
  } catch (const signing::XmlReadError& e) {
    return WriteSigningErrorRow(rt, job, std::string("Error: ") + e.what());
  }
  if (!WriteWholeFile(xmlPath, signedXml)) return WriteSigningErrorRow(rt, job, "Error: Cannot write " + xmlPath);
  WriteLog(rt, "  File signed: " + xmlPath, LogDebug4);
  return {};
}

}  // namespace zorv
