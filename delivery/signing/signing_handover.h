// The hand-over to an outside signing service that watches two folders: the
// PDF (and its XML companion) goes into SigningInput under an exchange name,
// the signed PDF is taken from SigningOutput under the same name. When that
// fails the mail still leaves, to its sender only, with an error report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "delivery/mail/mail_message.h"

namespace zorv {

// "<type>_<port>_<type read as a whole number>": "012_ZorvThread01_12"; a
// type that is no number ends in "_0". The port cannot leave the folder.
std::string SigningExchangeName(std::string_view signingType, std::string_view port);

// Where the report of a failed hand-over is written: the job's own folder.
std::string SigningErrorReportPath(const Process& rt, const JobState& job);

// The report page: the error rows, then the message's To, CC and BCC
// entries; every text is HTML-escaped.
std::string SigningErrorReport(std::string_view brandName, const std::vector<std::string>& errors,
                               const MailMessage& message);

// The mail of a failed hand-over: to the job owner only (CC and BCC
// cleared, logged), its subject saying the PDF was not signed.
void ReturnUnsignedMailToSender(const Process& rt, JobState& job, MailMessage& message, const std::string& subject);

// Hands the mail's PDF to the signing service and waits for the signed copy
// (every 100 ms, at most SignTimeout seconds; a copy is taken once it ends
// like a PDF and its size held still between two looks), then copies it over
// the PDF and to PDFPath4. On failure: the report is attached, the message
// goes to the job owner only and its subject says the PDF was not signed.
void SignPdfByFolders(const Process& rt, JobState& job, MailMessage& message, const std::string& pdfPath,
                      const std::string& signingType, const std::string& subject);

}  // namespace zorv
