// Speech on the command line: a text spoken into a WAV or MP3 file with a
// voice named as the settings name it, and the voices and formats there are.
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "common/text/text_helpers.h"
#include "platform/tts/text_to_speech.h"
#include "platform/tts/voice_choice.h"

namespace zorv::tool {
namespace {

int Tts(const std::vector<std::string>& args) {
  try {
    tts::TextToSpeech speech;
    if (args.size() == 1 && args[0] == "--voices") {
      const auto& voices = speech.Voices();
      for (std::size_t i = 0; i < voices.size(); ++i) {
        std::cout << i << "\t" << voices[i].Name << "\t" << voices[i].Language << "\n";
      }
      return 0;
    }
    if (args.size() == 1 && args[0] == "--formats") {
      const auto& formats = speech.Formats();
      for (std::size_t i = 0; i < formats.size(); ++i) std::cout << i << "\t" << formats[i].Name << "\n";
      return 0;
    }
    if (args.size() != 3 && !(args.size() == 5 && args[3] == "--format")) return Usage("tts");
    const std::string& out = args[2];
    const bool mp3 = EndsWithIgnoreCase(out, ".mp3");
    if (!mp3 && !EndsWithIgnoreCase(out, ".wav")) return Usage("tts");
    speech.SelectVoice(tts::FindVoice(speech.Voices(), args[1]));
    speech.SelectFileType(static_cast<int>(mp3 ? tts::FileType::Mp3 : tts::FileType::Wav));
    // WAV in the voice program's format, MP3 in the mail's default one.
    speech.SelectFormat(args.size() == 5 ? static_cast<int>(ToIntDef(args[4], -1)) : mp3 ? 1 : tts::kTelephoneFormatIndex);
    speech.SpeakToFile(args[0], out);
    std::cout << out << "\n";
    return 0;
  } catch (const tts::TtsError& e) {
    std::cerr << "tts: " << e.what() << "\n";
    return 1;
  }
}

const ToolCommandRegistrar tts{{"tts", "TEXT VOICE OUT.mp3|OUT.wav [--format N] | --voices | --formats", Tts}};

}  // namespace
}  // namespace zorv::tool
