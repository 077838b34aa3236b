/*
 * Turns bytes into a libxml2 tree and a tree back into bytes, with libxml2's errors raised as
 * exceptions.
 */
#include "platform/signing/module/xml_document.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <stdexcept>

namespace zorv::signing {

XmlDocPtr ParseXml(std::string_view bytes, bool dropBlankText) {
  xmlInitParser();
  // NOCDATA turns CDATA sections into plain text nodes. NOBLANKS drops the whitespace between
  // elements, without which indented output would not be laid out anew.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                      (dropBlankText ? XML_PARSE_NOBLANKS : 0);
  XmlDocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
  // A document without a root element is refused as well, so callers can use the root unchecked.
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    const xmlError* error = xmlGetLastError();
    std::string message = error && error->message ? error->message : "not an XML document";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    // Only after the message is copied, as its text belongs to the error being reset.
    xmlResetLastError();
    throw XmlReadError(message);
  }
  return doc;
}

std::string SerializeXml(xmlDoc* doc, bool indented) {
  // The indent string is per thread in libxml2; set it for this call only.
  const char* previous = xmlTreeIndentString;
  xmlTreeIndentString = "\t";
  xmlChar* bytes = nullptr;
  int size = 0;
  const char* encoding = doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8";
  xmlDocDumpFormatMemoryEnc(doc, &bytes, &size, encoding, indented ? 1 : 0);
  // Restored before the check below, so that a failed dump does not leave the TAB behind.
  xmlTreeIndentString = previous;
  if (!bytes) throw std::runtime_error("Cannot write the XML document");
  std::string result(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  xmlFree(bytes);
  return result;
}

}  // namespace zorv::signing
