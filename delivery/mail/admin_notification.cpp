#include <string>

#include "common/text/text_helpers.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tables/recipient_addresses.h"
#include "core/tables/users_table.h"
#include "delivery/mail/admin_notification.h"
#include "delivery/mail/mail_message.h"
#include "delivery/mail/smtp_sender.h"

namespace zorv {
namespace {

std::vector<std::string> Addresses(const std::string& list) {
  std::vector<std::string> items;
  std::string rest = list;
  while (!rest.empty()) {
    std::string item = Trim(SplitFirst(rest, ";"));
    if (item.size() >= 5 && IsEmailAddress(item)) items.push_back(item);
  }
  return items;
}

}  // namespace

// Called by the log routine for each error and warning row: it never throws
// and logs its one failure as a plain line (which raises no alert).
void SendAdminNotification(const Process& rt, JobState& job, const std::string& address, const std::string& html, int recordCode) {
  // The alert keeps its .eml copy like every sent mail; the rows of the
  // job's own mail name that mail's copy, which its record holds.
  try {
    if (Trim(rt.settings.text(S::SMTPHost_Text)).empty() || rt.brand.BrandMode == BrandKind::Invoice) return;
    std::string to = Trim(address);
    if (!IsRecipientList(to)) to = Trim(GetUserField(rt.users, job.identity.JobOwnerLower, job.identity.VariablesOwner, "emailaddress"));
    if (!IsRecipientList(to)) to = Trim(GetUserField(rt.users, job.identity.JobOwnerLower, "DEFAULT USER", "emailaddress"));
    if (!IsRecipientList(to)) return;

    MailMessage message;
    message.To = Addresses(to);
    if (message.To.empty()) return;
    message.From = {"", message.To.front()};
    message.ReplyTo = message.To.front();
    message.Subject =
        rt.brand.DisplayName + (recordCode == RecordError ? " - Error Message" : " - Warning Message");
    message.Html = true;
    message.Text = html;
    message.Charset = XmlTextEncoding(rt.settings);
    const SmtpAccountChoice choice = ChooseSmtpAccount(rt, job, false, true);
    SendComposedMail(rt, job, message, choice.Account, true);
  } catch (const std::exception& e) {
    WriteLog(rt, e.what(), LogNormal);
  }
}

}  // namespace zorv
