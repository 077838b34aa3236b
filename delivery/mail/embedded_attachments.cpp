#include "delivery/mail/embedded_attachments.h"

namespace zorv {

std::vector<EmbeddedAttachment> ParseEmbeddedAttachments(std::string_view list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t tab = list.find('\t'); tab != std::string_view::npos; tab = list.find('\t', start)) {
    items.emplace_back(list.substr(start, tab - start));
    start = tab + 1;
  }
  std::vector<EmbeddedAttachment> attachments;
  for (std::size_t i = 0; i + 2 < items.size(); i += 3)
    if (!items[i].empty()) attachments.push_back({items[i], items[i + 1], items[i + 2]});
  return attachments;
}

std::string EmbeddedAttachmentList(const std::vector<EmbeddedAttachment>& attachments) {
  std::string list;
  for (const auto& a : attachments) list += a.Path + "\t" + a.Name + "\t" + a.Description + "\t";
  return list;
}

}  // namespace zorv
