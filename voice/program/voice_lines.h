// The eight call lines of the voice program.
#pragma once

#include <array>
#include <string>

#include "voice/program/voice_phone.h"

namespace zorv::voice {

constexpr int kLineCount = 8;

struct VoiceLine {
  PhoneCallRef Call;           // none: the line is free
  // Set when the line dials, cleared when its WAV starts: the message still
  // to be played at the callee's first reaction.
  std::string PendingMessage;
  std::string WavFile;         // the spoken message, "<voice folder><n>.wav"
  std::string Digits;          // the keys received on the line
  std::string Status = "Idle";  // the line's status label
  std::string DtmfLabel;
  bool Blink = false;          // the line's glyph is drawn "on"
};

// Lines 1 to 8.
class VoiceLines {
 public:
  VoiceLine& operator[](int line) { return lines_.at(static_cast<std::size_t>(line - 1)); }
  const VoiceLine& operator[](int line) const { return lines_.at(static_cast<std::size_t>(line - 1)); }
  // The line that holds the call; -1 when none does.
  int LineOfCall(const PhoneCallRef& call) const;
  // The first line without a call; -1 when every line holds one.
  int FirstFreeLine() const;

 private:
  std::array<VoiceLine, kLineCount> lines_;
};

}  // namespace zorv::voice
