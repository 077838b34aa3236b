// When a fax is to leave by FaxSendAt: item 0 now, item 1 "At" (FaxTime
// today, or tomorrow once that time has come), item 2 "Current time +"
// (FaxTime's hours and minutes from now), item 3 the discount period.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

enum FaxSendAtItem : int { FaxSendNow = 0, FaxSendAtTime = 1, FaxSendAfter = 2, FaxSendDiscount = 3 };

// The moment of items 1 and 2, in local time; nullopt for the others.
// FaxTime is "hh:mm": characters 1-2 and 4-5, each 0 when not a number.
std::optional<std::chrono::system_clock::time_point> FaxSendMoment(int sendAt, std::string_view faxTime,
                                                                    std::chrono::system_clock::time_point now);

// Local date "mm/dd/yy" and time "hh:mm" of a moment, with "/" and ":"
// whatever the locale: the fax server parses them.
std::string FaxServerDate(std::chrono::system_clock::time_point t);
std::string FaxServerTime(std::chrono::system_clock::time_point t);

}  // namespace zorv
