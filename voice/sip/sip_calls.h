// The engine's calls, in the order they were made or arrived.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace zorv::voice {

class SipCall;

class SipCalls {
 public:
  void Add(std::shared_ptr<SipCall> call);
  void Remove(const std::shared_ptr<SipCall>& call);
  void Clear();
  std::size_t Count() const;
  // The first call with this Call-ID.
  std::shared_ptr<SipCall> FindById(std::string_view callId) const;
  // A copy of the list, for work that takes each call's lock.
  std::vector<std::shared_ptr<SipCall>> All() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<SipCall>> calls_;
};

}  // namespace zorv::voice
