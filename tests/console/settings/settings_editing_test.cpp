/*
 * Checks what happens to a setting between typing it and storing it. A change carries its origin,
 * and only one by the user makes the settings dirty and enables Apply and Cancel in the view.
 * ApplyConsoleSettings then writes the stores and the files beside them, and DiscardSettingEdits
 * reads the stored values back. Other tests cover the rules for single fields, the order of the
 * language tabs, and the owner and mode of the files written. Most use the console of the fixture;
 * those that need a prepared folder start their own.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/text/text_scrambler.h"
#include "console/settings/settings_editing.h"
#include "console_fixture.h"
#include "core/settings/settings_store_files.h"
#include "core/tables/users_table.h"
#include "delivery/signing/signing_settings.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Reads the global store from disk, so a value still only in memory is not found.
std::string GlobalIni(const std::string& home) { return ReadFile(home + "/zorvdata/scrivanezorv.ini"); }

TEST_F(ConsoleTest, AUserEditEnablesApplyAndCancelAProgramChangeDoesNot) {
  // Without an origin the change counts as the program's, just like one marked Restore.
  settings().set(S::SMTPHost_Text, "from.program");
  settings().setValue(S::PrintCopies1_Value, 3, SettingOrigin::Restore);
  EXPECT_FALSE(session().view.ApplyEnabled);
  EXPECT_FALSE(settings().dirty());
  // A spin arrow counts like typing: no focus is asked for.
  settings().setValue(S::PrintCopies1_Value, 4, SettingOrigin::User);
  EXPECT_TRUE(session().view.ApplyEnabled);
  EXPECT_TRUE(session().view.CancelEnabled);
  EXPECT_TRUE(settings().dirty());
}

TEST_F(ConsoleTest, EditsWhileAFormLoadsCountForNothing) {
  // While this flag is set even a change marked User is passed over, and clearing it does not
  // bring the edit back: Apply stays off.
  rt().SwitchInProgress = true;
  settings().set(S::EmailSubject_Text, "loading", SettingOrigin::User);
  rt().SwitchInProgress = false;
  EXPECT_FALSE(session().view.ApplyEnabled);
}

TEST_F(ConsoleTest, RequiredFieldsShowWhileBlank) {
  // The first view has to be asked for; after that each set() brings the list up to date by
  // itself. A value of blanks counts as missing, so "  " puts SMTPHost back on the list.
  RefreshEditingView(session());
  EXPECT_EQ(session().view.RequiredBlank,
            (std::set<std::string>{"AdministratorEmail", "RunAsUserPassword", "RunAsUserUserName", "SMTPHost"}));
  settings().set(S::SMTPHost_Text, "mail.example.org", SettingOrigin::User);
  EXPECT_EQ(session().view.RequiredBlank.count("SMTPHost"), 0u);
  settings().set(S::SMTPHost_Text, "  ", SettingOrigin::User);
  EXPECT_EQ(session().view.RequiredBlank.count("SMTPHost"), 1u);
}

TEST_F(ConsoleTest, ApplySavesEveryStoreAndDisablesTheButtons) {
  // The two settings belong to different stores, the global one and that of form 01 in English, so
  // one Apply has to write both.
  settings().set(S::SMTPHost_Text, "mail.example.org", SettingOrigin::User);
  settings().set(S::EmailSubject_Text, "Invoice %jobname%", SettingOrigin::User);
  ApplyConsoleSettings(session());
  EXPECT_FALSE(settings().dirty());
  EXPECT_FALSE(session().view.ApplyEnabled);
  EXPECT_FALSE(session().view.CancelEnabled);
  EXPECT_NE(GlobalIni(home_.path()).find("SMTPHost_Text=mail.example.org"), std::string::npos);
  EXPECT_NE(ReadFile(home("zorvdata/scrivanezorvform01EN.ini")).find("Invoice %jobname%"), std::string::npos);
  EXPECT_TRUE(fs::exists(home("userpath.txt")));
  EXPECT_TRUE(fs::exists(home("userdata/Common/login.txt")));
  // The recipient fields got their keywords.
  EXPECT_EQ(settings().text(S::EmailCC_Text), "NO CC");
}

TEST_F(ConsoleTest, ApplyRewritesTheRunAsLinesOfVddIni) {
  // The file has four lines: program folder, user, scrambled password and domain. The first is
  // kept and the three "old" ones are replaced, with CR LF between the lines and none after the
  // last.
  WriteFile(home("vdd/vdd.ini"), home_.path() + "/\r\nold\r\nold\r\nold");
  settings().set(S::RunAsUserUserName_Text, "zorvjobs", SettingOrigin::User);
  settings().set(S::RunAsUserPassword_Text, "s3cret", SettingOrigin::User);
  settings().set(S::RunAsUserDomain_Text, "OFFICE", SettingOrigin::User);
  ApplyConsoleSettings(session());
  EXPECT_EQ(ReadFile(home("vdd/vdd.ini")), home_.path() + "/\r\nzorvjobs\r\n" + ScrambleText("s3cret") + "\r\nOFFICE");
}

TEST_F(ConsoleTest, CancelReadsTheStoredValuesAgainOnlyAfterYes) {
  settings().set(S::SMTPHost_Text, "stored.example.org", SettingOrigin::User);
  ApplyConsoleSettings(session());
  settings().set(S::SMTPHost_Text, "typed.example.org", SettingOrigin::User);

  // After No the typed value and the buttons stay as they were, and the question has been put
  // exactly once.
  prompter().answers = {PromptReply::No};
  DiscardSettingEdits(session());
  EXPECT_EQ(settings().text(S::SMTPHost_Text), "typed.example.org");
  EXPECT_TRUE(session().view.ApplyEnabled);
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Text, "Cancel all current changes?");

  prompter().answers = {PromptReply::Yes};
  DiscardSettingEdits(session());
  // The typed value is gone and the one from the last Apply is back, read from the stores.
  EXPECT_EQ(settings().text(S::SMTPHost_Text), "stored.example.org");
  EXPECT_FALSE(session().view.ApplyEnabled);
  EXPECT_FALSE(session().view.CancelEnabled);
  // The flag stays: closing still saves.
  EXPECT_TRUE(settings().dirty());
}

TEST(DefaultOverruleFields, EmptyRecipientFieldsGetTheirKeywords) {
  Runtime rt;
  const struct {
    TextSetting setting;
    const char* keyword;
  } cases[] = {{S::EMailOverrule_Text, "NO OVERRULE"}, {S::EMailProgramOverrule_Text, "NO OVERRULE"},
               {S::FaxNumberOverrule_Text, "NO OVERRULE"}, {S::EmailTO_Text, "NO TO"},
               {S::EmailToPrint_Text, "NO TO"},        {S::EmailToPrintAll_Text, "NO TO"},
               {S::FaxNumberTo_Text, "NO TO"},         {S::EmailCC_Text, "NO CC"},
               {S::EmailBCC_Text, "NO BCC"},           {S::SendMailUsing_Text, "CREATOR/OWNER"},
               {S::SendFaxUsing_Text, "CREATOR/OWNER"}};
  // All fields are emptied first and one is then filled, so the test shows both sides: empty ones
  // get their keyword and a filled one keeps its text. That is why the loop below leaves EmailCC
  // out.
  for (const auto& c : cases) rt.settings.set(c.setting, "");
  rt.settings.set(S::EmailCC_Text, "boss@example.org");
  DefaultOverruleFields(rt);
  for (const auto& c : cases) {
    if (c.setting.name() == S::EmailCC_Text.name()) continue;
    EXPECT_EQ(rt.settings.text(c.setting), c.keyword) << c.setting.name();
  }
  EXPECT_EQ(rt.settings.text(S::EmailCC_Text), "boss@example.org");
}

TEST_F(ConsoleTest, ListBoxesKeepOnlyTheirEntries) {
  settings().set(S::JobOwnerSource_Text, "Somebody", SettingOrigin::User);
  // A text that is not in the list gives way to the first entry. The second call uses the second
  // entry, so a value that is kept can be told from one that was reset.
  KeepListedChoice(session(), S::JobOwnerSource_Text, {"User Name", "Machine Name"});
  EXPECT_EQ(settings().text(S::JobOwnerSource_Text), "User Name");
  settings().set(S::JobOwnerSource_Text, "Machine Name", SettingOrigin::User);
  KeepListedChoice(session(), S::JobOwnerSource_Text, {"User Name", "Machine Name"});
  EXPECT_EQ(settings().text(S::JobOwnerSource_Text), "Machine Name");
}

TEST_F(ConsoleTest, ANewDefaultLanguageMovesItsTabToTheFrontAndShowsItsSettings) {
  WriteFile(home("zorvdata/scrivanezorvform01DE.ini"), "[TForm1]\r\nEmailSubject_Text=Rechnung\r\n");
  WriteFile(home("zorvdata/scrivanezorvform01FR.ini"), "[TForm1]\r\nEmailSubject_Text=Facture\r\n");
  // Copies the first four codes at each call, so it shows the order at that moment.
  const auto head = [this] {
    const auto& codes = session().view.LanguageCodes;
    return std::vector<std::string>(codes.begin(), codes.begin() + 4);
  };
  // Starts away from the first tab, so the jump to tab 0 shows, and so does the lack of one after
  // a program change.
  session().view.LanguageTab = 3;
  const struct {
    const char* typed;
    SettingOrigin origin;
    std::vector<std::string> head;
    int tab;
    const char* subject;  // of the language shown
  } cases[] = {
      // A program change (a store read) moves nothing.
      {"IT", SettingOrigin::Restore, {"EN", "FR", "DE", "ES"}, 3, ""},
      {"DE", SettingOrigin::User, {"DE", "EN", "FR", "ES"}, 0, "Rechnung"},
      // The others keep the order they show in.
      {"fr", SettingOrigin::User, {"FR", "DE", "EN", "ES"}, 0, "Facture"},
      // No language of the list: the tabs stay.
      {"X", SettingOrigin::User, {"FR", "DE", "EN", "ES"}, 0, "Facture"},
  };
  // The rows build on each other and their order matters. DE turns EN, FR, DE, ES into DE, EN, FR,
  // ES; "fr", accepted in lower case, then gives FR, DE, EN, ES; "X" leaves that as it is.
  for (const auto& c : cases) {
    settings().set(S::DefaultLanguage_Text, c.typed, c.origin);
    EXPECT_EQ(head(), c.head) << c.typed;
    // A code is moved and not copied, so the number of tabs stays the same.
    EXPECT_EQ(session().view.LanguageCodes.size(), 21u) << c.typed;
    EXPECT_EQ(session().view.LanguageTab, c.tab) << c.typed;
    if (*c.subject) {
      EXPECT_EQ(settings().text(S::EmailSubject_Text), c.subject) << c.typed;
    }
  }
  // Leaving the box makes the text its first entry, whose tab then comes first.
  KeepListedChoice(session(), S::DefaultLanguage_Text, {"EN", "FR", "DE"});
  // The "X" still in the box is not in the list and becomes "EN". From FR, DE, EN, ES this gives
  // EN, FR, DE, ES.
  EXPECT_EQ(head(), (std::vector<std::string>{"EN", "FR", "DE", "ES"}));
}

// A console run by root leaves what it writes to the owner of the program
// folder: a root-owned vdd.ini of mode 0600 would be unreadable to the jobs.
TEST(RootConsole, LeavesWhatItWritesToTheFolderOwner) {
  // Only root can give files to another account, so the test is skipped for others.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempFolder home;
  WriteFile(home.file("vdd/vdd.ini"), home.path() + "/\r\nold\r\nold\r\nold");
  ::chmod(home.file("vdd/vdd.ini").c_str(), 0600);
  // Only the folder itself changes hands; vdd.ini inside still belongs to root, so the Apply has
  // to hand it over.
  ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
  ConsoleUnderTest console(home.path());
  ASSERT_EQ(console.start, ConsoleStart::Running);
  console.rt->settings.set(S::RunAsUserUserName_Text, "zorvjobs", SettingOrigin::User);
  ApplyConsoleSettings(*console.session);
  for (const char* part : {"vdd/vdd.ini", "zorvdata/scrivanezorv.ini", "userpath.txt", "userdata/Common/login.txt"}) {
    struct stat st {};
    ASSERT_EQ(::stat(home.file(part).c_str(), &st), 0) << part;
    EXPECT_EQ(st.st_uid, 65534u) << part;
  }
}

// After a console start and an Apply, no store that holds a password can be
// read by other accounts: `find -perm /o+r -name '*.ini'` finds none, and
// the one found open at the start was closed with a log line.
TEST(ConsoleStores, NoStoreIsReadableByOthers) {
  TempFolder home;
  WriteFile(home.file("zorvdata/scrivanezorv.ini"), "[TForm1]\r\nSMTPHost_Text=mail.example.org\r\n");
  // Opened on purpose, so that the start has a store to close and to log.
  ASSERT_EQ(::chmod(home.file("zorvdata/scrivanezorv.ini").c_str(), 0644), 0);
  ConsoleUnderTest console(home.path());
  ASSERT_EQ(console.start, ConsoleStart::Running);
  // The same secret goes into several password settings, so that the stores written by Apply do
  // hold one.
  for (TextSetting secret : {S::SMTPPassword_Text, S::RunAsUserPassword_Text, S::ProxyPassword_Text,
                             S::T37SMTPPassword_Text, S::CertificatePasswordEncrypt_Text, S::PDFOwnerPassword1_Text})
    console.rt->settings.set(secret, "Console-Secret-3", SettingOrigin::User);
  ApplyConsoleSettings(*console.session);
  std::vector<std::string> open;
  for (const auto& e : fs::recursive_directory_iterator(home.path())) {
    const std::string name = e.path().filename().string();
    // The length is tested first because size() - 4 would wrap round for a shorter name and substr
    // would throw.
    if (!e.is_regular_file() || name.size() < 4 || name.substr(name.size() - 4) != ".ini") continue;
    if ((e.status().permissions() & fs::perms::others_read) != fs::perms::none) open.push_back(e.path().string());
  }
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(open.empty()) << open.front();
  EXPECT_NE(ReadFile(home.file("zorvlog/log.txt")).find("scrivanezorv.ini was readable by other accounts"),
            std::string::npos);
}

// The change counts as an edit and leaves only scrambled text in the setting; signing gets the
// plain password back from it. The umlaut shows that characters beyond ASCII survive both ways.
TEST(SigningSettings, PasswordChangeStoresOnlyTheScrambledCopy) {
  Runtime rt;
  CertificatePasswordChange(rt, "p@ss wörd");
  EXPECT_TRUE(rt.settings.dirty());
  EXPECT_NE(rt.settings.text(S::CertificatePasswordEncrypt_Text), "p@ss wörd");
  EXPECT_EQ(UnscrambleText(rt.settings.text(S::CertificatePasswordEncrypt_Text)), "p@ss wörd");
  EXPECT_EQ(SigningCertificatePassword(rt, rt.job, ""), "p@ss wörd");
}

}  // namespace
}  // namespace zorv::test
