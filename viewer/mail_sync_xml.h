// The three XML files of the shared mail folder that ERP-side processes
// read: every copied mail, the mails alone, the attachments alone.
#pragma once

#include <string>
#include <vector>

#include "common/outcome.h"

namespace zorv {

struct SyncXmlAttachment {
  std::string Key;
  int LineNum = 0;
  std::string FileName;
};

struct SyncXmlMessage {
  std::string Key;
  std::string UserId;
  std::string CardCode;
  std::string CntctCode;
  std::string Date;  // "yyyy-mm-dd hh:nn:ss"
  std::string Subject;
  std::string Body;
};

// The texts of one run, each begun with its declaration and root element.
struct SyncXmlTexts {
  SyncXmlTexts();
  std::string All, Sync, Attach;
  bool Written = false;  // a mail was added
  void Add(const SyncXmlMessage& message, const std::vector<SyncXmlAttachment>& attachments);
  // Each text ended with its root's end tag.
  void Close();
};

std::string MessageElement(const SyncXmlMessage& message, const std::string& inside);
// The attachment elements one after the other; the last ends without a line end.
std::string AttachmentElements(const std::vector<SyncXmlAttachment>& attachments);

// `file` ends (its closing root line dropped) with `text` past its first two
// lines; a missing file becomes `text`. The result as it would be written.
std::string AppendedXml(const std::string* existing, const std::string& text);

// Appends the three texts to MVT_MAIL_SYNC_ALL.xml, MVT_MAIL_SYNC.xml and
// MVT_MAIL_SYNC_ATTACH.xml in `folder`. The writer holds syncing.txt (an
// flock, waited for without limit) for the whole append and replaces each
// file by rename, so that two viewers appending at once lose nothing and a
// reader never sees half a file; syncing.txt exists only while it is held.
Outcome AppendSyncXmlFiles(const std::string& folder, const SyncXmlTexts& texts);

}  // namespace zorv
