// The voice window's handlers without a window: Save and its rules, the
// speech sheet's saves and their failures, the database sheet.
#include "voice/program/voice_session.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/process/process_runner.h"
#include "fake_voice_phone.h"
#include "test_support.h"

namespace zorv::voice {
namespace {

namespace fs = std::filesystem;
using testing_fakes::FakePhone;
using testing_fakes::FakeSpeech;

class VoiceSessionTest : public testing::Test {
 protected:
  void Start(const std::string& settingsText) {
    if (!settingsText.empty()) test::WriteFile(SettingsFile(), settingsText);
    VoiceProgramOptions options;
    options.ProgramFolder = folder.path() + "/";
    options.Phone = &phone;
    options.Speech = &speech;
    options.Log = &log;
    options.LocaleDialCode = [] { return "31"; };
    program = std::make_unique<VoiceProgram>(options);
    program->Start();
    session = std::make_unique<VoiceSession>(*program, prompter, &sheetSpeech);
  }
  std::string SettingsFile() const { return folder.file("zorvdata/ZORVVoice.ini"); }

  test::TempFolder folder;
  FakePhone phone;
  FakeSpeech speech;
  VoiceLog log;
  std::ostringstream prompts;
  ScriptedPrompter prompter{prompts};
  tts::TextToSpeech sheetSpeech;
  std::unique_ptr<VoiceProgram> program;
  std::unique_ptr<VoiceSession> session;
};

TEST_F(VoiceSessionTest, SaveWritesOnlyForTheOwnerScrambledAndKeepsKeysOfOthers) {
  Start("[TForm1]\r\nUserEdit_Text=zorv\r\nLaterVersion_Text=kept\r\n[Other]\r\nX=1\r\n");
  EXPECT_FALSE(session->SaveEnabled);  // loading is no edit
  program->Settings().Password = "Pw-9;x";
  VoiceSettingEdited(*session, "PasswordEdit_Text");
  EXPECT_TRUE(session->SaveEnabled);
  ASSERT_TRUE(SaveVoiceSettingsFile(*session));
  EXPECT_FALSE(session->SaveEnabled);
  const std::string text = test::ReadFile(SettingsFile());
  EXPECT_EQ(text.find("Pw-9"), std::string::npos) << text;
  EXPECT_NE(text.find("LaterVersion_Text=kept"), std::string::npos) << text;
  EXPECT_NE(text.find("[Other]"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(::stat(SettingsFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadVoiceSettings(SettingsFile()).Password, "Pw-9;x");

  // A file that cannot be written: said, and Save stays on.
  fs::remove(SettingsFile());
  fs::create_directories(SettingsFile() + "/blocked");
  VoiceSettingEdited(*session, "UserEdit_Text");
  EXPECT_FALSE(SaveVoiceSettingsFile(*session));
  EXPECT_TRUE(session->SaveEnabled);
  EXPECT_NE(prompts.str().find("PROMPT error: Cannot save the settings"), std::string::npos) << prompts.str();
}

TEST_F(VoiceSessionTest, TheSpeechSheetSavesEachFileTypeAndKeepsItsOwnText) {
  Start("");
  VoiceSettings& s = program->Settings();
  s.MessageText = "Hello from the sheet";
  for (const std::string& type : SpeechFileTypes()) {
    SCOPED_TRACE(type);
    if (type == "WMA" && !ProgramExists("ffmpeg")) continue;
    s.FileFormat = type;
    VoiceSettingEdited(*session, "FileFormat_Text");
    s.SaveToFile = folder.file("spoken");
    EXPECT_TRUE(SaveSheetSpeech(*session)) << prompts.str();
    EXPECT_GT(fs::file_size(folder.file("spoken." + type)), 500u);
  }
  // The lines' messages are their own: the sheet's text went to no line.
  for (int line = 1; line <= kLineCount; ++line) EXPECT_EQ(program->Line(line).PendingMessage, "");
  EXPECT_EQ(session->SheetText, "Hello from the sheet");

  // A blank name saves nothing; a place that cannot hold the file is said.
  s.FileFormat = "WAV";
  s.SaveToFile = "  ";
  EXPECT_FALSE(SaveSheetSpeech(*session));
  EXPECT_EQ(prompts.str(), "");
  test::WriteFile(folder.file("plain"), "a file, not a folder");
  s.SaveToFile = folder.file("plain/spoken");
  EXPECT_FALSE(SaveSheetSpeech(*session));
  EXPECT_EQ(prompts.str().rfind("PROMPT error: Failed to save file\\r\\n", 0), 0u) << prompts.str();
}

TEST_F(VoiceSessionTest, AFileTypeKeepsTheAudioFormatItCanHold) {
  Start("");
  VoiceSettings& s = program->Settings();
  const std::vector<std::string> all = SpeechFormatNames("WAV"), mono = SpeechFormatNames("VOX");
  ASSERT_LT(mono.size(), all.size());
  s.WaveFormatName = mono.back();
  s.FileFormat = "MP3";
  VoiceSettingEdited(*session, "FileFormat_Text");
  EXPECT_EQ(s.WaveFormatName, mono.back());
  s.WaveFormatName = all.back();  // a stereo one
  s.FileFormat = "VOX";
  VoiceSettingEdited(*session, "FileFormat_Text");
  EXPECT_EQ(s.WaveFormatName, mono.front());
}

TEST_F(VoiceSessionTest, TheDatabaseSheetShowsItsPartsAndNeverThePassword) {
  Start("");
  EXPECT_EQ(ShownConnectionString(*session), program->Settings().ConnectionString);
  prompter.QueueFile("Provider=SQLOLEDB.1;Password=Geheim-1;User ID=sa;Initial Catalog=Sales;Data Source=db1");
  EditDatabaseConnection(*session);
  EXPECT_EQ(prompts.str(), "PROMPT connection: ODBC Connection Settings\n");
  EXPECT_EQ(session->DatabaseName, "Sales");
  EXPECT_EQ(session->ServerName, "db1");
  EXPECT_TRUE(session->SaveEnabled);
  const std::string shown = ShownConnectionString(*session);
  EXPECT_EQ(shown.find("Geheim-1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Initial Catalog=Sales"), std::string::npos) << shown;
  // Cancelled: nothing changes.
  session->SaveEnabled = false;
  EditDatabaseConnection(*session);
  EXPECT_FALSE(session->SaveEnabled);
  EXPECT_NE(program->Settings().ConnectionString.find("Geheim-1"), std::string::npos);
}

}  // namespace
}  // namespace zorv::voice
