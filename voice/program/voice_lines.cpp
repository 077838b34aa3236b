#include "voice/program/voice_lines.h"

namespace zorv::voice {

int VoiceLines::LineOfCall(const PhoneCallRef& call) const {
  if (!call) return -1;
  for (int line = 1; line <= kLineCount; ++line)
    if ((*this)[line].Call == call) return line;
  return -1;
}

int VoiceLines::FirstFreeLine() const {
  for (int line = 1; line <= kLineCount; ++line)
    if (!(*this)[line].Call) return line;
  return -1;
}

}  // namespace zorv::voice
