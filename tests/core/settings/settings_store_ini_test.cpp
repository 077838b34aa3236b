// The INI form of the settings stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/text/text_scrambler.h"
#include "settings_fixture.h"

namespace zorv::test {
namespace {

// Checks how settings travel to and from INI text: first the value encoding alone, then whole
// files read and saved through a runtime. The fixture gives each test a runtime on its own
// temporary folder. Tests write the global store's file by hand and look at the loaded settings,
// or save and look at the file's text. Where persistence matters, a second runtime on the same
// folder does the reading, so that values left in memory cannot hide a failure.
TEST(IniValue, EncodesWhatWouldNotReadBack) {
  struct Case {
    std::string value, written;
  };
  // A value is quoted when plain text would not survive: outer blanks, a leading quote, line
  // breaks, control characters. Inner quotes and backslashes alone need nothing, but within a
  // quoted value backslashes are doubled. The literal is split after \x9F because the hex escape
  // would otherwise take in the following e.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"C:\\Program Files\\tool.exe /p \"x\"", "C:\\Program Files\\tool.exe /p \"x\""},
      {"", ""},
      {" leading", "\" leading\""},
      {"trailing\t", "\"trailing\\t\""},
      {"\"quoted\"", "\"\\\"quoted\\\"\""},
      {"two\nlines \\ x", "\"two\\nlines \\\\ x\""},
      {"bell\x07", "\"bell\\x07\""},
      {"Stra\xC3\x9F" "e = <&>", "Stra\xC3\x9F" "e = <&>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeIniValue(c.value), c.written) << c.value;
    EXPECT_EQ(DecodeIniValue(EncodeIniValue(c.value)), c.value) << c.value;
  }
  // Quotes that are not our writing (a value migrated from Windows) stay.
  EXPECT_EQ(DecodeIniValue("\"C:\\x y\\a.exe\""), "\"C:\\x y\\a.exe\"");
  // Unquoted text is trimmed on reading, which is why the encoder has to quote outer blanks.
  EXPECT_EQ(DecodeIniValue("  spaced  "), "spaced");
}

class IniStore : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_ = MakeRuntime(home_);
    UseJobFiles(*rt_);
  }
  std::string GlobalFile() const { return StoreFile(*rt_, StoreId::Global); }

  TempFolder home_;
  std::unique_ptr<Runtime> rt_;
};

TEST_F(IniStore, ReadsWindowsFilesAndKeyNamesInAnyCase) {
  // The same key under [Other] must not win, while [tform1] and smtphost_text match in spite of
  // their case. Bytes DF and 80 are Windows-1252 and arrive as UTF-8, a sharp s and the euro sign.
  // LF and CRLF line ends are mixed.
  WriteFile(GlobalFile(),
            "; written on Windows\n[Other]\nSMTPHost_Text=not ours\n[tform1]\nsmtphost_text = Stra\xDF" "e \x80\n"
            "UseSMTPMail_Checked=False\r\nLogLevel_Value=4\n");
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::SMTPHost_Text), "Stra\xC3\x9F" "e \xE2\x82\xAC");
  EXPECT_FALSE(rt_->settings.checked(S::UseSMTPMail_Checked));
  EXPECT_EQ(rt_->settings.value(S::LogLevel_Value), 4);
  // Keys the file lacks keep their defaults.
  EXPECT_EQ(rt_->settings.value(S::SMTPPort_Value), 25);
  EXPECT_EQ(rt_->settings.text(S::SepChar_Text), "~");
}

TEST_F(IniStore, DamagedFileLoadsWhatItCanAndWarns) {
  const char garbage[] = "\x01\x02garbage\0\xff\n";
  // garbage holds a zero byte, so it is added with its length; sizeof minus one drops just the
  // terminator. Its final newline puts UseSMTPMail_Checked on a line of its own.
  WriteFile(GlobalFile(), "[TForm1]\nSMTPHost_Text=mail\n" + std::string(garbage, sizeof garbage - 1) +
                              "UseSMTPMail_Checked=perhaps\nSMTPPort_Value=twenty\nCommandGreen_Value=12.6\n"
                              "AdministratorEmail_Text=admin@example.com\n");
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::SMTPHost_Text), "mail");
  EXPECT_EQ(rt_->settings.text(S::AdministratorEmail_Text), "admin@example.com");
  EXPECT_TRUE(rt_->settings.checked(S::UseSMTPMail_Checked));  // default kept
  EXPECT_EQ(rt_->settings.value(S::SMTPPort_Value), 25);
  EXPECT_EQ(rt_->settings.value(S::CommandGreen_Value), 13);  // spin values are rounded
  EXPECT_EQ(LogCount(*rt_, "Warning: settings file " + GlobalFile()), 2);  // status and detail line
  const std::string log = ReadFile(rt_->folders.DataRoot + "zorvlog/log.txt");
  EXPECT_NE(log.find("UseSMTPMail.Checked not read"), std::string::npos) << log;
  EXPECT_NE(log.find("1 unreadable line"), std::string::npos) << log;
}

TEST_F(IniStore, SavingKeepsWhatOthersWroteInTheFile) {
  // Other sections stand on both sides of the store's own, and one key in it is unknown, so the
  // save has to merge into the file instead of replacing its content.
  WriteFile(GlobalFile(), "[Viewer]\nPosition=10\n\n[TForm1]\nSMTPHost_Text=old\nUnknownKey_Text=kept\n\n[Tail]\nx=1\n");
  rt_->settings.set(S::SMTPHost_Text, "new");
  SaveGlobalSettings(*rt_);
  const std::string text = ReadFile(GlobalFile());
  EXPECT_NE(text.find("[Viewer]\r\nPosition=10\r\n"), std::string::npos);
  EXPECT_NE(text.find("SMTPHost_Text=new\r\n"), std::string::npos);
  EXPECT_EQ(text.find("SMTPHost_Text=old"), std::string::npos);
  EXPECT_NE(text.find("UnknownKey_Text=kept\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n\r\n[Tail]\r\nx=1\r\n"), std::string::npos);
  // Keys new to the file must land inside [TForm1], before the next section. A missing key would
  // give npos and fail the comparison too.
  EXPECT_LT(text.find("SMTPPort_Value=25"), text.find("[Tail]"));
}

TEST_F(IniStore, PasswordsAreStoredScrambled) {
  const std::string password = "Geheim'\"42";
  rt_->settings.set(S::RunAsUserPassword_Text, password);
  rt_->settings.set(S::SMTPPassword_Text, "smtp-secret");
  SaveGlobalSettings(*rt_);
  const std::string text = ReadFile(GlobalFile());
  EXPECT_EQ(text.find("Geheim"), std::string::npos);
  EXPECT_EQ(text.find("smtp-secret"), std::string::npos);
  // The prefix tells the reader that the rest has to be unscrambled; text without it is taken as
  // it stands.
  EXPECT_NE(text.find("RunAsUserPassword_Text=scrambled:" + ScrambleText(password)), std::string::npos);

  auto reader = MakeRuntime(home_);
  ReadGlobalSettings(*reader, reader->job);
  EXPECT_EQ(reader->settings.text(S::RunAsUserPassword_Text), password);
  EXPECT_EQ(reader->settings.text(S::SMTPPassword_Text), "smtp-secret");
}

TEST_F(IniStore, OlderClearPasswordsStillRead) {
  WriteFile(GlobalFile(), "[TForm1]\nRunAsUserPassword_Text=1234\nSMTPPassword_Text=scrambled:XYZ\n");
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::RunAsUserPassword_Text), "1234");
  EXPECT_EQ(rt_->settings.text(S::SMTPPassword_Text), "");  // damaged: not read
}

TEST_F(IniStore, RestoresNeverMarkTheSettingsDirty) {
  WriteFile(GlobalFile(), "[TForm1]\nSMTPHost_Text=mail\n");
  int restored = 0;
  rt_->settings.onChange([&](std::string_view, SettingOrigin origin) { restored += origin == SettingOrigin::Restore; });
  ReadGlobalSettings(*rt_, rt_->job);
  // Without at least one restore notice, the check on dirty would pass even if nothing had been
  // read.
  EXPECT_GT(restored, 0);
  EXPECT_FALSE(rt_->settings.dirty());
}

// Several stores share one file, and a job reads it more than once: every
// read takes the file as it is then, also a rewrite of the same length and
// time stamp, and reports its damaged lines each time.
TEST_F(IniStore, EveryReadTakesTheFileAsItIsNow) {
  const std::string file = GlobalFile();
  const auto write = [&](const std::string& host) {
    WriteFile(file, "[TForm1]\nSMTPHost_Text=" + host + "\nForm_Items=01. Invoices\nno value here\n");
    // Pinning the time stamp makes the aaaa and bbbb files alike in size and time, so a cache
    // keyed on those two would return the old host.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type{});
  };
  const auto read = [&](const std::string& host) {
    SCOPED_TRACE(host);
    auto rt = MakeRuntime(home_);
    UseJobFiles(*rt);
    // Earlier reads have left warnings in the same log, so this read's share is counted as a
    // difference.
    const int warnedBefore = LogCount(*rt, "Warning: settings file " + file);
    ReadGlobalSettings(*rt, rt->job);
    ReadFormNames(*rt, rt->job);
    EXPECT_EQ(rt->settings.text(S::SMTPHost_Text), host);
    EXPECT_EQ(rt->settings.lines(S::Form_Items), std::vector<std::string>{"01. Invoices"});
    EXPECT_EQ(LogCount(*rt, "Warning: settings file " + file) - warnedBefore, 4);  // two stores, two lines each
  };
  write("aaaa");
  read("aaaa");
  read("aaaa");
  write("bbbb");
  read("bbbb");
  write("aaaa");
  read("aaaa");
}

}  // namespace
}  // namespace zorv::test
