#include "delivery/mail/mail_message.h"

namespace zorv {

std::vector<std::string> EnvelopeRecipients(const MailMessage& message) {
  std::vector<std::string> all;
  for (const auto* list : {&message.To, &message.Cc, &message.Bcc})
    for (const std::string& address : *list)
      if (!address.empty()) all.push_back(address);
  return all;
}

}  // namespace zorv
