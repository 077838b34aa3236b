// The text-to-speech component every program speaks through: voices chosen
// by their index in the installed list, rate, volume and pitch
// (speech_parameters.h), a file type and an audio format chosen by index,
// speaking into a file, and speaking aloud with stop and wait. Events are
// delivered on the thread that calls the component: during SpeakToFile, and
// for speech aloud in DeliverEvents and WaitUntilDone. Every failure throws
// TtsError with a text.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/tts/audio_formats.h"
#include "platform/tts/sound_file_writer.h"
#include "platform/tts/espeak_engine.h"
#include "platform/tts/speech_events.h"
#include "platform/tts/speech_parameters.h"
#include "platform/tts/tts_error.h"

namespace zorv::tts {

class AloudSpeech;

// File types, by the index the programs select them with.
enum class FileType { Wav = 0, Mp3 = 1, Wma = 2, Ogg = 3, Vox = 4, Au = 5, Aiff = 6 };
inline constexpr int kFileTypeCount = 7;

class TextToSpeech {
 public:
  // Throws TtsError when espeak-ng cannot start.
  TextToSpeech();
  ~TextToSpeech();
  TextToSpeech(const TextToSpeech&) = delete;
  TextToSpeech& operator=(const TextToSpeech&) = delete;

  const std::vector<Voice>& Voices() const { return InstalledVoices(); }
  // -1: espeak-ng's default voice (English).
  void SelectVoice(int index);
  int SelectedVoice() const { return voice_; }

  void SetRate(int rate) { parameters_.Rate = rate; }        // -10 .. 10
  void SetVolume(int volume) { parameters_.Volume = volume; }  // 0 .. 100
  void SetPitch(int pitch) { parameters_.Pitch = pitch; }      // -10 .. 10
  const SpeechParameters& parameters() const { return parameters_; }

  void SelectFileType(int index);
  FileType fileType() const { return fileType_; }
  const std::vector<AudioFormat>& Formats() const { return AudioFormats(); }
  void SelectFormat(int index);
  const AudioFormat& SelectedFormat() const { return AudioFormats()[static_cast<std::size_t>(format_)]; }

  void OnEvent(SpeechEventHandler handler) { handler_ = std::move(handler); }

  // Speaks `text` into the file, as the selected file type in the selected
  // format, replacing it whole.
  void SpeakToFile(const std::string& text, const std::string& path);
  // Starts speaking `text` on the default sound device and returns; a text
  // still being spoken is stopped first.
  void Speak(const std::string& text);
  // Delivers the events that have arrived; false while still speaking.
  bool DeliverEvents();
  // Returns when the text has been spoken, delivering its events; throws
  // when it could not be (no sound device).
  void WaitUntilDone();
  void Stop();
  // Speech aloud in progress takes the rate, volume, pitch and voice set
  // now: espeak-ng fixes them for a text once it has begun, so the rest is
  // spoken anew from the word being spoken. Returns at once; throws
  // TtsError as DeliverEvents does.
  void Retune();
  // The helper program that speaks aloud (default: "zorvspeak" beside this
  // program).
  void SetAloudProgram(std::string program) { aloudProgram_ = std::move(program); }
  // The program and time limit WMA files are encoded with.
  void SetWmaEncoder(WmaEncoder encoder) { wma_ = std::move(encoder); }

 private:
  std::string VoiceIdentifier() const;

  int voice_ = -1;
  int format_ = kTelephoneFormatIndex;
  FileType fileType_ = FileType::Wav;
  SpeechParameters parameters_;
  SpeechEventHandler handler_;
  std::string aloudProgram_;
  std::unique_ptr<AloudSpeech> aloud_;
  std::string aloudText_;
  WmaEncoder wma_;
};

}  // namespace zorv::tts
