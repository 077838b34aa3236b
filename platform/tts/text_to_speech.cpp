/*
 * Speaks text with the selected voice and settings, into a file or aloud. SpeakToFile does all its
 * work before it returns: render, convert, write, then report the events. Speak only starts an
 * AloudSpeech; its further events reach the handler when the caller polls DeliverEvents or blocks
 * in WaitUntilDone. aloud_ holds the current speech, and Stop, Retune and a new Speak each end it
 * before another can start.
 */
#include "platform/tts/text_to_speech.h"

#include "common/program_folder.h"
#include "common/files/whole_file.h"
#include "platform/tts/aloud_speaker.h"
#include "platform/tts/audio_conversion.h"
#include "platform/tts/mp3_encoder.h"
#include "platform/tts/wav_writer.h"

namespace zorv::tts {

// Asking for the voices here makes an espeak-ng that cannot start throw at construction, not at
// the first speech.
TextToSpeech::TextToSpeech() : aloudProgram_(ExecutableFolder() + "zorvspeak") { InstalledVoices(); }

TextToSpeech::~TextToSpeech() = default;

void TextToSpeech::SelectVoice(int index) {
  // -1 selects the default voice. The cast to int matters: compared with an unsigned size, -1
  // would count as huge and be refused.
  if (index < -1 || index >= static_cast<int>(Voices().size())) {
    throw TtsError("There is no voice " + std::to_string(index));
  }
  voice_ = index;
}

void TextToSpeech::SelectFileType(int index) {
  if (index < 0 || index >= kFileTypeCount) {
    throw TtsError("There is no file type " + std::to_string(index));
  }
  fileType_ = static_cast<FileType>(index);
}

void TextToSpeech::SelectFormat(int index) {
  if (index < 0 || index >= static_cast<int>(AudioFormats().size())) {
    throw TtsError("There is no audio format " + std::to_string(index));
  }
  format_ = index;
}

std::string TextToSpeech::VoiceIdentifier() const {
  return voice_ < 0 ? std::string() : Voices()[static_cast<std::size_t>(voice_)].Identifier;
}

void TextToSpeech::SpeakToFile(const std::string& text, const std::string& path) {
  RenderedSpeech speech = RenderSpeech(text, VoiceIdentifier(), ToEspeak(parameters_));
  const AudioFormat& format = SelectedFormat();
  const std::vector<std::int16_t> samples = ToFormat(speech.Samples, speech.SampleRate, format);
  switch (fileType_) {
    case FileType::Wav:
    case FileType::Mp3: {
      const std::string bytes = fileType_ == FileType::Mp3 ? EncodeMp3(samples, format.SampleRate, format.Channels)
                                                           : WavFileBytes(samples, format.SampleRate, format.Channels);
      if (!WriteWholeFile(path, bytes)) throw TtsError("The sound file " + path + " cannot be written");
      break;
    }
    case FileType::Wma: WriteWmaFile(samples, format.SampleRate, format.Channels, path, wma_); break;
    case FileType::Ogg: WriteSoundFile(SoundFileKind::Ogg, samples, format.SampleRate, format.Channels, path); break;
    case FileType::Vox: WriteSoundFile(SoundFileKind::Vox, samples, format.SampleRate, format.Channels, path); break;
    case FileType::Au: WriteSoundFile(SoundFileKind::Au, samples, format.SampleRate, format.Channels, path); break;
    case FileType::Aiff: WriteSoundFile(SoundFileKind::Aiff, samples, format.SampleRate, format.Channels, path); break;
  }
  // Sent after the file is written, so a failed write reports no events.
  if (handler_) {
    for (const SpeechEvent& e : speech.Events) handler_(e);
  }
}

void TextToSpeech::Speak(const std::string& text) {
  Stop();
  aloud_ = std::make_unique<AloudSpeech>(aloudProgram_, text, VoiceIdentifier(), ToEspeak(parameters_));
  aloudText_ = text;
  // Start is sent here, with the length in code points. Retune creates its AloudSpeech without
  // passing here, so it sends no second Start.
  if (handler_) handler_({SpeechEvent::Kind::Start, 0, static_cast<int>(CodePoints(text).size())});
}

bool TextToSpeech::DeliverEvents() {
  // True means finished or nothing to wait for. A finished speech stays in aloud_ until
  // WaitUntilDone, Retune, Stop or the next Speak drops it.
  if (!aloud_) return true;
  try {
    return aloud_->Deliver(handler_, std::chrono::milliseconds(0));
  } catch (...) {
    // A failed speech is dropped, so the next call finds nothing running instead of meeting the
    // same failure.
    aloud_.reset();
    throw;
  }
}

void TextToSpeech::WaitUntilDone() {
  if (!aloud_) return;
  try {
    while (!aloud_->Deliver(handler_, std::chrono::milliseconds(50))) {
    }
  } catch (...) {
    aloud_.reset();
    throw;
  }
  aloud_.reset();
}

void TextToSpeech::Retune() {
  if (!aloud_) return;
  // The words reported so far first, so the restart misses none of them.
  if (DeliverEvents()) {
    aloud_.reset();
    return;
  }
  // Read before Stop and reset, because the word belongs to the old object. The new one starts
  // from that word with the voice and parameters now selected.
  const int from = aloud_->currentWord();
  aloud_->Stop();
  aloud_.reset();
  aloud_ = std::make_unique<AloudSpeech>(aloudProgram_, aloudText_, VoiceIdentifier(), ToEspeak(parameters_), from);
}

void TextToSpeech::Stop() {
  if (!aloud_) return;
  aloud_->Stop();
  aloud_.reset();
}

}  // namespace zorv::tts
