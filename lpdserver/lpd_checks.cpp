#include "lpdserver/lpd_checks.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <vector>

#include "common/text/text_helpers.h"

namespace zorv::lpd {

namespace {

std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

int PartValue(const std::string& part) {
  const std::string t = Trim(part);
  if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos) return -1;
  return static_cast<int>(ToIntDef(t, -1));
}

}  // namespace

bool IsIpMask(std::string_view text) {
  const auto parts = SplitAt(text, '.');
  if (parts.size() < 4) return false;
  const int a = PartValue(parts[0]), b = PartValue(parts[1]);
  if (a < 1 || a > 255 || b < 0 || b > 255) return false;
  for (int i = 2; i < 4; ++i) {
    const int v = PartValue(parts[i]);
    if (Trim(parts[i]) != "#" && (v < 0 || v > 255)) return false;
  }
  return true;
}

bool IpMaskAdmits(std::string_view mask, std::string_view peerAddress) {
  const auto maskParts = SplitAt(mask, '.');
  const auto peerParts = SplitAt(peerAddress, '.');
  if (peerParts.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i >= maskParts.size()) return false;
    if (maskParts[i].find('#') != std::string::npos) return true;
    const int want = PartValue(maskParts[i]), have = PartValue(peerParts[i]);
    if (want < 0 || want != have) return false;
  }
  return true;
}

std::string ResolveHostAddress(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return name;
  char text[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  ::freeaddrinfo(found);
  return text[0] ? std::string(text) : name;
}

std::string CheckFailureText(std::string_view what, std::string_view input, std::string_view setting) {
  return "Failed " + std::string(what) + " input '" + std::string(input) + "' check on '" + std::string(setting) + "'";
}

bool CheckLpdJobAccess(const LpdAccount& account, const std::string& originHost, const std::string& user,
                       const std::string& jobName, const std::string& peerAddress,
                       const std::function<void(const std::string&)>& logFailure, const HostResolver& resolve) {
  const std::string computer = Trim(account.COMPUTERNAME), userName = Trim(account.USERNAME),
                    jobNames = Trim(account.JOBNAME);
  std::string ip = Trim(account.IP);
  if (!ip.empty() && !IsIpMask(ip)) ip = resolve(ip);
  bool ok = true;
  auto fail = [&](const char* what, const std::string& input, const std::string& setting) {
    logFailure(CheckFailureText(what, input, setting));
    ok = false;
  };
  if (!computer.empty() && !EqualsIgnoreCase(computer, originHost)) fail("Hostname", originHost, computer);
  if (!userName.empty() && !EqualsIgnoreCase(userName, user)) fail("Username", user, userName);
  if (!jobNames.empty()) {
    bool found = false;
    for (const std::string& part : SplitAt(jobNames, ';'))
      if (!part.empty() && ContainsIgnoreCase(jobName, part)) found = true;
    if (!found) fail("Jobname", jobName, jobNames);
  }
  std::string prefix = ip;
  prefix = Trim(prefix.substr(0, prefix.find('#')));
  if (!prefix.empty() && !IpMaskAdmits(ip, peerAddress)) fail("IP/DNS", peerAddress, ip);
  return ok;
}

}  // namespace zorv::lpd
