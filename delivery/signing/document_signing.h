// Signing a document before it is mailed.
#pragma once

#include <string>
#include <string_view>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// Signs the PDF in place (delivery/signing/pdf_signing_step.cpp), embedding the
// files of `attachments` (delivery/mail/embedded_attachments.h) when the form
// asks for it, and copies it to PDFPath4. A failure leaves the PDF as it was
// and writes one error row; the outcome holds the row's text. In the
// certificate's settings and PDFPath4, %email% stands for `emailAddress`: the
// recipients of the mail the document goes with, blank outside a mail.
Outcome SignPdfFile(const Process& rt, JobState& job, const std::string& pdfPath, const std::string& attachments,
                    const std::string& subject, std::string_view emailAddress);
// Signs the XML file in place (delivery/signing/xml_signing_step.cpp). A file that
// cannot be read or written gives an error row and the failed outcome; a
// signature that cannot be made ("Key not loaded.") throws to the sender.
// The file is unchanged unless it was signed.
Outcome SignXmlFile(const Process& rt, JobState& job, const std::string& xmlPath, std::string_view emailAddress);

}  // namespace zorv
