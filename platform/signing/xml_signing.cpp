/*
 * Hands the document and credentials to the signing library, throwing when it cannot be loaded.
 */
#include "platform/signing/xml_signing.h"

#include "platform/signing/signing_module.h"

namespace zorv::signing {

std::string SignXmlEnveloped(std::string_view xml, const SigningCredentials& credentials) {
  return LoadedSigning().SignXmlEnveloped(xml, credentials);
}

}  // namespace zorv::signing
