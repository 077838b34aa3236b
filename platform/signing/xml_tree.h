// The node tree of an XML document as the console's signing page lists it:
// one caption per node, an element's attributes before its children.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/signing/xml_read_error.h"

struct _xmlNode;

namespace zorv::signing {

struct XmlTreeNode {
  std::string Caption;
  std::vector<XmlTreeNode> Children;
};

// The captions of `node` and what lies under it, appended to `parent`:
// the document ("#document"), an element's or attribute's name,
// "#entity reference", or the value of a text node that is not blank.
void AddXmlTreeNodes(XmlTreeNode& parent, const _xmlNode* node);

// The tree of a whole document; throws XmlReadError when it is not XML.
XmlTreeNode ShowXmlTree(std::string_view xml);

}  // namespace zorv::signing
