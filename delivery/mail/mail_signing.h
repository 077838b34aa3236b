// The signing steps of a mail's PDF attachment: the companion files listed
// for embedding, the XML companion signed, then the PDF, all before the PDF
// is attached.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The embed list (delivery/mail/embedded_attachments.h) of the PDF's companions
// (PDF base + ".xml", ".xls", ".xlt", ".txt", ".tif", ".mp3") whose format
// button is down and that exist; each named by `baseName` (the MP3 by
// `mp3Name` when that is not blank) with its extension and described as
// "<name> (XML)". The names are used as they are: the caller has applied
// the job's values already.
std::string MailEmbedList(const Process& rt, const std::string& pdfFile, const std::string& baseName,
                          const std::string& mp3Name);

// "Sign XML": the XML companion when it exists; "Sign PDF": the PDF with
// the embed list (built only for "Embed Attachments") and the subject. A
// failed PDF signature has written its row and leaves the PDF as it was; a
// key that does not load for the XML throws, as SignXmlFile does. %email%
// in the signing settings stands for `emailAddress`, the mail's recipients.
void SignMailDocuments(const Process& rt, JobState& job, const std::string& pdfFile, const std::string& baseName,
                       const std::string& mp3Name, const std::string& subject, std::string_view emailAddress);

}  // namespace zorv
