// The node tree of an XML document, read with libxml2.
#include <libxml/tree.h>

#include "platform/signing/module/signing_engines.h"
#include "platform/signing/module/xml_document.h"

namespace zorv::signing::engine {
namespace {

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// Builds the item for one node together with its whole subtree and appends it to the parent last.
// A type that returns early in the switch is therefore dropped with everything below it.
void AddXmlTreeNodes(XmlTreeNode& parent, const _xmlNode* node) {
  XmlTreeNode item;
  switch (node->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: item.Caption = "#document"; break;
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: item.Caption = Text(node->name); break;
    case XML_ENTITY_REF_NODE: item.Caption = "#entity reference"; break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      item.Caption = Text(node->content);
      if (IsBlank(item.Caption)) return;
      break;
    default: return;  // comments, processing instructions, declarations
  }
  // libxml2 keeps attributes in a list apart from the children, and only element nodes have it. An
  // xmlAttr starts with the same fields as an xmlNode, so the cast can be read as far as its
  // children, where the value is a text node: b="1" becomes item "b" holding item "1".
  if (node->type == XML_ELEMENT_NODE)
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
      AddXmlTreeNodes(item, reinterpret_cast<const xmlNode*>(attribute));
  for (const xmlNode* child = node->children; child; child = child->next) AddXmlTreeNodes(item, child);
  parent.Children.push_back(std::move(item));
}

XmlTreeNode ShowXmlTree(std::string_view xml) {
  XmlDocPtr doc = ParseXml(xml, false);
  XmlTreeNode top;
  AddXmlTreeNodes(top, reinterpret_cast<const xmlNode*>(doc.get()));
  // The document node pushes exactly one item, so front() is the "#document" root.
  return std::move(top.Children.front());
}

}  // namespace zorv::signing::engine
