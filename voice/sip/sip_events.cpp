#include "voice/sip/sip_events.h"

namespace zorv::voice {

void SipEventQueue::Post(SipEvent event) {
  {
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
  }
  posted_.notify_all();
}

std::optional<SipEvent> SipEventQueue::Take() { return WaitFor(std::chrono::milliseconds(0)); }

std::optional<SipEvent> SipEventQueue::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  if (!posted_.wait_for(guard, timeout, [this] { return !events_.empty(); })) return std::nullopt;
  SipEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

}  // namespace zorv::voice
