// The list of files a signed PDF carries as attachments, as the senders
// hand it over: file path, name and description, each followed by a TAB.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorv {

struct EmbeddedAttachment {
  std::string Path;
  std::string Name;
  std::string Description;
};

// The complete triples of the list; an incomplete last triple is dropped.
std::vector<EmbeddedAttachment> ParseEmbeddedAttachments(std::string_view list);
std::string EmbeddedAttachmentList(const std::vector<EmbeddedAttachment>& attachments);

}  // namespace zorv
