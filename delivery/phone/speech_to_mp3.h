// Speech for mails and the console's voice page: the voice and quality
// lists, a text spoken into an MP3 file, and a text spoken aloud. The
// settings map onto the speech component as the vertical track bars show
// them: volume = 100 - MP3Volume, rate = -MP3Rate, pitch = -MP3Pitch; the
// voice is the first whose name holds the voice text in any case (none:
// the component's default voice); MP3Quality is the format's index.
#pragma once

#include <string>
#include <vector>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

struct VoiceLists {
  std::vector<std::string> Qualities;  // the formats up to the first stereo one
  int SelectedQuality = 0;
  std::vector<std::string> Voices;     // the component's voice names, in its order
};

// The lists the voice page offers; the quality selected is MP3Quality's
// when the list has it, else the first.
Outcome FillVoiceLists(const Process& rt, VoiceLists& lists);
// Speaks `text` with `voice` into the MP3 file; a failure is logged as a
// debug line and returned (the mail goes on without the MP3).
Outcome TextToMp3(const Process& rt, const std::string& text, const std::string& voice, const std::string& mp3Path);
// Speaks `text` with `voice` on the default sound device and returns when
// it has been spoken.
Outcome SpeakText(const Process& rt, const std::string& text, const std::string& voice);

}  // namespace zorv
