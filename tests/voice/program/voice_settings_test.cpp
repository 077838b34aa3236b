// The voice program's settings file and its number conversions.
#include "voice/program/voice_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"
#include "voice/program/voice_numbers.h"

namespace zorv::voice {
namespace {

int ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST(VoiceSettings, AMissingFileOrKeyKeepsTheDefaults) {
  test::TempFolder folder;
  const VoiceSettings none = ReadVoiceSettings(folder.file("missing.ini"));
  EXPECT_EQ(none.LocalPort, 5075);
  EXPECT_EQ(none.MaxNoOfLines, "3");
  EXPECT_EQ(none.VoiceCountryCodePrefix, "+");
  EXPECT_EQ(none.SmsCountryCodePrefix, "00");
  EXPECT_EQ(none.SilenceThreshold, 1800);
  EXPECT_EQ(none.SilenceTimeout, 3000);
  EXPECT_TRUE(none.MuteIn && none.MuteOut && none.ConvertPlusVoice && none.ConvertPlusSms);
  EXPECT_EQ(none.WaveOutDevice, "Default");

  test::WriteFile(folder.file("some.ini"),
                  "[TForm1]\r\nlocalport_value=5080.4\r\nMaxNoOfLines_Text=5\r\nMuteIn_Checked=False\r\n"
                  "SilenceTimeout_Position=not a number\r\n[Other]\r\nServerEdit_Text=elsewhere\r\n");
  const VoiceSettings some = ReadVoiceSettings(folder.file("some.ini"));
  EXPECT_EQ(some.LocalPort, 5080);
  EXPECT_EQ(some.MaxNoOfLines, "5");
  EXPECT_FALSE(some.MuteIn);
  EXPECT_EQ(some.SilenceTimeout, 3000);
  EXPECT_EQ(some.Server, "");
}

TEST(VoiceSettings, WrittenOwnerOnlyWithThePasswordScrambledAndReadBackWhole) {
  test::TempFolder folder;
  const std::string path = folder.file("zorvdata/ZORVVoice.ini");
  VoiceSettings s;
  s.Server = "sip.example";
  s.User = "zorv";
  s.Password = "pa ss=word;\"x";
  s.LocalPort = 5099;
  s.MaxNoOfLines = "8";
  s.ConvertPlusVoice = false;
  s.MuteOut = false;
  s.Rate = -4;
  s.MessageText = "first line\r\n  second line ";
  s.SmsHttp = "http://gw/send?to=%smsnumber%&text=%smstext%&pw=x";
  ASSERT_TRUE(WriteVoiceSettings(path, s));
  EXPECT_EQ(ModeOf(path), 0600);
  const std::string text = test::ReadFile(path);
  EXPECT_EQ(text.find("pa ss"), std::string::npos) << text;
  EXPECT_NE(text.find("PasswordEdit_Text=scrambled:"), std::string::npos) << text;
  EXPECT_NE(text.find("ConvertPlusVoice_Checked=False\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LocalPort_Value=5099\r\n"), std::string::npos) << text;
  EXPECT_FALSE(VoiceSettingsNeedProtection(path));

  const VoiceSettings back = ReadVoiceSettings(path);
  EXPECT_EQ(VoiceSettingsText(back), VoiceSettingsText(s));
  EXPECT_EQ(back.Password, s.Password);
  EXPECT_EQ(back.MessageText, s.MessageText);
  EXPECT_EQ(back.Rate, -4);

  // A file others could read, or a password written in the clear by hand,
  // needs protecting; rewriting it mends both.
  ::chmod(path.c_str(), 0644);
  EXPECT_TRUE(VoiceSettingsNeedProtection(path));
  test::WriteFile(folder.file("clear.ini"), "[TForm1]\nPasswordEdit_Text=hunter2\n");
  ::chmod(folder.file("clear.ini").c_str(), 0600);
  EXPECT_TRUE(VoiceSettingsNeedProtection(folder.file("clear.ini")));
  const VoiceSettings clear = ReadVoiceSettings(folder.file("clear.ini"));
  EXPECT_EQ(clear.Password, "hunter2");
  ASSERT_TRUE(WriteVoiceSettings(folder.file("clear.ini"), clear));
  EXPECT_EQ(test::ReadFile(folder.file("clear.ini")).find("hunter2"), std::string::npos);
  EXPECT_EQ(ReadVoiceSettings(folder.file("clear.ini")).Password, "hunter2");
  EXPECT_FALSE(VoiceSettingsNeedProtection(folder.file("clear.ini")));
  EXPECT_FALSE(VoiceSettingsNeedProtection(folder.file("missing.ini")));
}

TEST(VoiceNumbers, NumbersTakeTheInternationalFormOfTheirRules) {
  const NumberRules voice{true, "00", "0", "31", "+"};
  const NumberRules sms{true, "00", "0", "31", "00"};
  const NumberRules off{false, "00", "0", "31", "+"};
  const NumberRules noAccess{true, "", "0", "31", "+"};
  const NumberRules padded{true, " 00 ", " 0 ", " 31 ", " + "};
  struct Case {
    const char* in;
    const NumberRules* rules;
    const char* out;
  } cases[] = {
      {"06 1234-5678", &voice, "+31612345678"},
      {"0031612345678", &voice, "+31612345678"},
      {"612345678", &voice, "+31612345678"},
      {"+49 (30) 1234", &voice, "+49301234"},
      {"06 1234-5678", &off, "0612345678"},
      {"+31 6 1234 5678", &off, "+31612345678"},
      {"+31612345678", &sms, "0031612345678"},
      {"06-12345678", &sms, "0031612345678"},
      // A blank access number is a prefix of every number.
      {"0612345678", &noAccess, "+0612345678"},
      {"06 1234-5678", &padded, "+31612345678"},
      {"", &voice, "+31"},
      {"tel: abc", &off, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInternationalNumber(c.in, *c.rules), c.out) << c.in;
  // The remainder behind a replaced prefix is at most 255 characters.
  EXPECT_EQ(ToInternationalNumber("0" + std::string(300, '1'), voice), "+31" + std::string(255, '1'));
}

TEST(VoiceNumbers, VoiceAndSmsUseTheirOwnSettings) {
  VoiceSettings s;
  s.VoiceCountryCode = "31";
  s.SmsCountryCode = "32";
  EXPECT_EQ(ToInternationalNumber("0612", VoiceNumberRules(s)), "+31612");
  EXPECT_EQ(ToInternationalNumber("0612", SmsNumberRules(s)), "0032612");
  s.ConvertPlusSms = false;
  EXPECT_EQ(ToInternationalNumber("06 12", SmsNumberRules(s)), "0612");
}

}  // namespace
}  // namespace zorv::voice
