// A received message as the synchronisation needs it, parsed by GMime: its
// addresses, subject, text, and the parts that carry a file.
#pragma once

#include <string>
#include <vector>

namespace zorv::mailbox {

struct MimeAttachment {
  std::string FileName;  // as the part names it (decoded)
  std::string Bytes;     // the decoded content
  // A picture the HTML body shows by its Content-ID: not a file the user
  // was sent, so it is not saved.
  bool Hidden = false;
};

struct MimeMessage {
  std::string MessageId;    // without the angle brackets; empty when none
  std::string From;         // the sender's address
  std::string DeliveredTo;  // the first Delivered-To address; empty when none
  std::string Subject;      // decoded
  std::string Text;         // the first text/plain part that is no file
  std::string Html;         // the first text/html part that is no file
  std::vector<MimeAttachment> Attachments;  // parts with a file name, in order
};

// False when GMime cannot read `bytes` as a message.
bool ParseMimeMessage(const std::string& bytes, MimeMessage& message);

}  // namespace zorv::mailbox
