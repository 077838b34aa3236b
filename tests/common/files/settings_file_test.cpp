// A settings file kept as a table of keys: what is written reads back as it
// was, and hand-edited values read as the kinds they are.
#include "common/files/settings_file.h"

#include <gtest/gtest.h>

#include "common/text/text_scrambler.h"

namespace zorv {
namespace {

struct Sample {
  std::string Name = "default";
  std::string Body;
  std::string Password;
  bool Enabled = true;
  int Port = 25;
};

const SettingsFileKey<Sample> kSampleKeys[] = {
    {"NameEdit_Text", SettingKind::Text, &Sample::Name},
    {"Body_Lines", SettingKind::Lines, &Sample::Body},
    {"PasswordEdit_Text", SettingKind::Secret, &Sample::Password},
    {"Enabled_Checked", SettingKind::Flag, &Sample::Enabled},
    {"Port_Value", SettingKind::Number, &Sample::Port},
};

Sample ReadSample(const std::string& text) {
  Sample s;
  ApplySettingsKeys<Sample>(ReadSettingsSection(text, "TForm1"), kSampleKeys, s);
  return s;
}

TEST(SettingsFile, WhatIsWrittenReadsBackUnchanged) {
  const Sample cases[] = {
      {"", "", "", false, 0},
      {"  blanks at both ends  ", "first\r\nsecond\r\n", "p=w;\"x\"", true, -7},
      {"\"quoted\" and \\back\\", "tab\there", "ünïcode päss", false, 65535},
      {"semi;colon=equals", "\r\n", "#not a comment", true, 1},
  };
  for (const Sample& original : cases) {
    const std::string text = SettingsSectionHeader("TForm1") + SettingsKeysText<Sample>(kSampleKeys, original);
    const Sample read = ReadSample(text);
    EXPECT_EQ(read.Name, original.Name) << text;
    EXPECT_EQ(read.Body, original.Body) << text;
    EXPECT_EQ(read.Password, original.Password) << text;
    EXPECT_EQ(read.Enabled, original.Enabled) << text;
    EXPECT_EQ(read.Port, original.Port) << text;
    // The secret never stands in the clear.
    if (!original.Password.empty()) {
      EXPECT_EQ(text.find(original.Password), std::string::npos) << text;
    }
  }
}

TEST(SettingsFile, TheFileKeepsItsLayout) {
  const Sample s{"Server", "a\r\nb", "", false, 5075};
  EXPECT_EQ(SettingsSectionHeader("TForm1") + SettingsKeysText<Sample>(kSampleKeys, s),
            "[TForm1]\r\nNameEdit_Text=Server\r\nBody_Lines=\"a\\nb\"\r\nPasswordEdit_Text=\r\n"
            "Enabled_Checked=False\r\nPort_Value=5075\r\n");
}

TEST(SettingsFile, HandEditedValuesReadAsTheirKinds) {
  struct Case {
    std::string Lines;
    Sample Expected;
  };
  const std::string scrambled = std::string(kScrambledMarker) + ScrambleText("secret");
  const Case cases[] = {
      // Missing keys, or keys of another section, keep the defaults.
      {"[Other]\nNameEdit_Text=x\n", {}},
      // Keys in any case; a flag in any of its spellings; a decimal rounded.
      {"[tform1]\nnameedit_text=n\nENABLED_CHECKED=no\nPort_Value= 12.6 \n", {"n", "", "", false, 13}},
      {"[TForm1]\nEnabled_Checked=y\nPort_Value=1e3\n", {"default", "", "", true, 1000}},
      // What does not parse keeps the default.
      {"[TForm1]\nEnabled_Checked=maybe\nPort_Value=25x\n", {}},
      {"[TForm1]\nEnabled_Checked=0\nPort_Value=99999999999\n", {"default", "", "", false, 25}},
      // A clear secret (written by hand) is read; a scrambled one unscrambled;
      // a damaged one reads as nothing.
      {"[TForm1]\nPasswordEdit_Text=by hand\n", {"default", "", "by hand", true, 25}},
      {"[TForm1]\nPasswordEdit_Text=" + scrambled + "\n", {"default", "", "secret", true, 25}},
      {"[TForm1]\nPasswordEdit_Text=" + std::string(kScrambledMarker) + "abc\n", {"default", "", "", true, 25}},
      // Lines stored with LF read with CR LF; the first of a doubled key wins.
      {"[TForm1]\nBody_Lines=\"x\\ny\"\nNameEdit_Text=one\nNameEdit_Text=two\n", {"one", "x\r\ny", "", true, 25}},
  };
  for (const Case& c : cases) {
    const Sample read = ReadSample(c.Lines);
    EXPECT_EQ(read.Name, c.Expected.Name) << c.Lines;
    EXPECT_EQ(read.Body, c.Expected.Body) << c.Lines;
    EXPECT_EQ(read.Password, c.Expected.Password) << c.Lines;
    EXPECT_EQ(read.Enabled, c.Expected.Enabled) << c.Lines;
    EXPECT_EQ(read.Port, c.Expected.Port) << c.Lines;
  }
}

TEST(SettingsFile, ASecretInTheClearIsFound) {
  EXPECT_TRUE(HoldsClearSecret(ReadSettingsSection("[S]\nPw=clear\n", "S"), "Pw"));
  EXPECT_FALSE(HoldsClearSecret(ReadSettingsSection("[S]\nPw=" + std::string(kScrambledMarker) + "00\n", "S"), "Pw"));
  EXPECT_FALSE(HoldsClearSecret(ReadSettingsSection("[S]\nPw=\n", "S"), "Pw"));
  EXPECT_FALSE(HoldsClearSecret(ReadSettingsSection("[S]\nOther=x\n", "S"), "Pw"));
}

}  // namespace
}  // namespace zorv
