// One mail as the senders of the job process build it: sender, recipients,
// subject, body, attachments and inline pictures. Texts are UTF-8; the MIME
// writer decides how they travel.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zorv {

struct Mailbox {
  std::string Name;     // shown name, may be empty
  std::string Address;  // "user@example.com"
};

// A file carried in the message.
struct MailFile {
  std::string Path;         // where its bytes are read from
  std::string FileName;     // its name in the message (Content-ID of a picture)
  std::string DisplayName;  // the name a client shows
};

struct MailMessage {
  Mailbox From;
  std::string ReplyTo;  // an address; empty: none
  std::string Organization;
  std::string Subject;
  std::vector<std::string> To, Cc, Bcc;  // addresses; Bcc never becomes a header
  std::string Text;                      // the body
  bool Html = false;
  // The character set the body should travel in ("iso-8859-1", "utf-8");
  // the writer falls back to utf-8 when a character does not fit.
  std::string Charset = "utf-8";
  std::vector<MailFile> Attachments;
  std::vector<MailFile> InlineImages;
  // A read receipt is asked of the recipient's client, to the From mailbox.
  bool ReadReceipt = false;
  // 0 highest, 1 high, 2 normal, 3 low, 4 lowest.
  int Priority = 2;
  // Further header lines (name, value).
  std::vector<std::pair<std::string, std::string>> Headers;
};

// Every address the server is to deliver to: To, Cc and Bcc.
std::vector<std::string> EnvelopeRecipients(const MailMessage& message);

}  // namespace zorv
