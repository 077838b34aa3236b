// The signing engines (PDF on PoDoFo, XML on xmlsec1 and libxml2, the
// certificate files on OpenSSL) live in a library of their own,
// bin/libzorvsigning.so, loaded when a job first signs or reads a document
// or certificate to sign with: linked into the job program, they and their
// dependencies cost every job's start, though few jobs sign. This table is
// all the library exports; the wrappers in signing_credentials.h,
// pdf_signing.h, xml_signing.h and xml_tree.h call through it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/signing/signing_credentials.h"
#include "platform/signing/time_stamp_token.h"
#include "platform/signing/xml_tree.h"

namespace zorv::signing {

struct SigningModule {
  // The certificate files (see signing_credentials.h).
  CertificateFormat (*DetectCertificateFormat)(std::string_view bytes) = nullptr;
  std::optional<SigningCredentials> (*LoadSigningCredentials)(std::string_view bytes, CertificateFormat format,
                                                              const std::string& password,
                                                              std::string& error) = nullptr;
  // A PDF opened for signing (see PdfSigningDocument); throws as it does.
  void* (*OpenPdf)(const std::string& path) = nullptr;
  void (*ClosePdf)(void* document) = nullptr;
  bool (*PdfEncrypted)(const void* document) = nullptr;
  void (*AttachToPdf)(void* document, const std::string& name, const std::string& description,
                      const std::string& bytes, std::chrono::system_clock::time_point when) = nullptr;
  void (*SignPdf)(void* document, const std::string& signerName, std::chrono::system_clock::time_point signingTime,
                  const SigningCredentials& credentials, const TimeStampExchange* timeStamp) = nullptr;
  std::string (*SignXmlEnveloped)(std::string_view xml, const SigningCredentials& credentials) = nullptr;
  XmlTreeNode (*ShowXmlTree)(std::string_view xml) = nullptr;
};

inline constexpr const char* kSigningModuleFileName = "libzorvsigning.so";
// The library's one exported function: its table.
inline constexpr const char* kSigningModuleEntry = "ZorvSigningModule";
using SigningModuleEntry = const SigningModule* (*)();

// The table of the library in that file; nullptr when it cannot be loaded.
const SigningModule* LoadSigningModule(const char* fileName);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const SigningModule* Signing();

// The table given, or std::runtime_error saying the library cannot be loaded.
const SigningModule& LoadedSigning(const SigningModule* module = Signing());

}  // namespace zorv::signing
