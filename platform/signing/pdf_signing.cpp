/*
 * Forwards the PDF operations to the signing library through its function table. The constructor
 * obtains an opaque document handle, the other methods hand it back to the library, and the
 * destructor has it closed.
 */
#include "platform/signing/pdf_signing.h"

#include "platform/signing/signing_module.h"

namespace zorv::signing {

PdfSigningDocument::PdfSigningDocument(const std::string& path) : PdfSigningDocument(path, Signing()) {}

// A null module throws before OpenPdf is reached. module_ must stay declared before document_,
// whose initialiser calls through it.
PdfSigningDocument::PdfSigningDocument(const std::string& path, const SigningModule* module)
    : module_(&LoadedSigning(module)), document_(module_->OpenPdf(path)) {}

// Not run when the constructor throws, so ClosePdf gets only a handle that OpenPdf returned.
PdfSigningDocument::~PdfSigningDocument() { module_->ClosePdf(document_); }

bool PdfSigningDocument::Encrypted() const { return module_->PdfEncrypted(document_); }

void PdfSigningDocument::Attach(const std::string& name, const std::string& description, const std::string& bytes,
                                std::chrono::system_clock::time_point when) {
  module_->AttachToPdf(document_, name, description, bytes, when);
}

void PdfSigningDocument::Sign(const std::string& signerName, std::chrono::system_clock::time_point signingTime,
                              const SigningCredentials& credentials, const TimeStampExchange* timeStamp) {
  module_->SignPdf(document_, signerName, signingTime, credentials, timeStamp);
}

}  // namespace zorv::signing
