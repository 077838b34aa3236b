// Signing a document before it is mailed, and its text spoken into an MP3.
// Their engines are not part of this system yet: each operation fails the
// way its own failure handling asks, and the mail goes on.
#pragma once

#include <string>

#include "common/outcome.h"
#include "core/runtime.h"
#include "delivery/mail_message.h"

namespace zorv {

// Signs the PDF in place; a failure leaves it unsigned and writes one error
// row.
void SignPdfFile(Runtime& rt, const std::string& pdfPath, const std::string& attachments, const std::string& subject);
// Signs the XML file in place; a failure throws to the sender.
void SignXmlFile(Runtime& rt, const std::string& xmlPath);
// Speaks `text` with `voice` into the MP3 file; a failure is logged as a
// debug line and returned (the mail goes on without the MP3).
// Has the signing service that watches its folders sign the PDF of a mail
// (`signingType`: three digits); on failure the message goes to the sender
// only, with the error report attached.
void SignPdfByFolders(Runtime& rt, MailMessage& message, const std::string& pdfPath, const std::string& signingType,
                      const std::string& subject);
Outcome TextToMp3(Runtime& rt, const std::string& text, const std::string& voice, const std::string& mp3Path);

}  // namespace zorv
