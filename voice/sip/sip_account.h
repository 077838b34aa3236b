// A SIP account: one identity at one server, shared between the engine's
// threads and the program, each access under the account's own lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "voice/sip/sip_account_fields.h"

namespace zorv::voice {

class SipAccount {
 public:
  // A new account: state 0, a fresh registration Call-ID, From tag and
  // branch, Expires 3600, stamped `now`.
  SipAccount(std::string_view server, std::string_view user, std::string_view password, std::string_view proxy,
             std::string_view stunServer, SipClock::time_point now);

  // The lock the engine holds while it reads or changes the account; the
  // same thread may take it again.
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(lock_); }
  // The values, for a holder of the lock.
  SipAccountFields& Fields() { return fields_; }
  const SipAccountFields& Fields() const { return fields_; }
  // A copy of the values, taken under the lock.
  SipAccountFields Snapshot() const;
  int RegistrationState() const;
  void SetExpires(int seconds);
  void SetDisplayName(std::string_view name);

  // Stores the dotted address requests go to and finds the local address
  // towards it; setting the address it already holds does nothing.
  void SetServerAddress(std::string_view address);
  // Resolves the proxy (when set) or else the server name into the server
  // address and port ("host:port" names its port, else 5060), and collects
  // every address both names resolve to: the peers whose datagrams are this
  // account's. Nothing happens while a server address is known.
  void ResolveServer();
  // The 16 characters of the registration Call-ID that a STUN binding
  // request carries as its transaction identifier.
  std::string StunTransactionId() const;

 private:
  mutable std::recursive_mutex lock_;
  SipAccountFields fields_;
};

// The local IPv4 address the system would use towards `address` (found by
// connecting a UDP socket, which sends nothing); the address of "localhost"
// when that is empty or 127.0.0.1.
std::string LocalAddressForServer(std::string_view address);

// The engine's accounts, in the order they were added.
class SipAccounts {
 public:
  void Add(std::shared_ptr<SipAccount> account);
  void Remove(const std::shared_ptr<SipAccount>& account);
  void Clear();
  std::size_t Count() const;
  std::shared_ptr<SipAccount> Get(std::size_t index) const;
  // The account every incoming request is matched to.
  std::shared_ptr<SipAccount> FindFirst() const;
  // The account whose registration Call-ID, or whose STUN transaction
  // identifier, is `id`.
  std::shared_ptr<SipAccount> FindById(std::string_view id) const;
  // A copy of the list, for work that takes each account's lock.
  std::vector<std::shared_ptr<SipAccount>> All() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<SipAccount>> accounts_;
};

}  // namespace zorv::voice
