#include "voice/sip/sip_calls.h"

#include <algorithm>

#include "voice/sip/sip_call.h"

namespace zorv::voice {

void SipCalls::Add(std::shared_ptr<SipCall> call) {
  std::lock_guard guard(lock_);
  calls_.push_back(std::move(call));
}

void SipCalls::Remove(const std::shared_ptr<SipCall>& call) {
  std::lock_guard guard(lock_);
  std::erase(calls_, call);
}

void SipCalls::Clear() {
  std::lock_guard guard(lock_);
  calls_.clear();
}

std::size_t SipCalls::Count() const {
  std::lock_guard guard(lock_);
  return calls_.size();
}

std::shared_ptr<SipCall> SipCalls::FindById(std::string_view callId) const {
  for (const auto& call : All())
    if (call->CallId() == callId) return call;
  return nullptr;
}

std::vector<std::shared_ptr<SipCall>> SipCalls::All() const {
  std::lock_guard guard(lock_);
  return calls_;
}

}  // namespace zorv::voice
