// The signing settings the senders and the signing steps share: what the
// form's "EmailSigning" check list asks for, and the certificate with the
// owner's variables applied.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/runtime.h"
#include "platform/signing/signing_credentials.h"

namespace zorv {

// The items of EmailSigning, one bit each in its Tag.
struct SigningChoice {
  bool SignPdf = false;                    // "Sign PDF"
  bool SignXml = false;                    // "Sign XML"
  bool EmbedAttachments = false;           // "Embed Attachments"
  bool RemoveAttachmentsWhenEmbedded = false;  // "Remove Attachments when embedded"
};
SigningChoice SigningChoiceOf(long long tag);
SigningChoice FormSigningChoice(const Process& rt);

// CertificateFile without double quotes and CertificatePassword, each with
// the job owner's variables applied; %email% stands for `emailAddress`, the
// recipients of the mail being signed (blank outside a mail).
std::string SigningCertificatePath(const Process& rt, JobState& job, std::string_view emailAddress);
std::string SigningCertificatePassword(const Process& rt, JobState& job, std::string_view emailAddress);

// The certificate of the settings with its private key. Logs the steps
// (never the password); nullopt with the row's text in `failure`:
// "Error: Failed to load certificate <path>" for a file that is no
// certificate or cannot be opened with the password, and when the signing
// library that reads it cannot be loaded.
std::optional<signing::SigningCredentials> LoadSigningCertificate(const Process& rt, JobState& job,
                                                                  std::string_view emailAddress, std::string& failure);

}  // namespace zorv
