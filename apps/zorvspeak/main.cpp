// Speaks one text aloud for the speech component of another program of the
// system and reports its words as it goes (platform/tts/aloud_speaker.h).
#include <string>
#include <vector>

#include "platform/tts/aloud_speaker.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zorv::tts::RunAloudSpeaker(args);
}
