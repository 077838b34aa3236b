/*
 * Packs the data set's files into one archive and puts them back from it, for the backup page of
 * the console. A backup applies the console's settings, writes the chosen forms' names to
 * selectedforms.ini, archives the files that match the masks and deletes that list again. A
 * restore unpacks into a fresh folder, renames the files into the data set and then reloads
 * settings, users, commands and forms. Both run under FileStorage, so the stores work on INI files
 * meanwhile. After a restore the settings are applied once more in the normal storage mode.
 */
#include "console/settings/settings_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

#include "common/files/file_lock.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "console/backup/backup_file.h"
#include "console/forms/form_selection.h"
#include "console/settings/settings_editing.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"
#include "core/tables/command_table.h"
#include "core/tables/company_table.h"
#include "core/tables/form_definitions.h"
#include "core/tables/users_table.h"

namespace zorv {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFilter = "Scrivane Backup files (*.BCK)|*.BCK";
constexpr const char* kSelectedFormsFile = "selectedforms.ini";

// 7 gives "07" and 12 gives "12", as the form number stands in file names.
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string DataFolder(const Process& rt) { return JoinPath(rt.folders.DataRoot, rt.DataSetFolder); }
std::string DataSetPath(const Process& rt, std::string_view name) { return JoinPath(DataFolder(rt), name); }

// The folder of the last backup made, or the program's backup folder before the first one.
std::string DialogFolder(const ConsoleSession& s) {
  if (!s.view.Backup.Folder.empty()) return s.view.Backup.Folder;
  return JoinPath(s.rt.folders.ProgramFolder, names::ZorvBackup);
}

// The callbacks hold the session by reference, so the archive object must not outlive it.
void ReportArchiveError(ConsoleSession& s, backup::BackupFile& archive) {
  archive.OnError = [&s](int, const std::string& text) { s.prompter.Inform(PromptKind::Error, text); };
  archive.OnProgress = [&s](const std::string&, int percent, bool&) { s.view.Backup.Progress = percent; };
}

// The data set's files while the operation runs: the stores write their
// INI files, whatever mode the settings are kept in.
class FileStorage {
 public:
  // The old mode comes back in the destructor, so an early return, such as after a cancelled
  // dialog, restores it as well. A copy would restore it a second time, hence none is allowed.
  explicit FileStorage(Process& rt) : rt_(rt), mode_(rt.Storage) { rt.Storage = StorageMode::Ini; }
  ~FileStorage() { rt_.Storage = mode_; }
  FileStorage(const FileStorage&) = delete;
  FileStorage& operator=(const FileStorage&) = delete;

 private:
  Process& rt_;
  StorageMode mode_;
};

// Gives a restored file the owner and mode of the one it replaces; a new
// file those of the data folder, without execute bits.
void TakeOwnerAndMode(const std::string& restored, const std::string& replaced, const std::string& folder) {
  struct stat st{};
  // lstat looks at a symbolic link itself, so a link in the target's place does not lend the owner
  // and mode of the file it points to.
  bool replacing = ::lstat(replaced.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // With neither a file to replace nor a readable folder, the restored file keeps what it has.
  if (!replacing && ::stat(folder.c_str(), &st) != 0) return;
  // A folder with mode 0750 gives a new file 0640. The owner is changed before the mode because a
  // change of owner can clear the set-user-ID and set-group-ID bits.
  const mode_t mode = replacing ? (st.st_mode & 07777) : (st.st_mode & 0666);
  // Only root may give a file away; others keep their own files.
  if (::geteuid() == 0) (void)::lchown(restored.c_str(), st.st_uid, st.st_gid);
  ::chmod(restored.c_str(), mode);
}

// The archive keeps names in lower case: a restored file takes the name of
// the data set's file that differs only in case, and a language store not
// there yet its language in capitals, as the stores name it ("form01EN.ini").
std::string DataSetName(const std::map<std::string, std::string>& present, const std::string& lower,
                        const std::string& prefix) {
  // A file that is already there decides the spelling, so the restore replaces it and does not
  // leave a second file that differs only in case.
  if (auto found = present.find(lower); found != present.end()) return found->second;
  const std::string form = ToLower(prefix) + "form";
  // The eight characters after "form" are two for the number, two for the language and ".ini".
  if (lower.size() == form.size() + 8 && lower.compare(0, form.size(), form) == 0 &&
      lower.compare(lower.size() - 4, 4, ".ini") == 0) {
    std::string name = prefix + "form" + lower.substr(form.size());
    // With the prefix "Zv", "zvform01en.ini" becomes "Zvform01en.ini", and positions 8 and 9 turn
    // it into "Zvform01EN.ini".
    for (std::size_t i = prefix.size() + 6; i < prefix.size() + 8; ++i)
      name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return name;
  }
  return lower;
}

// Reads the archive whole into a fresh folder beside the data set; only
// then do its files replace the data set's, each by rename.
bool RestoreIntoDataSet(ConsoleSession& s, const std::string& archive) {
  const std::string folder = DataFolder(s.rt);
  // The folder is made in DataRoot so that the files can be renamed into the data set, which needs
  // one file system. mkdtemp fills in the X's in place and gives access to the owner alone.
  std::string pattern = JoinPath(s.rt.folders.DataRoot, ".zorvrestore.XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  const std::string fresh = pattern;
  backup::BackupFile reader;
  ReportArchiveError(s, reader);
  bool ok = reader.RestoreFiles(archive, fresh);
  std::error_code ec;
  if (ok) {
    // The data set's names by their lower case.
    std::map<std::string, std::string> present;
    for (const auto& e : fs::directory_iterator(folder, ec))
      present.emplace(ToLower(e.path().filename().string()), e.path().filename().string());
    // The paths are collected first because the loop below moves files out of the folder being
    // listed. Links are excluded separately, since is_regular_file follows them.
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fresh, ec))
      if (e.is_regular_file(ec) && !e.is_symlink(ec)) files.push_back(e.path());
    for (const fs::path& file : files) {
      const std::string target =
          JoinPath(folder, DataSetName(present, file.filename().string(), s.rt.brand.FilePrefix));
      // Comes before the rename, so a file never stands in the data set with the wrong owner or
      // mode.
      TakeOwnerAndMode(file.string(), target, folder);
      fs::rename(file, target, ec);
      // One failed rename does not stop the others, so a false result can still mean that some
      // files were replaced.
      if (ec) ok = false;
    }
  }
  fs::remove_all(fresh, ec);
  return ok;
}

// Everything read again from the restored files; selectedforms.ini names
// the forms again and goes.
void ReloadRestoredSettings(ConsoleSession& s) {
  Process& rt = s.rt;
  // Caches and load keys go first, so that the reads below work from the restored files and not
  // from what was held before.
  ClearStoreCaches(rt);
  rt.users.UsersTableKey.clear();
  rt.commands.LoadKey.clear();
  rt.CurrentFormIndex = 0;
  ReadGlobalSettings(rt, s.job);
  ReadFormNames(rt, s.job);
  const std::string selected = DataSetPath(rt, kSelectedFormsFile);
  std::error_code ec;
  if (fs::exists(selected, ec)) {
    SetStoreFile(rt, StoreId::SelectedForms, selected);
    ReadSelectedForms(rt, s.job);
    // Starts from the current names, so forms that the archive does not name keep theirs. A line
    // "3", tab, "Invoice" sets the third one.
    std::vector<std::string> names = rt.settings.lines(S::Form_Items);
    for (const std::string& line : rt.settings.lines(S::SelectedForms_Lines)) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      int n = 0;
      try {
        n = std::stoi(line.substr(0, tab));
      } catch (const std::exception&) {
        continue;
      }
      // A line naming no position of the form list is left out.
      if (n < 1 || n > static_cast<int>(names.size())) continue;
      names[n - 1] = line.substr(tab + 1);
    }
    rt.settings.setLines(S::Form_Items, names);
    fs::remove(selected, ec);
  }
  // Saved only now, with the names from selectedforms.ini already merged into the list.
  SaveGlobalSettings(rt);
  SaveFormNames(rt);
  ReadFormSettings(rt, s.job);
  ReadFormLanguageSettings(rt, s.job);
  LoadCompany(rt, s.job);
  SetDefaultUserFromMailAccount(rt);
  LoadUsers(rt, s.job, "");
  LoadCommands(rt, s.job);
  LoadFormDefinition(rt, s.job, "01");
  s.view.SelectedFormText = "01";
  SwitchToForm(s, 0);
  // Comes last because the restored form list may have another length, and the check marks must
  // match it.
  FillBackupFormList(s);
}

}  // namespace

// 1, 2, 3, 5 gives "1-3,5", and no forms give "0". The numbers must be ascending, as CheckedForms
// delivers them; each run is closed as soon as the next number is not one higher.
std::string FormRanges(const std::vector<int>& numbers) {
  if (numbers.empty()) return "0";
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(numbers[i]);
    if (j > i) text += '-' + std::to_string(numbers[j]);
    i = j + 1;
  }
  return text;
}

// Positions count from 0 and form numbers from 1, so a mark at index 0 means form 1.
std::vector<int> CheckedForms(const BackupPageView& page) {
  std::vector<int> forms;
  for (std::size_t i = 0; i < page.Checked.size(); ++i)
    if (page.Checked[i]) forms.push_back(static_cast<int>(i) + 1);
  return forms;
}

std::string BackupArchiveName(std::string_view shortName, BackupType type, const std::vector<int>& forms,
                              std::time_t now) {
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, " %Y-%m-%d %H.%M.%S", &local);
  std::string name(shortName);
  switch (type) {
    case BackupType::Full: name += " Full Backup at"; break;
    case BackupType::AllForms: name += " Backup of All Forms at"; break;
    case BackupType::SpecificForms: {
      const std::string list = FormRanges(forms);
      // A text of up to two characters is a single form, "7" or "12"; the shortest list or range,
      // such as "1-2", has three and gets the plural.
      name += (list.size() <= 2 ? " Backup of Form " : " Backup of Forms ") + list + " at";
      break;
    }
  }
  return name + stamp + ".bck";
}

std::vector<std::string> BackupMasks(const Process& rt, BackupType type, const std::vector<int>& forms) {
  const std::string folder = DataFolder(rt);
  const std::string& prefix = rt.brand.FilePrefix;
  std::vector<std::string> masks;
  switch (type) {
    case BackupType::Full: masks.push_back(JoinPath(folder, "*.*")); break;
    case BackupType::AllForms:
      masks.push_back(JoinPath(folder, prefix + "colours??.*"));
      masks.push_back(JoinPath(folder, prefix + "form????.*"));
      break;
    case BackupType::SpecificForms:
      for (int n : forms) {
        masks.push_back(JoinPath(folder, prefix + "colours" + TwoDigits(n) + ".*"));
        masks.push_back(JoinPath(folder, prefix + "form" + TwoDigits(n) + "??.*"));
      }
      break;
  }
  // Goes into every type of backup, since the restore takes the form names from it.
  masks.push_back(DataSetPath(rt, kSelectedFormsFile));
  return masks;
}

void SelectBackupType(ConsoleSession& s, BackupType type) {
  s.view.Backup.Type = type;
  s.view.Backup.FormListEnabled = type == BackupType::SpecificForms;
}

void FillBackupFormList(ConsoleSession& s) {
  s.view.Backup.Checked.assign(s.rt.settings.lines(S::Form_Items).size(), false);
}

void ToggleAllBackupForms(ConsoleSession& s) {
  auto& checked = s.view.Backup.Checked;
  if (checked.empty()) return;
  // The first mark decides for all: off, on, on becomes all on, and on, off, off becomes all off.
  const bool to = !checked.front();
  checked.assign(checked.size(), to);
}

bool BackUpSettings(ConsoleSession& s) {
  Process& rt = s.rt;
  BackupPageView& page = s.view.Backup;
  // Has to stand before the settings are applied, so that they are written to the INI files the
  // archive is made from.
  const FileStorage files(rt);
  ApplyConsoleSettings(s);
  // Marks made for a list of another length no longer fit their forms, so they are cleared.
  if (page.Checked.size() != rt.settings.lines(S::Form_Items).size()) FillBackupFormList(s);
  // For the other types every form is marked, so that selectedforms.ini names them all.
  if (page.Type != BackupType::SpecificForms) page.Checked.assign(page.Checked.size(), true);
  const std::vector<int> forms = CheckedForms(page);
  const std::string folder = DialogFolder(s);
  std::error_code ec;
  fs::create_directories(folder, ec);
  const auto chosen = s.prompter.ChooseFile(FileChoice{"Choose the Scrivane Filename to backup to:", folder, kFilter,
                                                       true, BackupArchiveName(rt.brand.BrandName, page.Type, forms,
                                                                               std::time(nullptr))});
  // Cancelled before selectedforms.ini is written, so nothing needs cleaning up.
  if (!chosen) return false;

  // selectedforms.ini: one line per form taken, so that a restore names them again.
  const std::string selected = DataSetPath(rt, kSelectedFormsFile);
  const std::vector<std::string> names = rt.settings.lines(S::Form_Items);
  std::vector<std::string> lines;
  for (int n : forms)
    if (n <= static_cast<int>(names.size())) lines.push_back(std::to_string(n) + "\t" + names[n - 1]);
  SetStoreFile(rt, StoreId::SelectedForms, selected);
  // Read before the lines are set, because reading afterwards would overwrite them.
  ReadSelectedForms(rt, s.job);
  rt.settings.setLines(S::SelectedForms_Lines, lines);
  SaveSelectedForms(rt);

  backup::BackupFile writer;
  // The fastest level: settings text packs nearly as small as at the
  // default level, in a fraction of the time; restores read every level.
  writer.Compression = backup::CompressionLevel::clFastest;
  ReportArchiveError(s, writer);
  // Settings hold secrets: the archive is for its owner alone.
  { const UniqueFd created(::open(chosen->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)); }
  ::chmod(chosen->c_str(), 0600);
  // selectedforms.ini has been saved by now, so its mask finds the file.
  const bool ok = writer.BackupFiles(BackupMasks(rt, page.Type, forms), *chosen);
  ::chmod(chosen->c_str(), 0600);
  if (ok)
    s.prompter.Inform(PromptKind::Info, "Backup complete");
  else
    s.prompter.Inform(PromptKind::Warning, "Backup failed!");
  // Removed after a failed backup too, since the file serves only the archive.
  fs::remove(selected, ec);
  page.Progress = 0;
  // Folder and name are kept for the next dialogs: DialogFolder starts there, and a restore
  // proposes this file.
  page.Folder = fs::path(*chosen).parent_path().string();
  page.FileName = fs::path(*chosen).filename().string();
  return ok;
}

bool RestoreSettings(ConsoleSession& s) {
  Process& rt = s.rt;
  BackupPageView& page = s.view.Backup;
  // Pending edits are stored before the restore, still in the configured storage mode, so a
  // cancelled dialog does not lose them.
  if (s.view.ApplyEnabled) ApplyConsoleSettings(s);
  bool restored = false;
  {
    // This block ends before the last ApplyConsoleSettings, which therefore runs with the
    // configured storage mode again.
    const FileStorage files(rt);
    const auto chosen = s.prompter.ChooseFile(
        FileChoice{"Choose the Scrivane Backup file to restore from:", DialogFolder(s), kFilter, false, page.FileName});
    if (chosen) {
      const std::string text = "Are you sure you want to overwrite\r\nthe existing " + rt.brand.DisplayName +
                               " configuration\r\n settings with the settings stored in \r\n\r\n\"" +
                               fs::path(*chosen).filename().string() + "\" ?";
      if (s.prompter.Ask(Prompt{PromptKind::Warning, text, {PromptReply::Ok, PromptReply::Cancel}}) ==
          PromptReply::Ok) {
        restored = RestoreIntoDataSet(s, *chosen);
        if (restored)
          s.prompter.Inform(PromptKind::Info, "Restore complete");
        else
          s.prompter.Inform(PromptKind::Warning, "Restore failed!");
        page.Progress = 0;
        // Happens inside the block, while the stores still read INI files. After a failed restore
        // nothing is reloaded.
        if (restored) ReloadRestoredSettings(s);
      }
    }
  }
  // Also after a cancel: in database mode this writes the files into the database.
  ApplyConsoleSettings(s);
  return restored;
}

}  // namespace zorv
