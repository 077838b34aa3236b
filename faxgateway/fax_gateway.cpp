#include "faxgateway/fax_gateway.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "faxgateway/email_address.h"
#include "faxgateway/fax_job_due.h"
#include "faxgateway/fax_job_mail.h"

namespace zorv::faxgateway {
namespace {

namespace fs = std::filesystem;

constexpr int kIconMailed = 55;
constexpr int kIconError = 84;
// Faxes mailed whose queue entry has not gone yet.
constexpr std::string_view kMailedListName = "mailed.txt";

}  // namespace

GatewayQueue FolderQueue(const std::string& queueFolder) {
  GatewayQueue q;
  q.List = [queueFolder] { return faxqueue::ListFaxJobs(queueFolder); };
  q.Configuration = [queueFolder] { return faxqueue::ReadQueueConfiguration(queueFolder); };
  q.CopyTiff = [queueFolder](const std::string& id, const std::string& target) {
    return faxqueue::CopyFaxTiff(queueFolder, id, target);
  };
  q.Cancel = [queueFolder](const std::string& id) { return faxqueue::CancelFaxJob(queueFolder, id); };
  return q;
}

FaxGateway::FaxGateway(std::string programFolder, GatewaySettings settings, GatewayQueue queue, GatewayReport report,
                       std::function<faxqueue::Clock::time_point()> now)
    : programFolder_(std::move(programFolder)),
      settings_(std::move(settings)),
      queue_(std::move(queue)),
      report_(std::move(report)),
      now_(std::move(now)),
      mailed_(JoinPath(JoinPath(programFolder_, names::ZorvTempFax), kMailedListName)) {}

int FaxGateway::ForwardQueuedFaxes() {
  std::string lastError;
  int mailed = 0;
  const faxqueue::QueueConfiguration configuration = queue_.Configuration();
  for (int priority = 2; priority >= 0; --priority) {
    for (const faxqueue::FaxJob& job : queue_.List()) {
      if (job.Priority != priority) continue;
      if (mailed_.Contains(job)) {
        TakeOffQueue(job);  // mailed before: only its queue entry is left to go
        continue;
      }
      if (!IsFaxJobDue(job, configuration, now_())) continue;
      std::string error;
      const Forwarded forwarded = ForwardFax(job, error);
      if (forwarded != Forwarded::Mailed) {
        lastError = error;
        const char* what = forwarded == Forwarded::NotSent ? " not sent: " : " may not have been sent: ";
        report_.LogLine(kIconError, "Fax job " + job.Id + " for fax number " + job.RecipientNumber + what + error);
      }
      if (forwarded == Forwarded::NotSent) continue;
      if (forwarded == Forwarded::Mailed) ++mailed;
      TakeOffQueue(job);
    }
  }
  if (!Trim(lastError).empty()) report_.Status("Error: " + lastError);
  return mailed;
}

FaxGateway::Forwarded FaxGateway::ForwardFax(const faxqueue::FaxJob& job, std::string& error) {
  const std::string folder = JoinPath(programFolder_, names::ZorvTempFax);
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string tiff = JoinPath(folder, names::FaxGatewayDocumentName);
  if (Outcome copied = queue_.CopyTiff(job.Id, tiff); copied.failed()) {
    error = copied.Failure;
    return Forwarded::NotSent;
  }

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
  // Recorded before the server can take it: a gateway that dies while the
  // server accepts the fax must not mail it again after its restart.
  bool recorded = true;
  const FaxMailDelivery delivery =
      DeliverFaxMail(message, GatewaySmtpAccount(settings_), [&] { recorded = mailed_.Add(job); });
  RemoveFile(tiff);
  report_.Status("");
  if (!recorded)
    report_.LogLine(kIconError, "Fax job " + job.Id + " cannot be recorded as mailed in " + folder +
                                    ": a restart before it leaves the queue would mail it again");
  error = delivery.Error;
  if (!error.empty() && (!delivery.HandedOver || delivery.Refused())) {
    if (delivery.HandedOver) mailed_.Remove(job);  // the server does not have it: the next poll tries again
    return Forwarded::NotSent;
  }
  if (!error.empty()) {
    // Whether the server took it cannot be known; mailing it again could
    // send it twice.
    error = "the mail server did not answer once the fax was sent (" + error + "); it is not mailed again";
    return Forwarded::InDoubt;
  }
  report_.LogLine(kIconMailed, "Fax sent from " + Trim(from) + " to " + Trim(to) + " for fax number " + fax +
                                   " - subject " + Trim(subject));
  return Forwarded::Mailed;
}

void FaxGateway::TakeOffQueue(const faxqueue::FaxJob& job) {
  const Outcome cancelled = queue_.Cancel(job.Id);
  if (!cancelled.failed()) {
    mailed_.Remove(job);  // a line left behind would only be read again, never acted on
    stuck_.erase(job.Id);
    return;
  }
  if (stuck_.insert(job.Id).second)
    report_.LogLine(kIconError, "Fax job " + job.Id + " was mailed but stays in the queue: " + cancelled.Failure);
}

}  // namespace zorv::faxgateway
