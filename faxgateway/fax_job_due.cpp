#include "faxgateway/fax_job_due.h"

#include <ctime>
#include <optional>

#include "common/text/text_helpers.h"

namespace zorv::faxgateway {
namespace {

// Seconds since midnight of "hh:mm" or "hh:mm:ss"; nullopt for another text.
std::optional<int> TimeOfDay(const std::string& text) {
  int h = 0, m = 0, s = 0, consumed = 0;
  const std::string t = Trim(text);
  const int read = std::sscanf(t.c_str(), "%2d:%2d%n:%2d%n", &h, &m, &consumed, &s, &consumed);
  if (read < 2 || consumed != static_cast<int>(t.size()) || h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0)
    return std::nullopt;
  return h * 3600 + m * 60 + s;
}

}  // namespace

bool IsFaxJobDue(const faxqueue::FaxJob& job, const faxqueue::QueueConfiguration& queue,
                 faxqueue::Clock::time_point now) {
  if (job.ScheduleType != faxqueue::ScheduleDiscountPeriod) return job.OriginalScheduledTime <= now;
  const auto start = TimeOfDay(queue.DiscountRateStart);
  const auto end = TimeOfDay(queue.DiscountRateEnd);
  if (!start || !end) return false;
  const std::time_t seconds = faxqueue::Clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const int t = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  if (*start <= *end) return *start <= t && t <= *end;
  return t >= *start || t <= *end;  // the period runs past midnight
}

}  // namespace zorv::faxgateway
