// One IMAP folder of the user's account (imaps://host/INBOX), read over one
// connection: which messages arrived since a day, when each arrived, and a
// message's bytes. Nothing is changed on the server: the folder is examined
// read-only, and a message read on a new connection is marked unread again.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "platform/net/curl_session.h"

namespace zorv::net {

struct ImapArrival {
  unsigned long Uid = 0;
  std::time_t InternalDate = 0;  // the server's arrival time (INTERNALDATE)
  bool Seen = false;             // the user has read it
};

class ImapFolder {
 public:
  // `url` names the folder ("imaps://host:993/INBOX"); the credentials and
  // TLS checks come with `options`.
  ImapFolder(std::string url, TransferOptions options);

  // Reads the folder's UIDVALIDITY; fails when the server cannot be reached
  // or refuses the login.
  Outcome Open();
  unsigned long UidValidity() const { return uidValidity_; }
  // Messages that arrived on or after the day of `since` (0: all), with
  // their arrival times, in UID order. Given `after`, messages that
  // arrived at or before it may be left out.
  Outcome Arrivals(std::time_t since, std::vector<ImapArrival>& arrivals, std::time_t after = 0);
  // The whole message (RFC 822 bytes); its read state is kept.
  Outcome Fetch(const ImapArrival& arrival, std::string& message);

 private:
  Outcome Run(const std::string& url, const std::string& command, std::string& reply);
  // The index of the first of `sorted` (in arrival order) that arrived
  // after `after`; a message gone meanwhile counts as later.
  Outcome FirstArrivedAfter(const std::vector<unsigned long>& sorted, std::time_t after, std::size_t& first);
  // After a transfer: on a new connection the folder is no longer read-only.
  void NoteConnection();

  std::string url_;
  TransferOptions options_;
  CurlSession session_;  // one connection for the whole run
  unsigned long uidValidity_ = 0;
  bool readOnly_ = false;  // examined: reading marks nothing read
};

// IMAP's date for SEARCH SINCE ("5-Mar-2026") of a local time.
std::string ImapSearchDate(std::time_t when);
// An INTERNALDATE ("15-Dec-2026 10:00:00 +0100"); -1 when unreadable.
std::time_t ParseInternalDate(const std::string& text);
// The untagged FETCH lines of a reply: UID and INTERNALDATE of each.
std::vector<ImapArrival> ParseArrivals(const std::string& reply);

}  // namespace zorv::net
