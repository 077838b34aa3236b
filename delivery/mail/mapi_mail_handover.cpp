// A mail handed to the desktop mail client: a job folder in the user's
// MapiMail folder with the tagged hand-over file and copies of every file
// the mail carries, for the client viewer to pick up. The file is written
// under a temporary name and renamed when complete; a hand-over that fails
// half-way is removed whole.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/tables/recipient_addresses.h"
#include "delivery/mail/html_mail_body.h"
#include "delivery/mail/mail_composition.h"
#include "delivery/mail/mail_recipients.h"
#include "delivery/mail/mapi_mail_file.h"
#include "delivery/archive/output_sequence_counters.h"
#include "core/startup/user_folders.h"
#include "core/job/variable_engine.h"
#include "delivery/mail/mapi_mail_handover.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Removes the job folder unless it was handed over.
class HandoverFolder {
 public:
  explicit HandoverFolder(std::string path) : path_(std::move(path)) {}
  ~HandoverFolder() {
    if (done_) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  HandoverFolder(const HandoverFolder&) = delete;
  HandoverFolder& operator=(const HandoverFolder&) = delete;
  const std::string& path() const { return path_; }
  void Done() { done_ = true; }

 private:
  std::string path_;
  bool done_ = false;
};

std::string Stem(const std::string& path) { return fs::path(path).stem().string(); }

// The job's id for the rest of the job: its first five characters and
// eight new hexadecimal digits.
void DrawJobId(const Process& rt, JobState& job) {
  std::string& id = job.identity.JobId;
  id = id.substr(0, std::min<std::size_t>(5, id.size())) + NewGuidHex().substr(0, 8);
}

// A stored mail handed over for another user or from another computer: the
// log names the message file the mail client keeps it in, so that whoever
// looks for it knows where. A name already taken moves on to a new time.
void LogStoredMessage(const Process& rt, JobState& job, const std::string& userFolder, const std::string& to) {
  JobIdentity& id = job.identity;
  const bool otherUser = !EqualsIgnoreCase(CurrentUserName(), id.VariablesOwner);
  const bool otherComputer = !EqualsIgnoreCase(id.MachineName, ComputerName()) && id.MachineName != "127.0.0.1";
  if (!otherUser && !otherComputer) return;
  const std::string folder = JoinPath(userFolder, names::MapiMail);
  auto path = [&] {
    return JoinPath(folder, SafeFolderName(id.DocumentName + " - E-mail for " + to + " - " +
                                           SystemDateTimeText(id.JobTime)) +
                                ".msg");
  };
  std::error_code ec;
  if (fs::exists(path(), ec)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1001));
    id.JobTime = std::chrono::system_clock::now();
  }
  WriteLog(rt, " - MAPI messages saved to \"" + path() + "\"", LogDebug1);
}

void WriteRows(Runtime& rt, const RecordDelivery& record, MailKind kind, bool fax, bool send, const std::string& to,
               const std::string& recipients,
               const std::string& subject, const std::string& smsText) {
  JobState& job = rt.job;
  if (fax) {
    WriteLog(rt, send ? " - Fax successfully saved placed in the Mail client's Outbox"
                      : " - Fax successfully saved for sending to " + to,
             LogDebug1);
    WriteMailRow(rt, job, record, RecordFax, job.MailToFaxNumbers, subject, "Sent to Email to Fax server", "");
    rt.LastReadForm.clear();
  } else if (kind == MailKind::Voice) {
    WriteLog(rt, send ? " - Voicemail to " + recipients + " successfully placed in the Mail client's Outbox"
                      : " - Voice message successfully saved for sending to: " + recipients,
             LogDebug1);
    WriteMailRow(rt, job, record, RecordVoice, send ? recipients : to, subject,
                 send ? "Sent to Voice client" : "Saved in Outbox for Voice", "");
  } else if (kind == MailKind::Sms) {
    WriteLog(rt, send ? " - SMS to " + recipients + " successfully placed in the Mail client's Outbox"
                      : " - SMS successfully saved for sending to: " + recipients,
             LogDebug1);
    WriteMailRow(rt, job, record, RecordSms, send ? recipients : to, smsText,
                 send ? "Sent to SMS client" : "Saved in Outbox for SMS", "");
  } else {
    WriteLog(rt, send ? " - Mail to " + recipients + " successfully placed in the Mail client's Outbox"
                      : " - Mail successfully saved for sending to: " + recipients,
             LogDebug1);
    WriteMailRow(rt, job, record, RecordEmail, recipients, subject, send ? "Sent to E-Mail client" : "Saved in Outbox",
                 "");
  }
}

}  // namespace

void SendMailViaMapiClient(Runtime& rt, RecordDelivery& record, const MailRequest& mail) {
  Settings& s = rt.settings;
  JobState& job = rt.job;
  const std::string sender = MailSenderUser(rt, rt.job);
  std::string recipientText = mail.Recipients;
  try {
    const std::string folderName = NextMapiMailFolderName(rt, rt.job);
    DrawJobId(rt, rt.job);
    const auto userFolder = UserFolderPath(rt, job.identity.VariablesOwner);
    if (!userFolder) throw std::runtime_error("the job has no user folder");
    HandoverFolder folder(JoinPath(JoinPath(*userFolder, names::MapiMail), folderName));
    fs::create_directories(folder.path());

    MailRecipients r = ResolveMailRecipients(rt, rt.job, mail);
    // From here on %email% stands for the resolved recipients.
    record.EmailAddress = r.To;
    VariableOptions toRecipient;
    toRecipient.EmailAddress = record.EmailAddress;
    const std::string subject = ApplyVariables(rt, rt.job, mail.Subject, sender, toRecipient);
    const std::string attachmentList = ApplyVariables(rt, rt.job, mail.AttachmentList, sender, toRecipient);
    const std::string bodyFile = ApplyVariables(rt, rt.job, mail.BodyFile, sender, toRecipient);
    if (r.Cc == "NO CC") r.Cc.clear();
    if (r.Bcc == "NO BCC") r.Bcc.clear();
    WriteLog(rt,
             " - Send mail (MAPI) \"" + subject + "\" to \"" + r.To + "\"" +
                 (Trim(r.Cc).empty() ? "" : " with a CC to " + r.Cc) + (Trim(r.Bcc).empty() ? "" : " with a BCC to " + r.Bcc),
             LogDebug2);
    if (mail.ReadReceipt) WriteLog(rt, " - Read receipt requested", LogDebug2);
    if (mail.DeliveryReceipt) WriteLog(rt, " - Delivery receipt requested", LogDebug2);
    const bool overrule = IsRecipientList(mail.Overrule);
    if (overrule) r.To = mail.Overrule;

    MapiMailContent content;
    content.To = r.To;
    std::vector<std::string> cc, bcc;
    for (const std::string& entry : ListItems(r.Cc)) {
      const std::string value = overrule ? mail.Overrule : entry;
      content.Cc.push_back(IsRecipientList(value) ? value : std::string());
      if (IsRecipientList(value)) cc.push_back(value);
    }
    for (const std::string& entry : ListItems(r.Bcc)) {
      const std::string value = overrule ? mail.Overrule : entry;
      content.Bcc.push_back(IsRecipientList(value) ? value : std::string());
      if (IsRecipientList(value)) bcc.push_back(value);
    }
    recipientText = RecipientText(r.To, cc, bcc);
    content.ReadReceipt = mail.ReadReceipt;
    content.DeliveryReceipt = mail.DeliveryReceipt;
    content.Priority = static_cast<int>(s.value(S::EmailPriority_ItemIndex, 2));
    content.Send = s.checked(S::MapiAutoSend_Checked);

    const MailKind kind = MailKindOf(rt, r.To);
    const bool fax = IsMailToFaxRecipient(rt, r.To);
    MailComposition composition;
    composition.To = r.To;
    composition.Subject = subject;
    composition.BodyFile = StripDoubleQuotes(bodyFile);
    composition.PdfFile = mail.PdfFile;
    composition.AttachmentBaseName = Stem(mail.PdfFile);
    composition.ReadReceipt = mail.ReadReceipt;
    composition.Kind = kind;
    composition.EmailAddress = record.EmailAddress;
    composition.RecordSettings = record.overrides;
    composition.ExtraAttachments = TakeExtraAttachments(rt, record, fax, attachmentList);
    MailMessage message;
    if (Outcome composed = ComposeMail(rt, rt.job, composition, message); composed.failed())
      throw std::runtime_error(composed.Failure);

    content.Subject = message.Subject;
    for (const MailFile& file : message.Attachments) {
      const std::string name = fs::path(file.FileName).filename().string();
      if (name.empty()) continue;
      content.Attachments.push_back(name);
      CopyFileOver(file.Path, JoinPath(folder.path(), name));  // a copy that fails: the viewer skips the name
    }
    content.Body = message.Text;
    if (message.Html) {
      content.Type = MapiMailContent::BodyType::Html;
      for (const MailFile& picture : message.InlineImages) {
        const std::string name = fs::path(picture.FileName).filename().string();
        ReplaceAllExact(content.Body, "cid:" + picture.FileName, name);
        content.Embedded.push_back(name);
        CopyFileOver(picture.Path, JoinPath(folder.path(), name));
      }
    } else if (ToLower(bodyFile).find(".rtf") != std::string::npos) {
      content.Type = MapiMailContent::BodyType::Rtf;
    }
    const std::string smsText = [&] {
      std::string text = message.Text;
      for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
      return text;
    }();

    if (!content.Send) LogStoredMessage(rt, rt.job, *userFolder, r.To);

    const std::string temporary = JoinPath(folder.path(), names::MapiMailTempName);
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << MapiMailText(content);
      out.close();
      if (!out) throw std::runtime_error("Cannot write " + temporary);
    }
    fs::rename(temporary, JoinPath(folder.path(), names::MapiMailFileName));
    folder.Done();
    WriteRows(rt, record, kind, fax, content.Send, r.To, recipientText, content.Subject, smsText);
  } catch (const std::exception& e) {
    std::string why = e.what();
    for (char& c : why)
      if (c == '\r' || c == '\n') c = ' ';
    WriteLog(rt, " - Y Error sending mail \"" + why + "\"", LogDetail);
    WriteMailRow(rt, rt.job, record, RecordError, "Error \"" + why + "\" Sending mail to: " + recipientText,
                 mail.Subject, "Failed", "");
  }
}

}  // namespace zorv
