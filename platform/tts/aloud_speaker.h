// Speaking aloud through espeak-ng's own playback, in a helper process
// (the program "zorvspeak" beside the calling program): espeak-ng's engine
// is one per process, and this process keeps its own for rendering into
// memory. The helper reports each word and sentence as a line on its
// standard output as it is spoken:
//   "W <position> <length>" / "S <position> <length>"  (espeak-ng's numbers)
//   "E"                  the text has been spoken
//   "! <reason>"         it could not be spoken (the helper exits non-zero)
// Stopping ends the helper, which ends its sound.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "platform/tts/speech_events.h"
#include "platform/tts/speech_parameters.h"

namespace zorv::tts {

// The helper's arguments for speaking `text`: the voice, the parameters,
// then the text in parts that each fit one argument.
std::vector<std::string> AloudSpeakerArguments(const std::string& program, const std::string& text,
                                               const std::string& voiceIdentifier, const EspeakParameters& p);
// The helper program's main: speaks what the arguments (without the
// program) say; the exit code.
int RunAloudSpeaker(const std::vector<std::string>& args);

// One text being spoken by a helper.
class AloudSpeech {
 public:
  // Starts the helper on the text from character `from` on (events still
  // count from the text's start); throws TtsError when it cannot start.
  AloudSpeech(const std::string& program, const std::string& text, const std::string& voiceIdentifier,
              const EspeakParameters& parameters, int from = 0);
  // Reads what the helper reported within `wait` and passes it to `handler`
  // on this thread. True once the text has been spoken (End delivered);
  // throws TtsError with the helper's reason when speaking failed.
  bool Deliver(const SpeechEventHandler& handler, std::chrono::milliseconds wait);
  // Ends the helper and its sound now.
  void Stop();
  bool finished() const { return finished_; }
  // Where the word last reported begins (where speaking began before the
  // first one).
  int currentWord() const { return currentWord_; }

 private:
  ChildProcess helper_;
  std::u32string text_;
  int from_ = 0;
  int currentWord_ = 0;
  std::string pending_;  // a line not yet complete
  std::string failure_;
  bool finished_ = false;
};

}  // namespace zorv::tts
