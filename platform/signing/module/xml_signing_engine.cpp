// Enveloped XML signatures with xmlsec1 (see xml_signing.h for what is signed and how).
#include <libxml/tree.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <mutex>
#include <stdexcept>

#include "platform/signing/module/signing_engines.h"
#include "platform/signing/module/xml_document.h"

namespace zorv::signing::engine {
namespace {

// Needed before any other xmlsec call. The steps build on each other and stop at the first
// failure; that result is kept, so each later call throws as well.
void StartXmlSec() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    xmlInitParser();
    started = xmlSecInit() == 0 && xmlSecCheckVersion() == 1 && xmlSecCryptoAppInit(nullptr) == 0 &&
              xmlSecCryptoInit() == 0;
  });
  if (!started) throw std::runtime_error("The XML security library did not start");
}

struct KeyDeleter {
  void operator()(xmlSecKey* key) const { xmlSecKeyDestroy(key); }
};
struct ContextDeleter {
  void operator()(xmlSecDSigCtx* context) const { xmlSecDSigCtxDestroy(context); }
};

// The RSA key with the certificate (and chain) for KeyInfo; null when the
// credentials hold no RSA key.
std::unique_ptr<xmlSecKey, KeyDeleter> SigningKey(const SigningCredentials& credentials) {
  // The signature method in the template is RSA, so other key types are turned away here.
  if (!credentials.Key || EVP_PKEY_base_id(credentials.Key.get()) != EVP_PKEY_RSA) return nullptr;
  EVP_PKEY* copy = xmlSecOpenSSLEvpKeyDup(credentials.Key.get());
  xmlSecKeyDataPtr value = copy ? xmlSecOpenSSLEvpKeyAdopt(copy) : nullptr;
  if (!value) {
    // The key data owns the copy only once it was adopted; until then it has to be freed here.
    if (copy) EVP_PKEY_free(copy);
    return nullptr;
  }
  std::unique_ptr<xmlSecKey, KeyDeleter> key(xmlSecKeyCreate());
  if (!key || xmlSecKeySetValue(key.get(), value) != 0) {
    // As above, a value that was not accepted by the key still belongs to this function.
    xmlSecKeyDataDestroy(value);
    return nullptr;
  }
  // Without a certificate the key alone is returned, and AddTemplate is told to leave out the
  // X509Data.
  if (credentials.Certificate) {
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key.get(), xmlSecOpenSSLKeyDataX509Id);
    if (!x509) return nullptr;
    // Each adopt call takes over its certificate when it succeeds, so the key's certificate and
    // the listed one are separate duplicates; the credentials keep their own.
    X509* own = X509_dup(credentials.Certificate.get());
    if (xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, own) != 0) X509_free(own);
    X509* listed = X509_dup(credentials.Certificate.get());
    if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, listed) != 0) X509_free(listed);
    for (const auto& certificate : credentials.Chain) {
      X509* chained = X509_dup(certificate.get());
      if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, chained) != 0) X509_free(chained);
    }
  }
  return key;
}

// xmlsec's template carries its own line breaks; without them the layout
// below indents the signature like the rest of the document.
void DropBlankText(xmlNodePtr node) {
  for (xmlNodePtr child = node->children; child;) {
    // Taken before the child may be freed, after which its links are gone.
    xmlNodePtr next = child->next;
    if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      DropBlankText(child);
    }
    child = next;
  }
}

// Appends the signature template to the document element.
xmlNodePtr AddTemplate(xmlDoc* doc, bool withCertificate) {
  // Inclusive C14N and RSA-SHA1 apply to the SignedInfo; the digest of the document in the
  // reference below is SHA-256.
  xmlNodePtr signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
  if (!signature) return nullptr;
  xmlAddChild(xmlDocGetRootElement(doc), signature);
  xmlNodePtr reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id, nullptr,
                                                         reinterpret_cast<const xmlChar*>(""), nullptr);
  // The enveloped transform leaves the Signature element out of the digest, which could otherwise
  // never match once its own value is filled in.
  if (!reference || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId)) return nullptr;
  xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
  if (!keyInfo || (withCertificate && !xmlSecTmplKeyInfoAddX509Data(keyInfo))) return nullptr;
  // Only the new signature is cleaned; the rest of the tree lost its blank text when it was
  // parsed.
  DropBlankText(signature);
  return signature;
}

}  // namespace

std::string SignXmlEnveloped(std::string_view xml, const SigningCredentials& credentials) {
  StartXmlSec();
  // Blank text is dropped so that the indented output below is laid out evenly.
  XmlDocPtr source = ParseXml(xml, true);
  auto key = SigningKey(credentials);
  if (!key) throw std::runtime_error("Key not loaded.");

  // Lay the document and its template out first: what is signed is what is saved.
  std::string laidOut;
  {
    // Moved into this scope so that the first tree is freed before the text is parsed again.
    XmlDocPtr doc = std::move(source);
    if (!AddTemplate(doc.get(), credentials.Certificate != nullptr))
      throw std::runtime_error("Signed data saving failed. (cannot add the signature template)");
    laidOut = SerializeXml(doc.get(), true);
  }
  // Blank text is kept this time: the new indentation is part of what gets signed.
  XmlDocPtr doc = ParseXml(laidOut, false);
  xmlNodePtr signature = xmlSecFindNode(xmlDocGetRootElement(doc.get()), xmlSecNodeSignature, xmlSecDSigNs);
  std::unique_ptr<xmlSecDSigCtx, ContextDeleter> context(xmlSecDSigCtxCreate(nullptr));
  if (!signature || !context) throw std::runtime_error("Signed data saving failed. (no signature template)");
  // xmlSecDSigCtxDestroy also destroys signKey, so the unique_ptr must give the key up or it would
  // be freed twice.
  context->signKey = key.release();  // the context owns it now
  if (xmlSecDSigCtxSign(context.get(), signature) != 0)
    throw std::runtime_error("Signed data saving failed. (the signature could not be computed)");
  // Written without indenting, since whitespace added after signing would change the digest.
  return SerializeXml(doc.get(), false);
}

}  // namespace zorv::signing::engine
