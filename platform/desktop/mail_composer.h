// New mails in the user's own mail program, through xdg-email.
#pragma once

#include <chrono>
#include <string>

#include "common/shell.h"

namespace zorv {

// Starts xdg-email for the draft and waits up to `wait` for it: the
// program it starts may run on for as long as the user writes. Empty when
// the draft was handed over (or is still on its way after `wait`), else
// why not ("xdg-email: exit 3: …" when no mail program is set up).
std::string ComposeInMailProgram(const MailDraft& draft,
                                 std::chrono::milliseconds wait = std::chrono::seconds(5));

// The desktop entry the user's desktop opens mailto: addresses with
// (xdg-mime); empty when there is none.
std::string DefaultMailProgram();

}  // namespace zorv
