/*
 * Checks the small functions behind the form pages, from picking the variable on a clicked help
 * line to checking a business number. Functions that only turn input into a result run over tables
 * of cases in a plain TEST. Those that work on settings or the session use ConsoleTest: the test
 * changes a setting or calls the page's function, then reads the same session view or settings
 * back. The voice test also starts a helper program and learns what it was asked to speak from the
 * files that program writes.
 */
#include "console/forms/form_page_edits.h"
#include "console/forms/form_variables_help.h"
#include "console/help_links.h"
#include "console_fixture.h"
#include "platform/tts/text_to_speech.h"

#include <filesystem>
#include <thread>

namespace zorv::test {
namespace {

TEST(FormVariablesHelp, AClickOnAVariableLineCopiesItsVariable) {
  // The last two lines probe the percent signs: "%a b%" shows that a name may hold a blank, and
  // "50% off" has a single sign, which names nothing.
  const std::string text = "Form specific variables :\r\n\r\n%formnumber% = current form number\r\n%a b% = x\r\n50% off";
  const struct {
    std::string at;  // the caret is put behind this text's first occurrence
    std::size_t extra;
    std::optional<std::string> copied;
  } cases[] = {
      {"%formnumber% = cur", 0, "%formnumber%"},
      {"\r\n\r\n", 0, "%formnumber%"},  // the line's very start
      {"current form number", 0, "%formnumber%"},
      {"Form spec", 0, std::nullopt},   // a heading
      {"%a b", 0, "%a b%"},
      {"50", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    // The caret is an offset between characters. For "\r\n\r\n" the match starts at 25 and is 4
    // long, so the caret is 29, right before the % of %formnumber%.
    const std::size_t caret = text.find(c.at) + c.at.size() + c.extra;
    EXPECT_EQ(VariableAtCaret(text, caret), c.copied) << c.at;
  }
  // Offset 0 gives nothing although this line names %x%, unlike the start of the later line tested
  // above.
  EXPECT_EQ(VariableAtCaret("%x% = y", 0), std::nullopt);  // the very start of the list
}

TEST_F(ConsoleTest, TheHelpWindowShowsTheThreeLists) {
  ShowFormVariables(session());
  const FormVariablesView& help = session().view.Forms.Help;
  EXPECT_TRUE(help.Visible);
  EXPECT_NE(help.System.find("%formnumber%"), std::string::npos);
  // Searching backwards from position 0 can only match at the front, so this checks how the list
  // begins.
  EXPECT_EQ(help.User.rfind("User specific variables :\r\n\r\n%username% = user name (windows login name)\r\n", 0), 0u);
  EXPECT_NE(help.User.find("%address% = user full addr"), std::string::npos);
  EXPECT_NE(help.Form.find("%Variable 001%"), std::string::npos);
  CloseFormVariables(session());
  // The reference points into the session's view, so it shows the closed state without being
  // fetched again.
  EXPECT_FALSE(help.Visible);
}

TEST(ContactPage, ParametersInTheirOrderPercentEncoded) {
  ContactDetails d{"Smith & Sons", "Jan de Vries", "jan@example.com", "nl", "nl", -60};
  // The base address ends in a slash here and has none in the second call, yet both give one slash
  // before "contact". Blanks become +, other marks a percent code with lower-case hex digits (& is
  // %26, the dot of the mail address %2e), and country and language are put in capitals.
  EXPECT_EQ(ContactPageAddress("https://www.scrivane.example/", ContactOffice::Europe, d),
            "https://www.scrivane.example/contact?office=eu&comp=Smith+%26+Sons&cont=Jan+de+Vries&"
            "email=jan%40example%2ecom&country=NL&lang=NL&time=-60");
  d = {"A=B?", "", "", "AU", "EN", 600};
  // Empty fields keep their parameter with nothing behind the equals sign, so the address has the
  // same seven parameters in both cases.
  EXPECT_EQ(ContactPageAddress("https://x.example", ContactOffice::AsiaPacific, d),
            "https://x.example/contact?office=ap&comp=A%3dB%3f&cont=&email=&country=AU&lang=EN&time=600");
}

TEST(PrinterStartSequence, EscapeGoesInAtTheCaret) {
  const struct {
    std::string text;
    std::size_t caret;
    std::string result;
    std::size_t after;
  } cases[] = {{"<esc>E", 6, "<esc>E<esc>", 11}, {"", 0, "<esc>", 5}, {"AB", 1, "A<esc>B", 6}, {"AB", 9, "AB<esc>", 7}};
  // The caret ends behind the five inserted characters, so 1 in "AB" becomes 6. A caret past the
  // end counts as the end: 9 in a text of 2 gives 2 + 5 = 7.
  for (const auto& c : cases) EXPECT_EQ(InsertEscapeMark(c.text, c.caret), std::make_pair(c.result, c.after));
}

TEST_F(ConsoleTest, AttachmentBoxesFollowTheirCopysExtraFiles) {
  settings().setChecked(S::PrintAttachmentsMD2_Checked, true, SettingOrigin::User);
  settings().setChecked(S::PrintAttachmentsMD21_Checked, true, SettingOrigin::User);
  auto disabled = DisabledAttachmentBoxes(settings());
  EXPECT_EQ(std::count(disabled.begin(), disabled.end(), "PrintAttachmentsMD21"), 0);
  EXPECT_EQ(std::count(disabled.begin(), disabled.end(), "PrintAttachmentsRPO41"), 1);
  // Unticking the copy does more than disable the box of its extra file: it unticks that box too,
  // so no tick stays behind in a disabled box.
  settings().setChecked(S::PrintAttachmentsMD2_Checked, false, SettingOrigin::User);
  EXPECT_FALSE(settings().checked(S::PrintAttachmentsMD21_Checked));
  disabled = DisabledAttachmentBoxes(settings());
  EXPECT_EQ(std::count(disabled.begin(), disabled.end(), "PrintAttachmentsMD21"), 1);
}

// A speaking helper that notes each run's arguments and speaks its first
// run until it is stopped.
TEST_F(ConsoleTest, AMovedTrackBarRetunesTheVoiceTestFromItsCurrentWord) {
  const std::string helper = home("speaker");
  // Each run counts itself in "count" and writes its arguments, one a line, to args1, args2 and so
  // on. "W 7 5" marks the five letters of "world", counted from 1 in "Hello world again". The exec
  // puts sleep in the shell's place, so stopping the helper's process stops the sleep as well.
  WriteFile(helper, "#!/bin/sh\nd='" + home("") + "'\nn=$(cat \"$d/count\" 2>/dev/null || echo 0); n=$((n+1))\n"
                    "echo $n > \"$d/count\"\nprintf '%s\\n' \"$@\" > \"$d/args$n\"\n"
                    "echo 'W 1 5'; echo 'W 7 5'; [ $n = 1 ] && exec sleep 30; echo E\n");
  std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
  tts::TextToSpeech speech;
  speech.SetAloudProgram(helper);
  int words = 0;
  speech.OnEvent([&](const tts::SpeechEvent& e) { words += e.What == tts::SpeechEvent::Kind::Word; });
  speech.Speak("Hello world again");
  // Up to 300 rounds of 10 ms, about three seconds, since the words come from another process at
  // its own pace.
  for (int i = 0; i < 300 && words < 2; ++i) {
    speech.DeliverEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(words, 2);
  settings().setValue(S::MP3Volume_Position, 30, SettingOrigin::User);
  settings().setValue(S::MP3Rate_Position, -10, SettingOrigin::User);
  settings().setValue(S::MP3Pitch_Position, 10, SettingOrigin::User);
  const auto before = std::chrono::steady_clock::now();
  RetuneVoiceTest(session(), speech);
  // The first run sleeps for 30 seconds, so a call that waited for its end would break the limit
  // of 5.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));  // never waits for the speech
  speech.WaitUntilDone();
  // Volume 100 - 30, rate +10 (450 words a minute), pitch -10 (0), from "world".
  EXPECT_EQ(ReadFile(home("args2")).substr(ReadFile(home("args2")).find("--rate")),
            "--rate\n450\n--volume\n70\n--pitch\n0\n--\nworld again\n");
  // Once the speech has ended it is let go and nothing starts again.
  EXPECT_FALSE(RetuneVoiceTest(session(), speech));
  // A third run would have written args3, so its absence shows that no helper was started.
  EXPECT_FALSE(std::filesystem::exists(home("args3")));
}

TEST_F(ConsoleTest, LogoHotSpotsSwitchTheHomeButtons) {
  const struct {
    BrandLogo logo;
    int x, y;
    bool ctrlAlt, right, switches;
  } cases[] = {{BrandLogo::Invoice, 485, 90, true, true, true},  {BrandLogo::Invoice, 490, 85, true, true, false},
               {BrandLogo::Invoice, 485, 85, false, true, false}, {BrandLogo::Maker, 313, 324, true, true, true},
               {BrandLogo::Maker, 258, 300, true, true, false},   {BrandLogo::Maker, 300, 300, true, false, false}};
  for (const auto& c : cases) {
    // The layout keeps what the case before left, so each case compares with its own state before
    // the click and not with a fixed value.
    const bool before = session().view.Forms.InvoiceHomeLayout;
    LogoPressed(session(), c.logo, c.x, c.y, c.ctrlAlt, c.right);
    EXPECT_EQ(session().view.Forms.InvoiceHomeLayout != before, c.switches) << c.x << "," << c.y;
  }
}

TEST_F(ConsoleTest, TheBusinessNumberIsCheckedWithoutItsGroupBlanks) {
  const struct {
    std::string number;
    bool accepted;
  } cases[] = {{"51 824 753 556", true}, {"51824753556", true}, {"51 824 753 557", false}, {"", true}};
  for (const auto& c : cases) {
    settings().set(S::BilvaneVendorABN_Text, c.number);
    // The third number differs from the first in its last digit alone, so length and form cannot
    // be what refuses it. An empty field is accepted: the number is optional.
    EXPECT_EQ(BusinessNumberAccepted(settings()), c.accepted) << c.number;
  }
}

}  // namespace
}  // namespace zorv::test
