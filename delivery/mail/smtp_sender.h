// The installation's SMTP account and the sending of a composed message
// with its .eml copy in the owner's "Temporary Documents".
#pragma once

#include <string>

#include "common/outcome.h"
#include "core/runtime.h"
#include "delivery/mail/mail_message.h"
#include "delivery/mail/mail_transport.h"

namespace zorv {

// Why a message goes out the way it does.
struct SmtpAccountChoice {
  SmtpAccount Account;
  bool FallbackInUse = false;  // the configured fallback account stands in
  bool SecureSender = false;   // the sender that follows SMTPSSLEnabled alone
};

// The account from the settings. `secureMark`: an address carried "$SSL$";
// `alert`: the administrator's alert mail (TLS needs no mark there);
// `emailAddress`: what %email% stands for in the file settings.
SmtpAccountChoice ChooseSmtpAccount(const Process& rt, JobState& job, bool secureMark, bool alert,
                                    std::string_view emailAddress = {});

// Advances the owner's emailcounter.txt (under its lock) and sets `copy` to
// the copy's path: "<n>.eml" in "Temporary Documents", or to empty (no owner,
// or ArchiveFiles off: the counter advances anyway). Failed when the counter
// cannot be written.
Outcome NextEmlCopyName(const Process& rt, const JobState& job, std::string& copy);

// Writes the message, sends it and, once the server took it, keeps the sent
// bytes as the copy NextEmlCopyName names then (`keepCopy`; its path goes to
// `keptCopy` when given). The error text, empty on success; a failure is also
// logged (level 2). The invoice brand's preset recipient replaces To.
std::string SendComposedMail(const Process& rt, const JobState& job, const MailMessage& message,
                             const SmtpAccount& account, bool keepCopy, std::string* keptCopy = nullptr);
// The same for a copy name drawn before (empty: no copy), so that tries of
// one mail keep one copy.
std::string SendComposedMailKeeping(const Process& rt, JobState& job, const MailMessage& message, const SmtpAccount& account,
                                    const std::string& copy, const net::UploadProgress& progress = {});

}  // namespace zorv
