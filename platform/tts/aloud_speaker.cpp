/*
 * Speaks text in a helper process and reports progress to the process that started it; both ends
 * are here. In the parent, AloudSpeech builds the command line with AloudSpeakerArguments, starts
 * the helper, and turns its output lines into events each time Deliver is called. In the helper,
 * RunAloudSpeaker reads those arguments back and drives espeak-ng, whose callback ReportSpeech
 * prints the lines. Option names, the order of the text parts and the line format must stay in
 * step between the two sides.
 */
#include "platform/tts/aloud_speaker.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "platform/tts/espeak_engine.h"
#include "platform/tts/espeak_library.h"
#include "platform/tts/tts_error.h"

namespace zorv::tts {
namespace {

// One argument may hold 128 KiB; the text goes in parts well below that,
// cut between characters.
constexpr std::size_t kTextPartBytes = 64 * 1024;

void WriteLine(const std::string& line) {
  const std::string out = line + "\n";
  // Short lines: one write each, so lines from espeak's thread never mix.
  [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, out.data(), out.size());
}

// Set by the synthesis callback and polled by RunAloudSpeaker, possibly on different threads,
// hence atomic.
std::atomic<bool> g_spoken{false};

// Returning 0 tells espeak-ng to go on; any other value would stop the speech.
int ReportSpeech(short*, int, espeak_EVENT* events) {
  for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type == espeakEVENT_WORD || e->type == espeakEVENT_SENTENCE) {
      WriteLine(std::string(e->type == espeakEVENT_WORD ? "W " : "S ") + std::to_string(e->text_position) + " " +
                std::to_string(e->length));
    } else if (e->type == espeakEVENT_MSG_TERMINATED) {
      g_spoken = true;
    }
  }
  return 0;
}

}  // namespace

std::vector<std::string> AloudSpeakerArguments(const std::string& program, const std::string& text,
                                               const std::string& voiceIdentifier, const EspeakParameters& p) {
  std::vector<std::string> args = {program,
                                   "--voice",
                                   voiceIdentifier,
                                   "--rate",
                                   std::to_string(p.WordsPerMinute),
                                   "--volume",
                                   std::to_string(p.Volume),
                                   "--pitch",
                                   std::to_string(p.Pitch),
                                   "--"};
  const std::string utf8 = StoredTextToUtf8(text);
  std::size_t start = 0;
  while (start < utf8.size()) {
    // Steps back while the byte after the cut is a UTF-8 continuation byte. With a two-byte
    // character at 65535, the end moves from 65536 to 65535 and the next part starts with that
    // whole character.
    std::size_t end = std::min(utf8.size(), start + kTextPartBytes);
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    args.push_back(utf8.substr(start, end - start));
    start = end;
  }
  return args;
}

int RunAloudSpeaker(const std::vector<std::string>& args) {
  std::string voice, text;
  EspeakParameters p;
  std::size_t i = 0;
  for (; i < args.size() && args[i] != "--"; ++i) {
    // An option without its value ends the parsing, and the text is then empty.
    if (i + 1 >= args.size()) break;
    if (args[i] == "--voice") voice = args[++i];
    else if (args[i] == "--rate") p.WordsPerMinute = static_cast<int>(ToIntDef(args[++i], p.WordsPerMinute));
    else if (args[i] == "--volume") p.Volume = static_cast<int>(ToIntDef(args[++i], p.Volume));
    else if (args[i] == "--pitch") p.Pitch = static_cast<int>(ToIntDef(args[++i], p.Pitch));
  }
  // Steps over "--" and joins the parts without a separator, since they were cut from one string.
  for (++i; i < args.size(); ++i) text += args[i];

  const EspeakLibrary* espeak = Espeak();
  if (!espeak) {
    WriteLine("! The speech library libespeak-ng cannot be loaded");
    return 1;
  }
  espeak->espeak_ng_InitializePath(nullptr);
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS status = espeak->espeak_ng_Initialize(&context);
  espeak->espeak_ng_ClearErrorContext(&context);
  if (status == ENS_OK) status = espeak->espeak_ng_InitializeOutput(ENOUTPUT_MODE_SPEAK_AUDIO, 0, nullptr);
  if (status != ENS_OK) {
    WriteLine("! Text to speech cannot start: " + EspeakMessage(status));
    return 1;
  }
  try {
    ApplyVoice(voice, p);
  } catch (const TtsError& e) {
    WriteLine(std::string("! ") + e.what());
    return 1;
  }
  espeak->espeak_SetSynthCallback(&ReportSpeech);
  // The size includes the terminating zero byte.
  status = espeak->espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                                nullptr);
  if (status == ENS_OK) status = espeak->espeak_ng_Synchronize();
  // espeak-ng reports a sound device it could not open only on its own
  // standard error; its events then never come. The end of the message
  // follows the last sound closely.
  for (int waited = 0; status == ENS_OK && !g_spoken && waited < 50; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (status != ENS_OK || !g_spoken) {
    WriteLine("! Speaking aloud failed: " +
              (status != ENS_OK ? EspeakMessage(status) : std::string("no sound device could be opened")));
    espeak->espeak_ng_Terminate();
    return 3;
  }
  WriteLine("E");
  espeak->espeak_ng_Terminate();
  return 0;
}

AloudSpeech::AloudSpeech(const std::string& program, const std::string& text, const std::string& voiceIdentifier,
                         const EspeakParameters& parameters, int from)
    : text_(CodePoints(StoredTextToUtf8(text))) {
  if (!ProgramExists(program)) throw TtsError("The speech program " + program + " is missing");
  // Clamped so that a start past the end speaks nothing instead of failing. Positions count code
  // points, which is why the text is held as UTF-32.
  from_ = currentWord_ = std::clamp(from, 0, static_cast<int>(text_.size()));
  std::string rest;
  for (std::size_t i = static_cast<std::size_t>(from_); i < text_.size(); ++i) AppendUtf8(rest, text_[i]);
  ProcessRequest request;
  request.Arguments = AloudSpeakerArguments(program, rest, voiceIdentifier, parameters);
  request.Timeout = std::chrono::hours(24);  // a long text is spoken as long as it takes
  std::string error;
  helper_ = ChildProcess::Start(request, error);
  if (!helper_.started()) throw TtsError("Speaking aloud cannot start: " + error);
}

bool AloudSpeech::Deliver(const SpeechEventHandler& handler, std::chrono::milliseconds wait) {
  // After the end, a failure or Stop, further calls return true and the handler is not called
  // again.
  if (finished_) return true;
  pending_ += helper_.ReadAvailableOutput(wait);
  std::optional<ProcessResult> ended = helper_.TryWait();
  // Added before the lines are parsed, so the helper's last reports reach the handler ahead of
  // End.
  if (ended) pending_ += ended->Output;
  std::size_t eol;
  while ((eol = pending_.find('\n')) != std::string::npos) {
    const std::string line = pending_.substr(0, eol);
    pending_.erase(0, eol + 1);
    // The helper's "E" line matches neither branch; the end is judged by the exit code instead.
    if (line.size() > 2 && (line[0] == 'W' || line[0] == 'S')) {
      std::istringstream numbers(line.substr(2));
      int position = 0, length = 0;
      numbers >> position >> length;
      const auto kind = line[0] == 'W' ? SpeechEvent::Kind::Word : SpeechEvent::Kind::Sentence;
      // The helper was given only the text from from_ on, so its numbers are resolved against that
      // part and then shifted. Started at 6 in "Hello world", a word at 0 of the part becomes 6.
      SpeechEvent event = FromEspeak(kind, position, length, std::u32string_view(text_).substr(from_));
      event.Position += from_;
      if (kind == SpeechEvent::Kind::Word) currentWord_ = event.Position;
      if (handler) handler(event);
    } else if (line.size() > 2 && line[0] == '!') {
      failure_ = line.substr(2);
    }
  }
  if (!ended) return false;
  // Set before the throw, so a failure is thrown once and the next call just returns true.
  finished_ = true;
  if (ended->ExitCode != 0) {
    throw TtsError(!failure_.empty() ? failure_ : "Speaking aloud failed (" + Trim(ended->Errors) + ")");
  }
  const int length = static_cast<int>(text_.size());
  if (handler) handler({SpeechEvent::Kind::End, 0, length});
  return true;
}

// Marks the speech finished without an End event, so Deliver returns true from here on and reports
// nothing more.
void AloudSpeech::Stop() {
  helper_.Stop();
  finished_ = true;
}

}  // namespace zorv::tts
