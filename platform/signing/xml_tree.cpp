/*
 * Gets the tree from the signing library, so callers need no libxml2 themselves.
 */
#include "platform/signing/xml_tree.h"

#include "platform/signing/signing_module.h"

namespace zorv::signing {

XmlTreeNode ShowXmlTree(std::string_view xml) { return LoadedSigning().ShowXmlTree(xml); }

}  // namespace zorv::signing
