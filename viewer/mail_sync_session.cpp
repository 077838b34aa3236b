/*
 * Runs one copy of the mail for a viewer session, preceded by the contacts when the run is manual.
 * Settings and login file are gathered into an account and a job, and SynchroniseMail's report is
 * then spread out: log lines and failure go to the caller, rows to the session's list, and the
 * newest time back into the setting the next run starts from.
 */
#include "viewer/mail_sync_session.h"

#include <filesystem>

#include "common/text/text_helpers.h"
#include "core/startup/installation_files.h"
#include "viewer/mail_sync.h"

namespace zorv {
namespace {

// The user-data root: the folder above the user's.
std::string UserDataRoot(const ViewerSession& session) {
  return std::filesystem::path(session.Folder).parent_path().string();
}

MailAccount Account(const ViewerSession& session) {
  const Settings& s = session.rt.settings;
  MailAccount account;
  account.ImapUrl = Trim(s.text(S::IMAPServer_Text));
  account.CardDavUrl = Trim(s.text(S::CardDAVServer_Text));
  account.User = s.text(S::MailUser_Text);
  account.Password = s.text(S::MailPassword_Text);
  account.Address = Trim(s.text(S::MailAddress_Text));
  return account;
}

}  // namespace

MailSyncOutcome RunMailSync(ViewerSession& session, bool manual) {
  MailSyncOutcome outcome;
  if (!session.Edition.Synchronises) return outcome;
  const std::string root = UserDataRoot(session);
  const std::string connection = Trim(ReadLoginFile(root).value_or(""));
  // A missing login file reads as empty text and ends here too, with Ran still false.
  if (connection.size() <= 10) return outcome;
  outcome.Ran = true;
  const MailAccount account = Account(session);
  if (manual && !account.CardDavUrl.empty()) {
    ContactSyncReport contacts = SynchroniseContacts(account, connection);
    outcome.Log = std::move(contacts.Log);
    // A contact failure does not stop the mail run; a failure there replaces this text.
    if (!contacts.Failure.empty()) outcome.Failure = contacts.Failure;
  }
  if (account.ImapUrl.empty()) return outcome;
  MailSyncJob job;
  job.Account = account;
  job.ConnectionString = connection;
  job.SharedFolder = root + "/Common/MVT_Mail_Sync";
  job.LastUpdate = session.rt.settings.text(S::LastUpdate_Text);
  job.Owner = session.ViewerUserName;
  job.Computer = session.Computer;
  MailSyncReport report = SynchroniseMail(job);
  outcome.Log.insert(outcome.Log.end(), report.Log.begin(), report.Log.end());
  if (!report.Failure.empty()) outcome.Failure = report.Failure;
  // Stored after a failed run as well, so the report's LastUpdate must hold a usable time in that
  // case too.
  session.rt.settings.set(S::LastUpdate_Text, report.LastUpdate, SettingOrigin::User);
  // The rows show in the list and count, but are not written to zorvlog.txt.
  for (const std::string& row : report.Rows) {
    session.Log.List.AddRecord(row);
    session.Log.Counters.Count(112);
  }
  return outcome;
}

void ResetMailSync(ViewerSession& session) { session.rt.settings.set(S::LastUpdate_Text, "0", SettingOrigin::User); }

int MailSyncInterval(int minutes) {
  if (minutes <= 0) return 0;
  // The cap of one day keeps the product at 86400000, well inside an int.
  return (minutes > 1440 ? 1440 : minutes) * 60000;
}

}  // namespace zorv
