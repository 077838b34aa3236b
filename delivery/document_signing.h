// Signing a document before it is mailed, and its text spoken into an MP3.
// Their engines are not part of this system yet: each operation fails the
// way its own failure handling asks, and the mail goes on.
#pragma once

#include <string>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// Signs the PDF in place; a failure leaves it unsigned and writes one error
// row.
void SignPdfFile(Runtime& rt, const std::string& pdfPath, const std::string& attachments, const std::string& subject);
// Signs the XML file in place; a failure throws to the sender.
void SignXmlFile(Runtime& rt, const std::string& xmlPath);

}  // namespace zorv
