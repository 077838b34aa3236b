// The node tree of an XML document as the console's signing page lists it:
// one caption per node, an element's attributes before its children.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/signing/xml_read_error.h"

namespace zorv::signing {

struct XmlTreeNode {
  std::string Caption;
  std::vector<XmlTreeNode> Children;
};

// The tree of a whole document, a caption per node: the document
// ("#document"), an element's or attribute's name, "#entity reference", or
// the value of a text node that is not blank. Throws XmlReadError when it
// is not XML.
XmlTreeNode ShowXmlTree(std::string_view xml);

}  // namespace zorv::signing
