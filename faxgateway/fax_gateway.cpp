#include "faxgateway/fax_gateway.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/path_rules.h"
#include "common/text_helpers.h"
#include "common/whole_file.h"
#include "faxgateway/email_address.h"
#include "faxgateway/fax_job_due.h"
#include "faxgateway/fax_job_mail.h"

namespace zorv::faxgateway {
namespace {

namespace fs = std::filesystem;

constexpr int kIconMailed = 55;
constexpr int kIconError = 84;
// Faxes mailed whose queue entry could not be removed, one id a line.
constexpr std::string_view kMailedListName = "mailed.txt";

}  // namespace

GatewayQueue FolderQueue(const std::string& queueFolder) {
  GatewayQueue q;
  q.List = [queueFolder] { return faxqueue::ListFaxJobs(queueFolder); };
  q.Configuration = [queueFolder] { return faxqueue::ReadQueueConfiguration(queueFolder); };
  q.CopyTiff = [queueFolder](const std::string& id, const std::string& target, std::string& error) {
    return faxqueue::CopyFaxTiff(queueFolder, id, target, error);
  };
  q.Cancel = [queueFolder](const std::string& id, std::string& error) {
    return faxqueue::CancelFaxJob(queueFolder, id, error);
  };
  return q;
}

FaxGateway::FaxGateway(std::string programFolder, GatewaySettings settings, GatewayQueue queue, GatewayReport report,
                       std::function<faxqueue::Clock::time_point()> now)
    : programFolder_(std::move(programFolder)),
      settings_(std::move(settings)),
      queue_(std::move(queue)),
      report_(std::move(report)),
      now_(std::move(now)) {
  const auto list = ReadWholeFile(JoinPath(JoinPath(programFolder_, names::ZorvTempFax), kMailedListName));
  std::string rest = list.value_or("");
  while (!rest.empty()) {
    const std::string id = Trim(SplitFirst(rest, "\n"));
    if (!id.empty()) {
      mailed_.insert(id);
      stuck_.insert(id);
    }
  }
}

int FaxGateway::ForwardQueuedFaxes() {
  std::string lastError;
  int mailed = 0;
  const faxqueue::QueueConfiguration configuration = queue_.Configuration();
  for (int priority = 2; priority >= 0; --priority) {
    for (const faxqueue::FaxJob& job : queue_.List()) {
      if (job.Priority != priority) continue;
      if (mailed_.count(job.Id)) {
        TakeOffQueue(job.Id);  // mailed before: only its queue entry is left to go
        continue;
      }
      if (!IsFaxJobDue(job, configuration, now_())) continue;
      std::string error;
      if (!ForwardFax(job, error)) {
        lastError = error;
        report_.LogLine(kIconError, "Fax job " + job.Id + " for fax number " + job.RecipientNumber +
                                        " not sent: " + error);
        continue;
      }
      ++mailed;
      TakeOffQueue(job.Id);
    }
  }
  if (!Trim(lastError).empty()) report_.Status("Error: " + lastError);
  return mailed;
}

bool FaxGateway::ForwardFax(const faxqueue::FaxJob& job, std::string& error) {
  const std::string folder = JoinPath(programFolder_, names::ZorvTempFax);
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string tiff = JoinPath(folder, names::FaxGatewayDocumentName);
  if (!queue_.CopyTiff(job.Id, tiff, error)) return false;

  const FaxNumberRules& rules = settings_.Numbers;
  auto expand = [&](std::string_view text) { return ExpandFaxJobVariables(text, job, rules); };
  std::string from = expand(settings_.EmailAddressFrom);
  const std::string jobAddress = expand("%emailaddress%");
  if (settings_.UseJobEmail && IsValidEmailAddress(jobAddress)) from = jobAddress;
  const std::string to = expand(settings_.EmailAddressTo);
  const std::string fax = expand("%fax%");
  const std::string subject = expand(settings_.EmailSubject);
  const MailMessage message = FaxMail(from, to, subject, expand(settings_.EmailBody), job, tiff);

  report_.Status("From " + message.From.Address + " To " + Trim(to) + " For Fax " + fax + " Subject " +
                 Trim(subject) + " - Sending");
  error = SendFaxMail(message, GatewaySmtpAccount(settings_));
  RemoveFile(tiff);
  report_.Status("");
  if (!error.empty()) return false;
  mailed_.insert(job.Id);
  report_.LogLine(kIconMailed, "Fax sent from " + Trim(from) + " to " + Trim(to) + " for fax number " + fax +
                                   " - subject " + Trim(subject));
  return true;
}

void FaxGateway::TakeOffQueue(const std::string& id) {
  std::string error;
  if (queue_.Cancel(id, error) || !stuck_.insert(id).second) return;
  report_.LogLine(kIconError, "Fax job " + id + " was mailed but stays in the queue: " + error);
  // Kept across restarts, so the fax is not mailed a second time.
  const std::string list = JoinPath(JoinPath(programFolder_, names::ZorvTempFax), kMailedListName);
  std::string ids;
  for (const std::string& mailed : mailed_) ids += mailed + "\n";
  WriteWholeFile(list, ids);
}

}  // namespace zorv::faxgateway
