// Signing a document before it is mailed.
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
// Has the signing service that watches its folders sign the PDF of a mail
// (`signingType`: three digits); on failure the message goes to the sender
// only, with the error report attached.
void SignPdfByFolders(Runtime& rt, MailMessage& message, const std::string& pdfPath, const std::string& signingType,
                      const std::string& subject);

}  // namespace zorv
