// What the voice program's window works on, without Qt: the program (its
// settings as edited, lines and log), whether Save is on, the speech
// sheet's state, the converted test numbers and the database sheet's parts.
// The handlers below change the session; the window draws it after each.
#pragma once

#include <string>
#include <vector>

#include "common/prompter.h"
#include "platform/tts/text_to_speech.h"
#include "voice/program/voice_program.h"

namespace zorv::voice {

struct VoiceSession {
  VoiceSession(VoiceProgram& program, Prompter& prompter, tts::TextToSpeech* speech)
      : Program(program), prompter(prompter), Speech(speech) {}

  VoiceProgram& Program;
  Prompter& prompter;
  tts::TextToSpeech* Speech;  // null when no speech engine could start
  bool SaveEnabled = false;

  // The speech sheet keeps the text it last spoke or saved for itself:
  // the lines' pending messages are the calls' own.
  std::string SheetText;
  bool Speaking = false;
  int Progress = 0;  // Gauge1, percent

  std::string VoiceTestNumber, VoiceTestResult;  // TestNumber1, TestResult1
  std::string SmsTestNumber, SmsTestResult;      // TestNumber2, TestResult2
  std::string SmsNumber;                         // Edit2
  std::string DatabaseName, ServerName;          // databasename, servername
};

// The file types of the speech sheet, in the order of their index.
const std::vector<std::string>& SpeechFileTypes();
// The audio formats a file type can be saved in.
std::vector<std::string> SpeechFormatNames(const std::string& fileType);

// A stored setting the user edited (key "<Control>_<Property>"): Save
// comes on, and the voice or number conversions follow the edit.
void VoiceSettingEdited(VoiceSession& session, const std::string& key);
// The settings written back (password scrambled, mode 0600, keys of others
// kept). A failure is prompted and Save stays on.
bool SaveVoiceSettingsFile(VoiceSession& session);

// SpeakBtn: stops the speech going on, else speaks the message text (or,
// when it is empty, the sheet's last text) aloud.
void ToggleSheetSpeech(VoiceSession& session);
// Delivers the speech events that have arrived (the progress bar).
void PollSheetSpeech(VoiceSession& session);
// SaveMP3Btn: the message text spoken into "<SaveToFile>.<FileFormat>"
// when SaveToFile is not blank. A failure prompts "Failed to save file"
// with the reason.
bool SaveSheetSpeech(VoiceSession& session);

// SMSTestConnectionBtn: the test text to Edit2's number; the result line is
// logged (empty on success).
void TestSmsConnection(VoiceSession& session);
// The converted test numbers.
void VoiceTestNumberChanged(VoiceSession& session, const std::string& number);
void SmsTestNumberChanged(VoiceSession& session, const std::string& number);

// DataBaseBtn: the connection dialog on ConnectionString; its answer is
// stored and its database and server shown.
void EditDatabaseConnection(VoiceSession& session);
// ConnectionString as the window shows it: secrets masked.
std::string ShownConnectionString(const VoiceSession& session);

}  // namespace zorv::voice
