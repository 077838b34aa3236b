// The fields of a vCard (3.0 or 4.0) the address-book copy needs.
#pragma once

#include <string>

namespace zorv::mailbox {

struct VCard {
  std::string Uid;
  std::string FormattedName;  // FN
  std::string Surname, Given, Middle;  // N
  std::string Email;          // the first EMAIL
  bool Group = false;         // KIND:group (or X-ADDRESSBOOKSERVER-KIND:group)
};

// Folded lines joined, parameters skipped, escapes (\, \; \n) undone.
VCard ParseVCard(const std::string& text);

}  // namespace zorv::mailbox
