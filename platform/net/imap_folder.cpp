#include "platform/net/imap_folder.h"

#include <strings.h>

#include <algorithm>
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

// Messages per FETCH of arrival times (see Arrivals).
constexpr std::size_t kFetchSetSize = 32;

// The numbers of an untagged SEARCH or SORT line.
std::vector<unsigned long> ParseUidList(const std::string& reply, const std::string& tag) {
  std::vector<unsigned long> uids;
  const std::size_t at = reply.find(tag);
  if (at == std::string::npos) return uids;
  const char* p = reply.c_str() + at + tag.size();
  while (*p && *p != '\r' && *p != '\n') {
    char* end = nullptr;
    const unsigned long uid = std::strtoul(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    p = end;
    if (uid) uids.push_back(uid);
  }
  return uids;
}

// The UIDs [from, to) as an IMAP set, consecutive ones as ranges.
std::string UidSet(const std::vector<unsigned long>& uids, std::size_t from, std::size_t to) {
  std::string set;
  for (std::size_t i = from; i < to;) {
    std::size_t j = i;
    while (j + 1 < to && uids[j + 1] == uids[j] + 1) ++j;
    if (!set.empty()) set += ',';
    set += std::to_string(uids[i]);
    if (j > i) set += ':' + std::to_string(uids[j]);
    i = j + 1;
  }
  return set;
}

}  // namespace

ImapFolder::ImapFolder(std::string url, TransferOptions options)
    : url_(FolderUrl(url)), options_(std::move(options)) {}

Outcome ImapFolder::Run(const std::string& url, const std::string& command, std::string& reply) {
  if (Outcome configured = session_.Configure(url, options_); configured.failed()) return configured;
  const CurlLibrary& curl = session_.library();
  curl.curl_easy_setopt(session_.handle(), CURLOPT_CUSTOMREQUEST, command.c_str());
  session_.CollectDownload(kReplyLimit);
  const TransferResult result = session_.Perform();
  curl.curl_easy_setopt(session_.handle(), CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
  NoteConnection();
  if (!result.ok()) return Outcome::Failed(result.Error);
  reply = session_.download();
  return {};
}

void ImapFolder::NoteConnection() {
  // A new connection selects the folder read-write again.
  long connects = 0;
  session_.library().curl_easy_getinfo(session_.handle(), CURLINFO_NUM_CONNECTS, &connects);
  if (connects > 0) readOnly_ = false;
}

Outcome ImapFolder::Open() {
  // libcurl selects the folder before the first command on it; EXAMINE
  // then selects it read-only, so reading a message leaves it unread
  // without a flag change per message (each one costs a large maildir
  // folder a rescan on the server).
  std::string reply;
  if (Outcome examined = Run(url_, "EXAMINE " + Quoted(FolderOf(url_)), reply); examined.failed()) return examined;
  readOnly_ = true;
  std::size_t at = reply.find("[UIDVALIDITY ");
  if (at == std::string::npos) {
    if (Outcome status = Run(url_, "STATUS " + Quoted(FolderOf(url_)) + " (UIDVALIDITY)", reply); status.failed())
      return status;
    at = reply.find("UIDVALIDITY ");
    uidValidity_ = at == std::string::npos ? 0 : std::strtoul(reply.c_str() + at + 12, nullptr, 10);
    return {};
  }
  uidValidity_ = std::strtoul(reply.c_str() + at + 13, nullptr, 10);
  return {};
}

Outcome ImapFolder::Arrivals(std::time_t since, std::vector<ImapArrival>& arrivals, std::time_t after) {
  arrivals.clear();
  std::string reply;
  const std::string criteria = since > 0 ? "SINCE " + ImapSearchDate(since) : "ALL";
  std::vector<unsigned long> uids;
  std::size_t first = 0;
  // In arrival order the later ones are a tail, found by a few probes
  // instead of every arrival time of the day. Servers without SORT are
  // asked for them all.
  if (after > 0 && !Run(url_, "UID SORT (ARRIVAL) UTF-8 " + criteria, reply).failed()) {
    uids = ParseUidList(reply, "* SORT");
    if (Outcome probed = FirstArrivedAfter(uids, after, first); probed.failed()) return probed;
  } else {
    if (Outcome searched = Run(url_, "UID SEARCH " + criteria, reply); searched.failed()) return searched;
    uids = ParseUidList(reply, "* SEARCH");
  }
  std::vector<unsigned long> wanted(uids.begin() + static_cast<std::ptrdiff_t>(first), uids.end());
  std::sort(wanted.begin(), wanted.end());
  // A few messages per FETCH: libcurl counts a reply's lines against its
  // limit for response headers once for every line still buffered, so a
  // reply of a hundred lines already ends the transfer.
  for (std::size_t from = 0; from < wanted.size(); from += kFetchSetSize) {
    const std::size_t to = std::min(wanted.size(), from + kFetchSetSize);
    if (Outcome fetched = Run(url_, "UID FETCH " + UidSet(wanted, from, to) + " (UID INTERNALDATE FLAGS)", reply);
        fetched.failed())
      return fetched;
    for (const ImapArrival& a : ParseArrivals(reply)) arrivals.push_back(a);
  }
  std::sort(arrivals.begin(), arrivals.end(), [](const auto& a, const auto& b) { return a.Uid < b.Uid; });
  return {};
}

Outcome ImapFolder::FirstArrivedAfter(const std::vector<unsigned long>& sorted, std::time_t after,
                                      std::size_t& first) {
  // Every message before `lo` arrived at or before `after`; the answer
  // lies in [lo, hi]. Each round reads evenly spread arrival times.
  std::size_t lo = 0, hi = sorted.size();
  while (lo < hi) {
    const std::size_t n = hi - lo, k = std::min(n, kFetchSetSize);
    std::vector<std::size_t> probes;
    for (std::size_t j = 0; j < k; ++j) probes.push_back(lo + j * n / k);
    std::vector<unsigned long> set;
    for (std::size_t i : probes) set.push_back(sorted[i]);
    std::sort(set.begin(), set.end());
    std::string reply;
    if (Outcome fetched = Run(url_, "UID FETCH " + UidSet(set, 0, set.size()) + " (UID INTERNALDATE)", reply);
        fetched.failed())
      return fetched;
    const std::vector<ImapArrival> read = ParseArrivals(reply);
    for (std::size_t i : probes) {
      const auto found = std::find_if(read.begin(), read.end(), [&](const auto& a) { return a.Uid == sorted[i]; });
      // A message gone meanwhile counts as later: more is read, none missed.
      if (found != read.end() && found->InternalDate <= after) {
        lo = i + 1;
        continue;
      }
      hi = i;
      break;
    }
  }
  first = lo;
  return {};
}

Outcome ImapFolder::Fetch(const ImapArrival& arrival, std::string& message) {
  // libcurl's own FETCH takes the message's literal whole (a custom
  // command's reply may come without it), but sets \Seen: a message the
  // user had not read is marked unread again.
  if (Outcome configured = session_.Configure(url_ + ";UID=" + std::to_string(arrival.Uid), options_);
      configured.failed())
    return configured;
  session_.CollectDownload(kReplyLimit);
  const TransferResult result = session_.Perform();
  if (!result.ok()) return Outcome::Failed(result.Error);
  message = session_.download();
  NoteConnection();
  if (!arrival.Seen && !readOnly_) {
    std::string reply;
    if (Outcome kept = Run(url_, "UID STORE " + std::to_string(arrival.Uid) + " -FLAGS.SILENT (\\Seen)", reply);
        kept.failed())
      return kept;
  }
  return {};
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
