#include "delivery/fax/fax_schedule.h"

#include <ctime>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

using Clock = std::chrono::system_clock;

int TwoDigits(std::string_view text, std::size_t from) {
  if (text.size() < from + 2) return 0;
  const std::string part(text.substr(from, 2));
  for (char c : part)
    if (c < '0' || c > '9') return 0;
  return std::stoi(part);
}

std::tm Local(Clock::time_point t) {
  const std::time_t seconds = Clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::string Format(Clock::time_point t, const char* format) {
  const std::tm local = Local(t);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

std::optional<Clock::time_point> FaxSendMoment(int sendAt, std::string_view faxTime, Clock::time_point now) {
  const int hours = TwoDigits(faxTime, 0);
  const int minutes = TwoDigits(faxTime, 3);
  if (sendAt == FaxSendAfter) return now + std::chrono::hours(hours) + std::chrono::minutes(minutes);
  if (sendAt != FaxSendAtTime) return std::nullopt;
  std::tm day = Local(now);
  const int nowSeconds = day.tm_hour * 3600 + day.tm_min * 60 + day.tm_sec;
  // The set time itself is already past: the fax leaves tomorrow.
  if (nowSeconds >= hours * 3600 + minutes * 60) day.tm_mday += 1;
  day.tm_hour = hours;
  day.tm_min = minutes;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&day));
}

std::string FaxServerDate(Clock::time_point t) { return Format(t, "%m/%d/%y"); }
std::string FaxServerTime(Clock::time_point t) { return Format(t, "%H:%M"); }

}  // namespace zorv
