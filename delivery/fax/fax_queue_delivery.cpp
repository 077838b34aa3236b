// A fax submitted to the system's own fax queue, where the fax gateway takes
// it: the queued job's fields, the archive copy and the job's main log row;
// a cover page the queue refuses is dropped and the fax submitted again.
#include <filesystem>
#include <stdexcept>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "delivery/fax/fax_number.h"
#include "delivery/fax/fax_queue_delivery.h"
#include "delivery/fax/fax_schedule.h"
#include "delivery/archive/output_sequence_counters.h"
#include "delivery/mail/mail_routing.h"
#include "platform/faxqueue/fax_queue.h"

namespace zorv {
namespace {

using Clock = std::chrono::system_clock;

constexpr int kCoverPageNone = 0;
constexpr int kCoverPageServer = 2;

// The fax renderer writes 204 and 196 dpi as rationals over 2^21; readers
// that want whole numbers get 204/1 and 196/1.
constexpr std::string_view kResolutionSearch =
    ":x00:x00:x80:x19:x00:x00:x20:x00:x00:x00:x80:x18:x00:x00:x20:x00";
constexpr std::string_view kResolutionReplace =
    ":xCC:x00:x00:x00:x01:x00:x00:x00:xC4:x00:x00:x00:x01:x00:x00:x00";

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

// The number dialled: the dialling prefix and the number of the TIFF's name
// (form, language and ".tif" removed), or a valid overrule.
std::string DialledNumber(const Process& rt, JobState& job, const std::string& tiffName) {
  return OverruledFaxNumber(rt, job, rt.settings.text(S::MSFaxDialingPrefix_Text) +
                                    (tiffName.size() > 8 ? tiffName.substr(4, tiffName.size() - 8) : std::string()));
}

void Schedule(const Process& rt, faxqueue::FaxJob& job, Clock::time_point now) {
  const Settings& s = rt.settings;
  const int sendAt = static_cast<int>(s.value(S::FaxSendAt_ItemIndex));
  const std::string faxTime = s.text(S::FaxTime_Text);
  switch (sendAt) {
    case FaxSendNow:
      job.ScheduleType = faxqueue::ScheduleNow;
      break;
    case FaxSendAtTime:
    case FaxSendAfter:
      job.ScheduleType = faxqueue::ScheduleAtTime;
      job.ScheduleTime = FaxSendMoment(sendAt, faxTime, now);
      WriteLog(rt,
               sendAt == FaxSendAtTime ? " - Scheduled at " + SystemDateTimeText(*job.ScheduleTime)
                                       : " - Scheduled at current time +" + faxTime + " -> " +
                                             SystemDateTimeText(*job.ScheduleTime),
               LogDebug1);
      break;
    case FaxSendDiscount:
      job.ScheduleType = faxqueue::ScheduleDiscountPeriod;
      WriteLog(rt, " - Scheduled at the Discount period", LogDebug1);
      break;
    default:
      break;
  }
}

struct Attempt {
  std::string Number;
  std::string CopyName;
  std::string Error;
};

// withoutCoverPage: this fax's retry after the queue refused its cover page;
// the settings keep the form's choice for the next fax.
Attempt SubmitOnce(const Process& rt, JobState& job, const std::string& tiffName, const std::string& company,
                   const std::string& attention, const std::string& subject, const std::string& senderUser,
                   bool withoutCoverPage) {
  const Settings& s = rt.settings;
  Attempt a;
  const std::string tiff = JoinPath(job.folders.FaxTempFolder, tiffName);
  try {
    RunTool(rt, job, tools::ByteReplace,
            "-o -s" + std::string(kResolutionSearch) + " -r" + std::string(kResolutionReplace) + " \"" + tiff + "\"");
    a.Number = DialledNumber(rt, job, tiffName);
    const std::string variablesUser = ExpandIfPercent(rt, job, s.text(S::SendFaxUsing_Text));
    WriteLog(rt,
             " - Send fax \"" + ApplyVariables(rt, job, subject, variablesUser) + "\" to \"" + a.Number + "\" " +
                 company + "," + attention,
             LogDebug1);

    const std::string server = Trim(s.text(S::MSFaxServer_Text));
    if (!server.empty() && !EqualsIgnoreCase(server, ComputerName()))
      throw std::runtime_error("The fax server \"" + server + "\" is not reachable");

    a.CopyName = NextFaxCopyName(rt, job, ".tif");
    if (!a.CopyName.empty()) CopyFileOver(tiff, a.CopyName);

    faxqueue::FaxJob fax;
    fax.Body = tiff;
    fax.DocumentName = job.identity.DocumentName;
    fax.Priority = static_cast<int>(s.value(S::FaxPriority_ItemIndex, 1));
    a.Number = NormaliseFaxNumber(s, a.Number);
    fax.RecipientNumber = a.Number;
    fax.RecipientName = ApplyVariables(rt, job, s.text(S::FaxCompany_Text), variablesUser);
    const long long coverWhere = withoutCoverPage ? 0 : s.value(S::FaxCoverPageWhere_ItemIndex);
    if (coverWhere == 0) {
      fax.CoverPageType = kCoverPageNone;
    } else if (coverWhere == 1 || coverWhere == 2) {
      fax.CoverPageType = kCoverPageServer;
      WriteLog(rt, "Use server cover page: '" + s.text(S::FaxCoverPage_Text) + "'", LogDebug4);
    }
    fax.CoverPage = s.text(S::FaxCoverPage_Text);
    fax.Note = ApplyVariables(rt, job, JoinLines(s.lines(S::FaxMemo_Lines)), variablesUser);
    Schedule(rt, fax, Clock::now());

    fax.Subject = subject;
    fax.Sender.Title = subject;
    auto field = [&](std::string_view name) {
      return GetUserField(rt.users, job.identity.JobOwnerLower, senderUser, name);
    };
    fax.Sender.Name = field("fullname");
    fax.Sender.Company = field("company");
    fax.Sender.Email = field("emailaddress");
    fax.Sender.FaxNumber = field("faxnumber");
    fax.Sender.HomePhone = field("homephone");
    fax.Sender.OfficeLocation = field("officelocation");
    fax.Sender.OfficePhone = field("officephone");
    fax.Sender.StreetAddress = field("address");
    fax.Sender.Department = field("department");
    fax.Sender.TSID = CharRange(fax.Sender.FaxNumber, 1, 19);
    if (s.checked(S::EmailFeedback_Checked)) {
      fax.AttachFaxToReceipt = s.checked(S::AttachFaxToReceipt_Checked);
      fax.ReceiptAddress = fax.Sender.Email;
      fax.ReceiptType = 1;
    }

    WriteLog(rt, " - Submit Fax start", LogDebug2);
    const std::string queue = JoinPath(rt.folders.ProgramFolder, names::ZorvFaxQueue);
    if (faxqueue::SubmitFaxJob(queue, fax, tiff, Clock::now(), a.Error).empty() && a.Error.empty())
      a.Error = "the fax was not queued";
    if (a.Error.empty()) WriteLog(rt, " - Submit Fax completed", LogDebug2);
  } catch (const std::exception& e) {
    a.Error = e.what();
  }
  return a;
}

}  // namespace

void SendFaxViaWindowsFaxService(const Process& rt, JobState& job, const std::string& tiffFile,
                                 const std::string& company, const std::string& attention, const std::string& subject,
                                 const std::string& variablesUser) {
  const JobState& j = job;
  bool withoutCoverPage = false;
  for (;;) {
    const Attempt a = SubmitOnce(rt, job, tiffFile, company, attention, subject, variablesUser, withoutCoverPage);
    const std::string attn = Trim(company + " " + attention);
    const std::string form = j.CurrentForm + "/" + j.CurrentLanguage;
    const std::string when = SystemDateTimeText(Clock::now());
    const std::string pages = std::to_string(j.DocumentPageCount);
    if (a.Error.empty()) {
      WriteLog(rt,
               JobLogRecord({std::to_string(RecordFax), when, j.identity.UserName, form, a.Number, pages, subject,
                             attn, "Sent to Microsoft Fax Server", j.identity.MachineName, a.CopyName, ""}),
               LogRecord);
      WriteLog(rt, " - Fax successfully submitted", LogDebug1);
      return;
    }
    WriteLog(rt, " - Error sending fax \"" + a.Error + "\"", LogDetail);
    if (!withoutCoverPage && rt.settings.value(S::FaxCoverPageWhere_ItemIndex) != 0) {
      WriteLog(rt, " - Retrying without cover page", LogDetail);
      withoutCoverPage = true;
      continue;
    }
    WriteLog(rt,
             JobLogRecord({std::to_string(RecordError), when, j.identity.UserName, form,
                           "Error \"" + a.Error + "\" Sending fax to \"" + a.Number + "\"", pages, subject, attn,
                           "Failed", j.identity.MachineName, a.CopyName}),
             LogRecord);
    return;
  }
}

void SetFaxUseDeviceTsid(const Process& rt, bool use) {
  const Outcome written = faxqueue::WriteUseDeviceTsid(JoinPath(rt.folders.ProgramFolder, names::ZorvFaxQueue), use);
  if (written.failed()) throw std::runtime_error(written.Failure);
}

}  // namespace zorv
