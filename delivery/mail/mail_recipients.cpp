#include <utility>

#include "delivery/mail/mail_recipients.h"

#include "common/text/text_helpers.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tables/recipient_addresses.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "delivery/mail/mail_composition.h"
#include "delivery/mail/mail_routing.h"
#include "jobengine/output/attachment_helpers.h"
#include "jobengine/analysis/page_lists.h"
#include "jobengine/analysis/recipient_checks.h"

namespace zorv {
namespace {

// A users-table field; a table that cannot be read leaves the job's last
// error and an empty value.
std::string UserField(const Process& rt, JobState& job, const std::string& user, const char* field) {
  try {
    return GetUserField(rt.users, job.identity.JobOwnerLower, user, field);
  } catch (const std::exception& e) {
    WriteLog(rt, e.what(), LogDebug2);
    return {};
  }
}

std::string StripLeadingSemicolons(std::string text) {
  const std::size_t first = text.find_first_not_of(';');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// CC or BCC: a text that is no address list names a user.
std::string ResolveCopies(const Process& rt, JobState& job, const std::string& sender, std::string text,
                          const char* label) {
  text = StripLeadingSemicolons(Trim(ApplyVariables(rt, job, text, sender)));
  if (Trim(text).empty() || IsRecipientList(text)) return text;
  WriteLog(rt, std::string(label) + " from " + text, LogDebug2);
  text = UserField(rt, job, text, "emailaddress");
  WriteLog(rt, std::string(label) + " to " + text, LogDebug2);
  return text;
}

}  // namespace

MailKind MailKindOfMarks(const Process& rt, std::string_view toIn) {
  const std::string to = ToLower(Trim(toIn));
  if (to.find("@voice") != std::string::npos) return MailKind::Voice;
  const std::string sms = ToLower(rt.settings.text(S::SMSDomain_Text));
  if (CharCount(sms) > 3 && EndsWith(sms, to)) return MailKind::Sms;
  return MailKind::Email;
}

MailKind MailKindOf(const Process& rt, std::string_view to) {
  const MailKind kind = MailKindOfMarks(rt, to);
  if (kind == MailKind::Email && EndsWith("@sms", ToLower(Trim(to)))) return MailKind::Sms;
  return kind;
}

bool IsMailToFaxRecipient(const Process& rt, std::string_view to) {
  const std::string domain = ToLower(Trim(MailToFaxDomain(rt.settings)));
  return CharCount(domain) >= 5 && ToLower(to).find(domain) != std::string::npos;
}

std::vector<std::string> ListItems(std::string_view text) {
  std::vector<std::string> items;
  std::string rest(text);
  while (!rest.empty()) {
    std::string item = Trim(SplitFirst(rest, ";"));
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

std::optional<std::vector<std::string>> RecipientAddresses(std::string_view item) {
  std::vector<std::string> addresses;
  std::string part;
  auto take = [&]() {
    if (part.empty()) return true;
    const std::string lower = ToLower(part);
    const bool shortMessage = part.size() > 6 && (lower.ends_with("@sms") || lower.ends_with("@voice"));
    if (!shortMessage && !(part.size() >= 5 && IsEmailAddress(part))) return false;
    addresses.push_back(part);
    part.clear();
    return true;
  };
  for (char c : item) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!take()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!take() || addresses.empty()) return std::nullopt;
  return addresses;
}

std::string RefusedRecipientInfo(const std::string& item) {
  return "Error  \"Not one well-formed e-mail address\" Refused recipient: " + item;
}

std::vector<std::string> TakeExtraAttachments(const Process& rt, RecordDelivery& record, bool fax,
                                              const std::string& attachmentList) {
  std::vector<std::string> extras;
  std::string rest = std::exchange(record.ExtraAttachments, {});
  while (!rest.empty()) {
    std::string item = SplitFirst(rest, "\t");
    if (!Trim(item).empty()) extras.push_back(item);
  }
  if (fax && rt.settings.checked(S::UseZORVFax_Checked)) {
    WriteLog(rt, "extrafiles=" + attachmentList, LogDebug4);
    return extras;
  }
  std::vector<std::string> files;
  std::string lines = attachmentList;
  ReplaceAllExact(lines, "\r\n", "\n");
  while (!lines.empty()) {
    std::string item = Trim(SplitFirst(lines, "\n"));
    if (!item.empty()) files.push_back(item);
  }
  files.insert(files.end(), extras.begin(), extras.end());
  return files;
}

MailRecipients ResolveMailRecipients(const Process& rt, JobState& job, const MailRequest& mail) {
  const Settings& s = rt.settings;
  const std::string sender = MailSenderUser(rt, job);
  MailRecipients r;
  r.Cc = mail.Cc == "NO CC" ? std::string() : mail.Cc;
  r.Bcc = mail.Bcc == "NO BCC" ? std::string() : mail.Bcc;
  r.To = ApplyVariables(rt, job, mail.Recipients, sender);
  ReplaceAllIgnoreCase(r.To, "{079}", "/");

  const bool fax = IsMailToFaxAddress(rt, r.To);
  const std::string& emailOverrule = s.text(S::EMailOverrule_Text);
  const std::string& faxOverrule = s.text(S::FaxNumberOverrule_Text);
  if (fax) job.MailToFaxNumbers = job.FaxRecordNumber;
  if (emailOverrule != "NO OVERRULE" && !Trim(emailOverrule).empty() && !fax) {
    std::string to = ApplyVariables(rt, job, emailOverrule, sender);
    if (!IsRecipientList(to)) to = UserField(rt, job, emailOverrule, "emailaddress");
    if (IsRecipientList(to)) {
      WriteLog(rt, "E-Mail " + r.To + " overruled by " + to, LogDebug2);
      r.To = to;
    }
  } else if (faxOverrule != "NO OVERRULE" && !Trim(faxOverrule).empty() && fax) {
    const std::string faxSender = ExpandIfPercent(rt, job, s.text(S::SendFaxUsing_Text));
    std::string numbers = ApplyVariables(rt, job, faxOverrule, faxSender);
    if (!IsFaxNumber(numbers)) numbers = UserField(rt, job, faxOverrule, "faxnumber");
    job.MailToFaxNumbers.clear();
    std::string to;
    for (const std::string& item : ListItems(numbers)) {
      if (!IsFaxNumber(item)) continue;
      to += (to.empty() ? "" : ";") + FaxToInternational(rt, item) + MailToFaxDomain(s);
      job.MailToFaxNumbers += (job.MailToFaxNumbers.empty() ? "" : ";") + item;
    }
    if (IsRecipientList(to)) {
      WriteLog(rt, "Fax " + r.To + " overruled by " + to, LogDebug2);
      r.To = to;
    }
  }
  r.Cc = ResolveCopies(rt, job, sender, r.Cc, "CC");
  r.Bcc = ResolveCopies(rt, job, sender, r.Bcc, "BCC");
  return r;
}

std::string RecipientText(const std::string& to, const std::vector<std::string>& cc,
                          const std::vector<std::string>& bcc) {
  std::string text = to;
  auto add = [&text](const char* label, const std::vector<std::string>& items) {
    if (items.empty()) return;
    text += label;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "; " : "") + items[i];
  };
  add(" CC: ", cc);
  add(" BCC: ", bcc);
  return text;
}

void WriteMailRow(const Process& rt, JobState& job, const RecordDelivery& record, int code, const std::string& info,
                  const std::string& subject, const std::string& status, const std::string& mailCopy) {
  const std::size_t pages = PageListPages(record.PageList).size();
  WriteLog(rt,
           JobLogRecord({std::to_string(code), SystemDateTimeText(std::chrono::system_clock::now()),
                         job.identity.UserName, job.CurrentForm + "/" + job.CurrentLanguage, info,
                         std::to_string(pages ? pages : static_cast<std::size_t>(job.DocumentPageCount)), subject,
                         "", status, job.identity.MachineName, mailCopy}),
           LogRecord);
}

}  // namespace zorv
