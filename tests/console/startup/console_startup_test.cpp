/*
 * Checks what a console does as it starts: it takes the lock file busy.txt, puts the language tabs
 * in order and compares the current user with the run-as user. The fixture's console holds the
 * lock while its tests run, so a second session on the same folder must be turned away.
 */
#include <filesystem>

#include "common/process/system_info.h"
#include "console/startup/console_startup.h"
#include "console_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

TEST_F(ConsoleTest, HoldsBusyTxtNamingItsUserAndComputer) {
  EXPECT_EQ(ReadFile(home("zorvtemp/busy.txt")), ConsoleLockText(CurrentUserName(), ComputerName()));
  EXPECT_EQ(ConsoleLockText("ann", "pc1"), "\"ann\" on computer \"pc1\".");
  EXPECT_EQ(session().view.Page, PageHome);
  EXPECT_TRUE(session().view.FixedSize);
  EXPECT_TRUE(prompter().asked.empty());
}

TEST_F(ConsoleTest, SecondConsoleIsToldWhoHasItAndTouchesNothing) {
  const auto before = fs::last_write_time(home("zorvtemp/busy.txt"));
  const std::string holder = ReadFile(home("zorvtemp/busy.txt"));
  RecordingPrompter prompter;
  RecordingShell shell;
  Process other;
  JobState otherJob;
  // Pointing at the folder of the running console is what makes the two compete for one lock.
  other.folders.ProgramFolder = home_.path() + "/";
  ConsoleSession second(other, otherJob, prompter, shell);
  EXPECT_EQ(TakeConsoleLock(second), ConsoleStart::AlreadyOpen);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].Kind, PromptKind::Info);
  EXPECT_EQ(prompter.asked[0].Text, "The Scrivane ZORV management console, is already opened\r\nby user " + holder +
                                        "\r\n\r\nPlease close the other instance first before opening this one!");
  EXPECT_EQ(ReadFile(home("zorvtemp/busy.txt")), holder);
  // Text and time are both compared, since writing the same text again would change only the time.
  EXPECT_EQ(fs::last_write_time(home("zorvtemp/busy.txt")), before);
}

TEST(ConsoleLock, BusyTxtLeftByAConsoleThatDiedDoesNotStopTheNext) {
  TempFolder home;
  // The file alone does not count as a lock. The old text is replaced as a whole, with no tail
  // left.
  WriteFile(home.file("zorvtemp/busy.txt"), "\"gone\" on computer \"old\". and more");
  ConsoleUnderTest console(home.path());
  EXPECT_EQ(console.start, ConsoleStart::Running);
  EXPECT_EQ(ReadFile(home.file("zorvtemp/busy.txt")), ConsoleLockText(CurrentUserName(), ComputerName()));
  EXPECT_TRUE(console.prompter.asked.empty());
}

TEST(ConsoleLanguageTabs, DefaultLanguageComesFirstOtherwiseDesignedOrder) {
  const struct {
    const char* language;
    std::vector<std::string> head;
  } cases[] = {{"EN", {"EN", "FR", "DE", "ES"}}, {"DE", {"DE", "EN", "FR", "ES"}}, {"IL", {"IL", "EN", "FR"}},
               {"XX", {"EN", "FR", "DE"}}};
  for (const auto& c : cases) {
    // A known language moves to the front and the others keep their order; "XX" changes nothing.
    const auto codes = LanguageTabCodes(c.language);
    ASSERT_EQ(codes.size(), 21u) << c.language;
    EXPECT_EQ(std::vector<std::string>(codes.begin(), codes.begin() + static_cast<long>(c.head.size())), c.head)
        << c.language;
  }
}

TEST(ConsoleRunAs, WarnsWhenTheRunAsUserIsAnotherAccount) {
  TempFolder home;
  // The name must differ from the account running the test.
  WriteFile(home.file("zorvdata/scrivanezorv.ini"), "[TForm1]\nRunAsUserUserName_Text=somebodyelse\n");
  ConsoleUnderTest console(home.path());
  ASSERT_EQ(console.start, ConsoleStart::Running);
  ASSERT_EQ(console.prompter.asked.size(), 1u);
  EXPECT_EQ(console.prompter.asked[0].Kind, PromptKind::Warning);
  // rfind with position 0 checks only how the text begins.
  EXPECT_EQ(console.prompter.asked[0].Text.rfind("Current user (" + CurrentUserName() +
                                                     ") does not match user\r\nin Global setup (somebodyelse)\r\n",
                                                 0),
            0u);
}

}  // namespace
}  // namespace zorv::test
