// One queued fax: the fields a fax service keeps for an outgoing job, under
// the names the job's job.ini gives them, and their text form.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::faxqueue {

using Clock = std::chrono::system_clock;

enum ScheduleType : int { ScheduleNow = 0, ScheduleAtTime = 1, ScheduleDiscountPeriod = 2 };

struct FaxSender {
  std::string Title, Name, Company, Email, FaxNumber, HomePhone, OfficeLocation, OfficePhone, StreetAddress,
      Department, City, State, Country, TSID;
  bool operator==(const FaxSender&) const = default;
};

struct FaxJob {
  std::string Id;  // the job's folder name, given at submission: digits, in submit order

  std::string Body;  // the TIFF as the submitter named it; the queue keeps its own copy
  std::string DocumentName;
  int Priority = 1;  // 0 low, 1 normal, 2 high
  std::string RecipientNumber, RecipientName;
  int CoverPageType = 0;  // 0 none, 2 server cover page
  std::string CoverPage, Note;
  int ReceiptType = 0;  // 0 none, 1 e-mail
  std::string ReceiptAddress;
  std::optional<bool> AttachFaxToReceipt;  // set only with a receipt by e-mail
  int ScheduleType = ScheduleNow;
  std::optional<Clock::time_point> ScheduleTime;  // ScheduleAtTime
  std::string Subject;
  FaxSender Sender;
  // When the job is due: its schedule time, else its submit time.
  Clock::time_point OriginalScheduledTime{};
  bool operator==(const FaxJob&) const = default;
};

// "YYYY-MM-DD HH:MM:SS" in local time, to the second; nullopt for another text.
std::string QueueTimeText(Clock::time_point t);
std::optional<Clock::time_point> ParseQueueTime(std::string_view text);

// job.ini: section [FaxJob], one "Name=Value" line a field (CR LF).
std::string FaxJobText(const FaxJob& job);
// nullopt when the text holds no [FaxJob] section.
std::optional<FaxJob> ReadFaxJobText(std::string_view text);

}  // namespace zorv::faxqueue
