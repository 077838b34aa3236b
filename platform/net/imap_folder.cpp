#include "platform/net/imap_folder.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/net/curl_library.h"

namespace zorv::net {
namespace {

constexpr std::size_t kReplyLimit = 256u << 20;  // a message with large attachments

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The folder's name in the URL ("INBOX" of "imaps://host/INBOX;UIDVALIDITY=1").
std::string FolderOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (slash == std::string::npos) return "INBOX";
  std::string name = url.substr(slash + 1);
  name = name.substr(0, name.find_first_of(";?"));
  return name.empty() ? "INBOX" : name;
}

// A quoted IMAP string; the folder's name comes from the settings.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c != '\r' && c != '\n') out += c;
  }
  return out + "\"";
}

// The URL without a message part, so that each command's URL names the folder.
std::string FolderUrl(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (slash == std::string::npos) return url + "/INBOX";
  const std::size_t cut = url.find_first_of(";?", slash);
  std::string base = cut == std::string::npos ? url : url.substr(0, cut);
  if (base.size() == slash + 1) base += "INBOX";
  return base;
}

}  // namespace

ImapFolder::ImapFolder(std::string url, TransferOptions options)
    : url_(FolderUrl(url)), options_(std::move(options)) {}

bool ImapFolder::Run(const std::string& url, const std::string& command, std::string& reply, std::string& error) {
  if (Outcome configured = session_.Configure(url, options_); configured.failed()) {
    error = configured.Failure;
    return false;
  }
  const CurlLibrary& curl = session_.library();
  curl.curl_easy_setopt(session_.handle(), CURLOPT_CUSTOMREQUEST, command.c_str());
  session_.CollectDownload(kReplyLimit);
  const TransferResult result = session_.Perform();
  curl.curl_easy_setopt(session_.handle(), CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
  if (!result.ok()) {
    error = result.Error;
    return false;
  }
  reply = session_.download();
  return true;
}

bool ImapFolder::Open(std::string& error) {
  std::string reply;
  if (!Run(url_, "STATUS " + Quoted(FolderOf(url_)) + " (UIDVALIDITY)", reply, error)) return false;
  const std::size_t at = reply.find("UIDVALIDITY ");
  uidValidity_ = at == std::string::npos ? 0 : std::strtoul(reply.c_str() + at + 12, nullptr, 10);
  return true;
}

bool ImapFolder::Arrivals(std::time_t since, std::vector<ImapArrival>& arrivals, std::string& error) {
  arrivals.clear();
  std::string reply;
  const std::string search = since > 0 ? "UID SEARCH SINCE " + ImapSearchDate(since) : "UID SEARCH ALL";
  if (!Run(url_, search, reply, error)) return false;
  std::string set;
  const std::size_t at = reply.find("* SEARCH");
  if (at != std::string::npos) {
    const char* p = reply.c_str() + at + 8;
    // Consecutive UIDs as ranges keep the FETCH short for a large folder.
    unsigned long first = 0, last = 0;
    auto flush = [&] {
      if (!first) return;
      if (!set.empty()) set += ',';
      set += std::to_string(first);
      if (last != first) set += ':' + std::to_string(last);
    };
    while (*p && *p != '\r' && *p != '\n') {
      char* end = nullptr;
      const unsigned long uid = std::strtoul(p, &end, 10);
      if (end == p) {
        ++p;
        continue;
      }
      p = end;
      if (first && uid == last + 1) {
        last = uid;
        continue;
      }
      flush();
      first = last = uid;
    }
    flush();
  }
  if (set.empty()) return true;
  if (!Run(url_, "UID FETCH " + set + " (UID INTERNALDATE FLAGS)", reply, error)) return false;
  arrivals = ParseArrivals(reply);
  return true;
}

bool ImapFolder::Fetch(const ImapArrival& arrival, std::string& message, std::string& error) {
  // libcurl's own FETCH takes the message's literal whole (a custom
  // command's reply may come without it), but sets \Seen: a message the
  // user had not read is marked unread again.
  if (Outcome configured = session_.Configure(url_ + ";UID=" + std::to_string(arrival.Uid), options_);
      configured.failed()) {
    error = configured.Failure;
    return false;
  }
  session_.CollectDownload(kReplyLimit);
  const TransferResult result = session_.Perform();
  if (!result.ok()) {
    error = result.Error;
    return false;
  }
  message = session_.download();
  if (!arrival.Seen) {
    std::string reply;
    if (!Run(url_, "UID STORE " + std::to_string(arrival.Uid) + " -FLAGS.SILENT (\\Seen)", reply, error))
      return false;
  }
  return true;
}

std::string ImapSearchDate(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  return std::to_string(tm.tm_mday) + "-" + kMonths[tm.tm_mon] + "-" + std::to_string(tm.tm_year + 1900);
}

std::time_t ParseInternalDate(const std::string& text) {
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  char month[4] = {};
  char sign = '+';
  int zone = 0;
  if (std::sscanf(text.c_str(), " %d-%3s-%d %d:%d:%d %c%d", &day, month, &year, &hour, &minute, &second, &sign,
                  &zone) < 6)
    return -1;
  int mon = -1;
  for (int i = 0; i < 12; ++i)
    if (strcasecmp(month, kMonths[i]) == 0) mon = i;
  if (mon < 0) return -1;
  std::tm tm{};
  tm.tm_mday = day;
  tm.tm_mon = mon;
  tm.tm_year = year - 1900;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  const long offset = (zone / 100 * 3600L + zone % 100 * 60L) * (sign == '-' ? -1 : 1);
  return timegm(&tm) - offset;
}

std::vector<ImapArrival> ParseArrivals(const std::string& reply) {
  std::vector<ImapArrival> out;
  std::size_t pos = 0;
  while ((pos = reply.find("FETCH (", pos)) != std::string::npos) {
    // One untagged line per message: UID, INTERNALDATE and FLAGS in any order.
    const std::size_t end = reply.find('\n', pos);
    const std::string item = reply.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos += 7;
    ImapArrival arrival;
    if (const std::size_t uid = item.find("UID "); uid != std::string::npos)
      arrival.Uid = std::strtoul(item.c_str() + uid + 4, nullptr, 10);
    if (const std::size_t date = item.find("INTERNALDATE \""); date != std::string::npos) {
      const std::size_t q = item.find('"', date + 14);
      arrival.InternalDate = ParseInternalDate(item.substr(date + 14, q - date - 14));
    }
    if (const std::size_t flags = item.find("FLAGS ("); flags != std::string::npos)
      arrival.Seen = item.substr(flags, item.find(')', flags) - flags).find("\\Seen") != std::string::npos;
    if (arrival.Uid && arrival.InternalDate >= 0) out.push_back(arrival);
  }
  return out;
}

}  // namespace zorv::net
