// The security checks of an account against a job: origin host, user, job
// name and the peer's address.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lpdserver/lpd_accounts.h"

namespace zorv::lpd {

// Four dot-separated parts: 1-255, 0-255, then 0-255 or "#" twice.
bool IsIpMask(std::string_view text);
// True when the peer's address lies in the mask: compared octet by octet,
// a part holding "#" admits every octet from there on.
bool IpMaskAdmits(std::string_view mask, std::string_view peerAddress);

// The first IPv4 address of `name` by the system resolver, else the name.
std::string ResolveHostAddress(const std::string& name);
using HostResolver = std::function<std::string(const std::string&)>;

// "Failed <what> input '<input>' check on '<setting>'"
std::string CheckFailureText(std::string_view what, std::string_view input, std::string_view setting);

// Runs every test the account sets; each failure is reported to
// `logFailure` with CheckFailureText. True when none failed.
bool CheckLpdJobAccess(const LpdAccount& account, const std::string& originHost, const std::string& user,
                       const std::string& jobName, const std::string& peerAddress,
                       const std::function<void(const std::string&)>& logFailure,
                       const HostResolver& resolve = ResolveHostAddress);

}  // namespace zorv::lpd
