// A PDF opened for signing: files embedded as attachments, then one
// invisible signature field whose signature (adbe.pkcs7.detached) is
// appended to the file as an incremental update, so the bytes before it
// stay as they were.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/signing/signing_credentials.h"
#include "platform/signing/time_stamp_token.h"

namespace zorv::signing {

struct SigningModule;

class PdfSigningDocument {
 public:
  // Opens the file for an update in place; throws std::runtime_error when it
  // is no readable PDF. An encrypted file opens (see Encrypted) but is
  // never changed.
  explicit PdfSigningDocument(const std::string& path);
  // The same with a given signing library (nullptr: none could be loaded).
  PdfSigningDocument(const std::string& path, const SigningModule* module);
  ~PdfSigningDocument();
  PdfSigningDocument(const PdfSigningDocument&) = delete;
  PdfSigningDocument& operator=(const PdfSigningDocument&) = delete;

  bool Encrypted() const;

  // Embeds `bytes` as the attached file `name` (UTF-8) with a description.
  void Attach(const std::string& name, const std::string& description, const std::string& bytes,
              std::chrono::system_clock::time_point when);

  // Adds the signature field (signer's name in /Name, signing time in UTC)
  // and appends the update with the CMS signature to the file. Throws
  // std::runtime_error; the file may then hold a partial update, so callers
  // sign a copy.
  void Sign(const std::string& signerName, std::chrono::system_clock::time_point signingTime,
            const SigningCredentials& credentials, const TimeStampExchange* timeStamp);

 private:
  const SigningModule* module_ = nullptr;
  void* document_ = nullptr;  // the library's, closed with the object
};

}  // namespace zorv::signing
