// The invoice brand's mail account and recipient: settings of the client
// installation, and for test runs of the second brand the test file beside
// the program (recipient, user, password, host).
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

struct InvoiceMailPreset {
  bool OwnAccount = false;  // the invoice brand with a host of its own
  std::string Host;
  int Port = 25;
  std::string User;
  std::string Password;  // never logged
  std::string To;        // replaces the recipients when not blank
};

// The preset of the running brand: nothing outside the invoice brand; no
// own account when no host is set (the installation's account serves).
InvoiceMailPreset InvoiceMailPresetOf(const Process& rt);

}  // namespace zorv
