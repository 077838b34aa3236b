// What one record of one delivery pass holds while it is delivered: the pass
// makes one for each record and hands it to the steps that deliver it, so
// that nothing of one record stays behind for the next.
#pragma once

#include <string>

#include "core/settings/setting_overrides.h"

namespace zorv {

struct RecordDelivery {
  std::string PageList;          // the record's pages, each followed by a TAB
  std::string ExtraAttachments;  // the files the document named for it that travel beside the PDF, TAB after each
  std::string MailCopy;          // the .eml copy of its mail that its rows name, or empty
  std::string EmailAddress;      // the address %email% stands for
  // Settings this record uses in place of the loaded ones.
  SettingOverrides overrides;
};

}  // namespace zorv
