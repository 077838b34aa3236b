// libxml2 documents read from untrusted bytes: no network, no external
// entities, no DTD loading; errors come back as text instead of going to
// stderr.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/signing/xml_read_error.h"

namespace zorv::signing {

struct XmlDocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Throws XmlReadError with libxml2's message.
XmlDocPtr ParseXml(std::string_view bytes, bool dropBlankText);

// The document's bytes in its own encoding (UTF-8 when it declares none);
// `indented`: one element a line, a TAB per level.
std::string SerializeXml(xmlDoc* doc, bool indented);

}  // namespace zorv::signing
