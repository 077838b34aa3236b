// The engines inside libzorvsigning.so, behind the table of
// signing_module.h. Each throws as the wrapper it serves documents.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/signing/signing_credentials.h"
#include "platform/signing/time_stamp_token.h"
#include "platform/signing/xml_tree.h"

struct _xmlNode;

namespace zorv::signing::engine {

CertificateFormat DetectCertificateFormat(std::string_view bytes);
std::optional<SigningCredentials> LoadSigningCredentials(std::string_view bytes, CertificateFormat format,
                                                         const std::string& password, std::string& error);

void* OpenPdf(const std::string& path);
void ClosePdf(void* document);
bool PdfEncrypted(const void* document);
void AttachToPdf(void* document, const std::string& name, const std::string& description, const std::string& bytes,
                 std::chrono::system_clock::time_point when);
void SignPdf(void* document, const std::string& signerName, std::chrono::system_clock::time_point signingTime,
             const SigningCredentials& credentials, const TimeStampExchange* timeStamp);
// "D:YYYYMMDDHHmmSSZ", the PDF date of `when` in UTC.
std::string PdfUtcDate(std::chrono::system_clock::time_point when);

std::string SignXmlEnveloped(std::string_view xml, const SigningCredentials& credentials);

// The captions of `node` and what lies under it, appended to `parent`
// (see ShowXmlTree in xml_tree.h).
void AddXmlTreeNodes(XmlTreeNode& parent, const _xmlNode* node);
XmlTreeNode ShowXmlTree(std::string_view xml);

}  // namespace zorv::signing::engine
