/*
 * Checks how the settings are packed into one archive and brought back from it. Plain tests fix
 * the archive names and file masks for each backup type. The fixture's tests queue file names and
 * answers in the prompter, run BackUpSettings and RestoreSettings, and then compare the data
 * folder, the settings in memory and the unpacked archive. BackUp and Restore use the same archive
 * path, so a test can damage or replace that file between the two. The last test starts two
 * consoles in turn on one folder to see a saved option act at the next start.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "console/backup/backup_file.h"
#include "console/settings/settings_backup.h"
#include "common/text/text_helpers.h"
#include "console_fixture.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Every file of a folder with its content.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // The map sorts by name, so two snapshots can be compared directly whatever order the folder is
  // read in. Subfolders are not entered.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path().string());
  return files;
}

// The mask cuts off the file type and keeps the permission bits with set-id and sticky. A missing
// file gives 0, which fails a comparison with 0600 instead of passing unnoticed.
unsigned ModeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
}

struct NameCase {
  BackupType type;
  std::vector<int> forms;
  std::string expected;
};

// The name carries local time, so the zone is fixed to UTC first. Neighbouring form numbers are
// drawn together: 1, 2, 3, 5 becomes "1-3,5", while 1, 3 stays "1,3". One form takes the singular,
// an empty list reads "Form 0", and the two other types ignore the numbers.
TEST(SettingsBackupNames, EachTypeNamesItsArchive) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::time_t at = 1781526896;  // 2026-06-15 12:34:56 UTC
  const NameCase cases[] = {
      {BackupType::Full, {1, 2}, "Scrivane Full Backup at 2026-06-15 12.34.56.bck"},
      {BackupType::AllForms, {1, 2}, "Scrivane Backup of All Forms at 2026-06-15 12.34.56.bck"},
      {BackupType::SpecificForms, {1, 2, 3, 5}, "Scrivane Backup of Forms 1-3,5 at 2026-06-15 12.34.56.bck"},
      {BackupType::SpecificForms, {7}, "Scrivane Backup of Form 7 at 2026-06-15 12.34.56.bck"},
      {BackupType::SpecificForms, {1, 3}, "Scrivane Backup of Forms 1,3 at 2026-06-15 12.34.56.bck"},
      {BackupType::SpecificForms, {}, "Scrivane Backup of Form 0 at 2026-06-15 12.34.56.bck"},
      {BackupType::SpecificForms, {12}, "Scrivane Backup of Form 12 at 2026-06-15 12.34.56.bck"},
      {BackupType::SpecificForms, {9, 10, 11}, "Scrivane Backup of Forms 9-11 at 2026-06-15 12.34.56.bck"},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(BackupArchiveName("Scrivane", c.type, c.forms, at), c.expected) << c.expected;
  ::unsetenv("TZ");
  ::tzset();
}

// Only SpecificForms looks at the numbers: each form gives a colours mask and a form mask with the
// number padded to two digits, so 2 becomes "02". The question marks after it leave room for the
// language code, as in form01EN. The form list comes last in each case, even when no form is
// chosen.
TEST(SettingsBackupNames, EachTypeTakesItsMasks) {
  Runtime rt;
  rt.folders.DataRoot = "/srv/z/";
  rt.DataSetFolder = "zorvdata";
  const std::string d = "/srv/z/zorvdata/";
  const std::string sel = d + "selectedforms.ini";
  EXPECT_EQ(BackupMasks(rt, BackupType::Full, {1}), (std::vector<std::string>{d + "*.*", sel}));
  EXPECT_EQ(BackupMasks(rt, BackupType::AllForms, {1}),
            (std::vector<std::string>{d + "scrivanezorvcolours??.*", d + "scrivanezorvform????.*", sel}));
  EXPECT_EQ(BackupMasks(rt, BackupType::SpecificForms, {2, 15}),
            (std::vector<std::string>{d + "scrivanezorvcolours02.*", d + "scrivanezorvform02??.*",
                                      d + "scrivanezorvcolours15.*", d + "scrivanezorvform15??.*", sel}));
  EXPECT_EQ(BackupMasks(rt, BackupType::SpecificForms, {}), (std::vector<std::string>{sel}));
}

class SettingsBackupTest : public ConsoleTest {
 protected:
  std::string data() const { return home("zorvdata"); }
  std::string archive() const { return home("b.bck"); }
  // Reads the file and not the settings in memory, so a test sees what was really saved. The 14 is
  // the length of "SMTPHost_Text="; the value runs from there to the line break, or to the end of
  // the file if none follows. A missing key gives an empty text.
  std::string SmtpHostInIni() const {
    const std::string ini = ReadFile(home("zorvdata/scrivanezorv.ini"));
    const auto at = ini.find("SMTPHost_Text=");
    return at == std::string::npos ? "" : ini.substr(at + 14, ini.find_first_of("\r\n", at) - at - 14);
  }
  // Needs at least one prompt before it, since back() of an empty list is undefined.
  const std::string& LastText() const { return console_->prompter.asked.back().Text; }

  // Settings with "old.host", backed up fully into b.bck.
  void BackUp() {
    // A failing ASSERT leaves only this helper; the calling test goes on.
    settings().set(S::SMTPHost_Text, "old.host", SettingOrigin::User);
    prompter().files.push_back(archive());
    ASSERT_TRUE(BackUpSettings(session()));
    ASSERT_EQ(LastText(), "Backup complete");
  }
  bool Restore() {
    prompter().files.push_back(archive());
    prompter().answers.push_back(PromptReply::Ok);
    return RestoreSettings(session());
  }
};

TEST_F(SettingsBackupTest, AFullBackupHoldsTheDataSetAndOneFormList) {
  BackUp();
  const FileChoice& dialog = prompter().chosen.back();
  EXPECT_TRUE(dialog.Save);
  EXPECT_EQ(dialog.Folder, home("zorvbackup"));
  EXPECT_EQ(dialog.ProposedName.rfind("Scrivane Full Backup at ", 0), 0u);
  // The stores can hold passwords, so only the owner may read or write the archive.
  EXPECT_EQ(ModeOf(archive()), 0600u);
  // The form list is written for the archive only and must not stay behind in the data folder.
  EXPECT_FALSE(fs::exists(data() + "/selectedforms.ini"));

  TempFolder unpacked;
  backup::BackupFile reader;
  ASSERT_TRUE(reader.RestoreFiles(archive(), unpacked.path()));
  auto inArchive = Snapshot(unpacked.path());
  ASSERT_EQ(inArchive.count("selectedforms.ini"), 1u);
  EXPECT_NE(inArchive["selectedforms.ini"].find("99"), std::string::npos) << inArchive["selectedforms.ini"];
  // The data folder no longer has this file, so it is taken out before the two sides are compared.
  inArchive.erase("selectedforms.ini");
  // The archive keeps names in lower case.
  std::map<std::string, std::string> expected;
  for (const auto& [name, content] : Snapshot(data())) expected[ToLower(name)] = content;
  EXPECT_EQ(inArchive, expected);
  // The next dialog starts where this archive went.
  EXPECT_EQ(session().view.Backup.Folder, home_.path());
}

TEST_F(SettingsBackupTest, RestoreBringsBackTheSavedSettings) {
  settings().set(S::EmailSubject_Text, "Invoice", SettingOrigin::User);
  BackUp();
  settings().set(S::SMTPHost_Text, "x", SettingOrigin::User);
  settings().set(S::EmailSubject_Text, "Changed", SettingOrigin::User);
  // Applying puts the changed values on disk as well, so the restore has to replace both the files
  // and the settings in memory. The two settings lie in different stores: the global one and that
  // of form 01 in English.
  ApplyConsoleSettings(session());
  ASSERT_EQ(SmtpHostInIni(), "x");
  const auto mode = ModeOf(data() + "/scrivanezorv.ini");
  ASSERT_TRUE(fs::exists(data() + "/scrivanezorv.ini"));
  fs::permissions(data() + "/scrivanezorv.ini", fs::perms(0640));

  ASSERT_TRUE(Restore());
  // The whole list of prompts is searched, so it does not matter whether another prompt follows
  // this one.
  EXPECT_NE(std::find_if(prompter().asked.begin(), prompter().asked.end(),
                         [](const Prompt& p) { return p.Text == "Restore complete"; }),
            prompter().asked.end());
  EXPECT_EQ(settings().text(S::SMTPHost_Text), "old.host");
  EXPECT_EQ(SmtpHostInIni(), "old.host");
  EXPECT_EQ(session().view.SelectedFormText, "01");
  EXPECT_FALSE(fs::exists(data() + "/selectedforms.ini"));
  // The restored store keeps the mode of the one it replaced.
  EXPECT_EQ(ModeOf(data() + "/scrivanezorv.ini"), 0640u) << mode;
  // The language store came back under its own name, not as a lower-case twin.
  EXPECT_EQ(settings().text(S::EmailSubject_Text), "Invoice");
  EXPECT_FALSE(fs::exists(data() + "/scrivanezorvform01en.ini"));
  // No leftover of the fresh folder.
  for (const auto& e : fs::directory_iterator(home_.path()))
    EXPECT_EQ(e.path().filename().string().find(".zorvrestore"), std::string::npos);
}

TEST_F(SettingsBackupTest, ADamagedArchiveChangesNothing) {
  BackUp();
  settings().set(S::SMTPHost_Text, "x", SettingOrigin::User);
  // RestoreSettings stores open edits even when it restores nothing, so they are applied
  // beforehand; otherwise that saving would change the snapshot. The "x" also differs from the
  // archived "old.host", so a restore that got only part of the way would show.
  ApplyConsoleSettings(session());
  const std::string whole = ReadFile(archive());
  const auto ec2 = whole.find("EC2");
  ASSERT_NE(ec2, std::string::npos);
  std::string badMark = whole;
  // Turns the mark "EC2" into "EC3" and leaves all other bytes alone.
  badMark[ec2 + 2] = '3';
  std::string badBlock = whole;
  // An exclusive or with a value other than zero changes the byte whatever it was before.
  badBlock[ec2 + 9] ^= 0x55;  // inside the first compressed block
  const std::pair<const char*, std::string> damages[] = {
      {"truncated", whole.substr(0, whole.size() / 2)},
      {"without its end", whole.substr(0, whole.size() - 4)},
      {"header only", whole.substr(0, 8)},
      {"bad section mark", badMark},
      {"bad block", badBlock},
  };
  for (const auto& [what, bytes] : damages) {
    std::ofstream(archive(), std::ios::binary | std::ios::trunc) << bytes;
    // Taken anew for each damage, so a failure points to the archive that caused it.
    const auto before = Snapshot(data());
    EXPECT_FALSE(Restore()) << what;
    EXPECT_EQ(LastText(), "Restore failed!") << what;
    EXPECT_EQ(Snapshot(data()), before) << what;
    EXPECT_EQ(settings().text(S::SMTPHost_Text), "x") << what;
  }
}

TEST_F(SettingsBackupTest, FormListLinesNamingNoFormAreSkipped) {
  const auto names = settings().lines(S::Form_Items);
  ASSERT_GE(names.size(), 2u);
  TempFolder source;
  std::ofstream(source.path() + "/selectedforms.ini") << "[SelectedFormsStorage]\r\n";
  SetStoreFile(rt(), StoreId::SelectedForms, source.path() + "/selectedforms.ini");
  // A line is a form number counted from 1, a tab and the name. Zero, one past the last form and a
  // word name no form, so only "2" may rename something.
  settings().setLines(S::SelectedForms_Lines, {"0\tZero", std::to_string(names.size() + 1) + "\tBeyond", "x\tWord",
                                               "2\tSecond"});
  ASSERT_FALSE(SaveSelectedForms(rt()).failed());
  // The archive is packed by hand and holds nothing but the list, so no other store in it can
  // account for the changed name.
  backup::BackupFile writer;
  ASSERT_TRUE(writer.BackupFiles({source.path() + "/*.*"}, archive()));

  ASSERT_TRUE(Restore());
  const auto after = settings().lines(S::Form_Items);
  // The line "Beyond" must not add a form at the end either.
  ASSERT_EQ(after.size(), names.size());
  EXPECT_EQ(after[0], names[0]);
  EXPECT_EQ(after[1], "Second");
  EXPECT_FALSE(fs::exists(data() + "/selectedforms.ini"));
}

// No file is queued, so both dialogs end without a choice. The calls return false, yet the edit
// made before each one is already on disk.
TEST_F(SettingsBackupTest, CancelledDialogsStillSave) {
  settings().set(S::SMTPHost_Text, "kept", SettingOrigin::User);
  EXPECT_FALSE(RestoreSettings(session()));
  EXPECT_EQ(SmtpHostInIni(), "kept");
  settings().set(S::SMTPHost_Text, "kept2", SettingOrigin::User);
  EXPECT_FALSE(BackUpSettings(session()));
  EXPECT_EQ(SmtpHostInIni(), "kept2");
  EXPECT_FALSE(fs::exists(data() + "/selectedforms.ini"));
}

TEST_F(SettingsBackupTest, ChosenFormsOnlyAndTheListDoubleClick) {
  FillBackupFormList(session());
  auto& page = session().view.Backup;
  ASSERT_GE(page.Checked.size(), 3u);
  ToggleAllBackupForms(session());
  EXPECT_TRUE(std::all_of(page.Checked.begin(), page.Checked.end(), [](bool b) { return b; }));
  ToggleAllBackupForms(session());
  EXPECT_TRUE(std::none_of(page.Checked.begin(), page.Checked.end(), [](bool b) { return b; }));
  SelectBackupType(session(), BackupType::SpecificForms);
  EXPECT_TRUE(page.FormListEnabled);
  // The index counts from 0 and the forms from 1, so this ticks form 2, seen below as "Form 2" and
  // "02". page refers to the session's own view, so BackUpSettings sees the tick.
  page.Checked[1] = true;
  prompter().files.push_back(archive());
  ASSERT_TRUE(BackUpSettings(session()));
  EXPECT_EQ(prompter().chosen.back().ProposedName.rfind("Scrivane Backup of Form 2 at ", 0), 0u);
  TempFolder unpacked;
  backup::BackupFile reader;
  ASSERT_TRUE(reader.RestoreFiles(archive(), unpacked.path()));
  for (const auto& [name, content] : Snapshot(unpacked.path()))
    EXPECT_TRUE(name == "selectedforms.ini" || name.find("form02") != std::string::npos ||
                name.find("colours02") != std::string::npos)
        << name;
}

}  // namespace
}  // namespace zorv::test

namespace zorv::test {
namespace {

// The first console finds the option off and asks nothing; it then saves it as on. The inner block
// ends that console before the next one takes the same folder, as a folder still in use is
// answered with AlreadyOpen.
TEST(SettingsBackupStart, AutoSaveAsksForTheArchiveAtStart) {
  TempFolder home;
  {
    ConsoleUnderTest first(home.path());
    ASSERT_EQ(first.start, ConsoleStart::Running);
    EXPECT_TRUE(first.prompter.chosen.empty());
    first.rt->settings.setChecked(S::AutoSave_Checked, true, SettingOrigin::User);
    ApplyConsoleSettings(*first.session);
  }
  ConsoleUnderTest second(home.path());
  ASSERT_EQ(second.start, ConsoleStart::Running);
  // No file is queued here, so the dialog ends without a choice and the console runs all the same.
  ASSERT_EQ(second.prompter.chosen.size(), 1u);
  EXPECT_EQ(second.prompter.chosen[0].Title, "Choose the Scrivane Filename to backup to:");
  EXPECT_TRUE(second.prompter.chosen[0].Save);
}

}  // namespace
}  // namespace zorv::test
