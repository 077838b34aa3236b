#include "voice/program/voice_log.h"

#include <algorithm>

namespace zorv::voice {

void VoiceLog::Add(std::string text) {
  lines_.push_back({std::chrono::system_clock::now(), std::move(text)});
  while (lines_.size() > limit_) lines_.pop_front();
  for (const Listener& listener : listeners_) listener(lines_.back());
}

bool VoiceLog::Holds(const std::string& text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const VoiceLogLine& l) { return l.Text == text; });
}

}  // namespace zorv::voice
