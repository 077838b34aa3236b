// One mail, SMS or voice message as a job asks for it, whichever sender
// carries it.
#pragma once

#include <string>

namespace zorv {

struct MailRequest {
  std::string Overrule;
  std::string PdfFile;
  std::string AttachmentDisplayName;
  std::string AttachmentList;  // CR LF separated
  std::string Recipients;
  std::string Cc;
  std::string Bcc;
  std::string Subject;
  std::string BodyFile;        // HTMLBody
  bool ReadReceipt = false;
  bool DeliveryReceipt = false;
};

}  // namespace zorv
