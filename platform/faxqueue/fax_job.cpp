#include "platform/faxqueue/fax_job.h"

#include <ctime>
#include <functional>
#include <vector>

#include "common/text/ini_values.h"
#include "common/text/text_helpers.h"

namespace zorv::faxqueue {
namespace {

constexpr std::string_view kSection = "FaxJob";

std::string Number(int n) { return std::to_string(n); }
int ReadNumber(const std::string& text, int fallback) { return static_cast<int>(ToIntDef(Trim(text), fallback)); }

// The text fields of a job by their names.
struct TextField {
  const char* Name;
  std::function<std::string&(FaxJob&)> Of;
};

const std::vector<TextField>& TextFields() {
  static const std::vector<TextField> fields = {
      {"Body", [](FaxJob& j) -> std::string& { return j.Body; }},
      {"DocumentName", [](FaxJob& j) -> std::string& { return j.DocumentName; }},
      {"Recipient.Number", [](FaxJob& j) -> std::string& { return j.RecipientNumber; }},
      {"Recipient.Name", [](FaxJob& j) -> std::string& { return j.RecipientName; }},
      {"CoverPage", [](FaxJob& j) -> std::string& { return j.CoverPage; }},
      {"Note", [](FaxJob& j) -> std::string& { return j.Note; }},
      {"ReceiptAddress", [](FaxJob& j) -> std::string& { return j.ReceiptAddress; }},
      {"Subject", [](FaxJob& j) -> std::string& { return j.Subject; }},
      {"Sender.Title", [](FaxJob& j) -> std::string& { return j.Sender.Title; }},
      {"Sender.Name", [](FaxJob& j) -> std::string& { return j.Sender.Name; }},
      {"Sender.Company", [](FaxJob& j) -> std::string& { return j.Sender.Company; }},
      {"Sender.Email", [](FaxJob& j) -> std::string& { return j.Sender.Email; }},
      {"Sender.FaxNumber", [](FaxJob& j) -> std::string& { return j.Sender.FaxNumber; }},
      {"Sender.HomePhone", [](FaxJob& j) -> std::string& { return j.Sender.HomePhone; }},
      {"Sender.OfficeLocation", [](FaxJob& j) -> std::string& { return j.Sender.OfficeLocation; }},
      {"Sender.OfficePhone", [](FaxJob& j) -> std::string& { return j.Sender.OfficePhone; }},
      {"Sender.StreetAddress", [](FaxJob& j) -> std::string& { return j.Sender.StreetAddress; }},
      {"Sender.Department", [](FaxJob& j) -> std::string& { return j.Sender.Department; }},
      {"Sender.City", [](FaxJob& j) -> std::string& { return j.Sender.City; }},
      {"Sender.State", [](FaxJob& j) -> std::string& { return j.Sender.State; }},
      {"Sender.Country", [](FaxJob& j) -> std::string& { return j.Sender.Country; }},
      {"Sender.TSID", [](FaxJob& j) -> std::string& { return j.Sender.TSID; }},
  };
  return fields;
}

void Line(std::string& out, std::string_view name, std::string_view value) {
  out += std::string(name) + "=" + EncodeIniValue(value) + "\r\n";
}

}  // namespace

std::string QueueTimeText(Clock::time_point t) {
  const std::time_t seconds = Clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::optional<Clock::time_point> ParseQueueTime(std::string_view text) {
  const std::string t = Trim(text);
  std::tm local{};
  int consumed = 0;
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &local.tm_year, &local.tm_mon, &local.tm_mday,
                  &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6 ||
      consumed != static_cast<int>(t.size()))
    return std::nullopt;
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return Clock::from_time_t(seconds);
}

std::string FaxJobText(const FaxJob& job) {
  FaxJob copy = job;
  std::string out = "[" + std::string(kSection) + "]\r\n";
  for (const TextField& f : TextFields()) Line(out, f.Name, f.Of(copy));
  Line(out, "Priority", Number(job.Priority));
  Line(out, "CoverPageType", Number(job.CoverPageType));
  Line(out, "ReceiptType", Number(job.ReceiptType));
  Line(out, "AttachFaxToReceipt", job.AttachFaxToReceipt ? (*job.AttachFaxToReceipt ? "1" : "0") : "");
  Line(out, "ScheduleType", Number(job.ScheduleType));
  Line(out, "ScheduleTime", job.ScheduleTime ? QueueTimeText(*job.ScheduleTime) : "");
  Line(out, "OriginalScheduledTime", QueueTimeText(job.OriginalScheduledTime));
  return out;
}

std::optional<FaxJob> ReadFaxJobText(std::string_view text) {
  const auto values = ReadIniSection(text, kSection);
  if (values.empty()) return std::nullopt;
  auto value = [&](std::string_view name) {
    auto it = values.find(ToLower(name));
    return it == values.end() ? std::string() : DecodeIniValue(it->second);
  };
  FaxJob job;
  for (const TextField& f : TextFields()) f.Of(job) = value(f.Name);
  job.Priority = ReadNumber(value("Priority"), 1);
  job.CoverPageType = ReadNumber(value("CoverPageType"), 0);
  job.ReceiptType = ReadNumber(value("ReceiptType"), 0);
  const std::string attach = Trim(value("AttachFaxToReceipt"));
  if (!attach.empty()) job.AttachFaxToReceipt = attach == "1";
  job.ScheduleType = ReadNumber(value("ScheduleType"), ScheduleNow);
  job.ScheduleTime = ParseQueueTime(value("ScheduleTime"));
  const auto original = ParseQueueTime(value("OriginalScheduledTime"));
  if (!original) return std::nullopt;  // a job without its due time cannot be scheduled
  job.OriginalScheduledTime = *original;
  return job;
}

}  // namespace zorv::faxqueue
