// The mail job processes hand to the user's viewer: a job folder in
// "MapiMail" with the hand-over file "MapiMail.txt" and the files it names.
// A mail opens in the user's mail program (xdg-email), or goes out through
// the user's own SMTP account. A mail that could not be opened or sent is
// kept as "<job folder>.failed".
#pragma once

#include <string>
#include <vector>

#include "delivery/mail/mail_transport.h"
#include "viewer/viewer_session.h"

namespace zorv {

// One hand-over file as read: keyword lines switch the section.
struct MapiMailJob {
  std::string To;                  // the last line under [too]
  std::string Cc, Bcc;             // their lines joined with ';'
  std::string Subject;             // the last line under [subject]
  std::vector<std::string> Attachments, Embedded;
  std::string Body;                // every line followed by CR LF
  enum class BodyKind { Text, Rtf, Html } Kind = BodyKind::Text;
  bool ReadReceipt = false;
  bool DeliveryReceipt = false;
  int Importance = 1;              // 0 low, 1 normal, 2 high
  bool Send = false;               // [send]
};
MapiMailJob ReadMapiMail(const std::string& text);

// The addresses of a ';'-separated list that can be mailed to: trimmed,
// e-mail addresses only, without the placeholder of an asked recipient.
std::vector<std::string> MailableAddresses(const std::string& list);

// A job folder: 13 characters, the first five digits, holding the
// hand-over file (any case).
bool IsMailJobFolder(const std::string& folder);

enum class MailRoute { MailProgram, OwnAccount };
// [send], or a setting that sends, goes through the user's account when
// one is set up; everything else opens in the mail program.
MailRoute ChooseMailRoute(const MapiMailJob& job, const Settings& settings);

// The user's account from the settings; false when none is set up.
bool ViewerSmtpAccount(const Settings& settings, SmtpAccount& account, std::string& from);

// Carries out the first waiting job; false when there was none.
bool ProcessMailJobs(ViewerSession& session);

// The attachments opened mails left in "Temporary Documents", removed.
void RemoveComposedMailFolders(const std::string& userFolder);

// The logon test: the account's login, or without an account whether the
// desktop has a mail program. Says how it went.
void LogonClick(ViewerSession& session);

}  // namespace zorv
