#include "lpdserver/lpd_session.h"

#include <algorithm>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/files/settings_file.h"
#include "common/files/settings_file_update.h"

namespace zorv::lpd {

const std::vector<LpdGridColumn>& LpdGridColumns() {
  static const std::vector<LpdGridColumn> columns = {
      {"Queue ID(*)", &LpdAccount::GUID, false},
      {"Decrypt Input(*)", &LpdAccount::DECRYPTIN, true},
      {"Computer Name(*)", &LpdAccount::COMPUTERNAME, false},
      {"User Name(*)", &LpdAccount::USERNAME, false},
      {"(Part of) Job Name(*)", &LpdAccount::JOBNAME, false},
      {"IP Mask/UNC(*)", &LpdAccount::IP, false},
      {"Destination Printer", &LpdAccount::PRINTER, false},
      {"Encrypt Output(*)", &LpdAccount::ENCRYPTOUT, true},
      {"Company", &LpdAccount::COMPANYNUMBER, false},
      {"Journal", &LpdAccount::JOURNAL, false},
      {"Form", &LpdAccount::FORMNUMBER, false},
      {"Language", &LpdAccount::LANGUAGE, false},
      {"Queue Directory (**)", &LpdAccount::DOCUMENTDIRECTORY, false},
  };
  return columns;
}

LpdSession::LpdSession(LpdServer& server, std::string programFolder, Prompter& prompter)
    : server(server), SettingsFile(JoinPath(programFolder, names::LpdSettingsFileName)), prompter(prompter),
      ScanDir(ReadLpdServerSettings(SettingsFile).ScanDir) {}

void ReloadLpdGrid(LpdSession& session) {
  session.Rows.clear();
  for (LpdAccount& account : session.server.Accounts().Load()) {
    const std::string guid = account.GUID;
    session.Rows.push_back({std::move(account), guid});
  }
  const int count = static_cast<int>(session.Rows.size());
  session.Current = count == 0 ? -1 : std::clamp(session.Current, 0, count - 1);
}

void InsertLpdRow(LpdSession& session) {
  const int at = session.Current < 0 ? static_cast<int>(session.Rows.size()) : session.Current + 1;
  session.Rows.insert(session.Rows.begin() + at, LpdGridRow{NewLpdAccount(), ""});
  session.Current = at;
}

bool PostLpdRow(LpdSession& session) {
  if (session.Current < 0 || session.Current >= static_cast<int>(session.Rows.size())) return false;
  LpdGridRow& row = session.Rows[static_cast<std::size_t>(session.Current)];
  LpdAccount edited = row.Account;
  if (!session.ScanDir.empty()) LookUpAccountFolders(edited, session.ScanDir);
  const LpdPostResult result = session.server.Accounts().PostEdit(row.FormerGuid, edited);
  switch (result) {
    case LpdPostResult::Posted:
      break;
    case LpdPostResult::InvalidId:
      session.prompter.Inform(PromptKind::Error, QueueIdProblem(edited.GUID));
      return false;
    case LpdPostResult::DuplicateId:
      session.prompter.Inform(PromptKind::Error, "The Queue ID " + edited.GUID + " is in use already");
      return false;
    case LpdPostResult::Vanished:
      session.prompter.Inform(PromptKind::Error, "The account " + row.FormerGuid + " is no longer in the table");
      return false;
    case LpdPostResult::NotWritten:
      session.prompter.Inform(PromptKind::Error, "Cannot write the account table");
      return false;
  }
  const std::string guid = edited.GUID;
  session.server.RebuildLpdQueues();
  ReloadLpdGrid(session);
  for (std::size_t i = 0; i < session.Rows.size(); ++i)
    if (session.Rows[i].Account.GUID == guid) session.Current = static_cast<int>(i);
  return true;
}

void CancelLpdRow(LpdSession& session) {
  if (session.Current < 0 || session.Current >= static_cast<int>(session.Rows.size())) return;
  LpdGridRow& row = session.Rows[static_cast<std::size_t>(session.Current)];
  if (row.FormerGuid.empty()) {
    session.Rows.erase(session.Rows.begin() + session.Current);
    session.Current = std::min(session.Current, static_cast<int>(session.Rows.size()) - 1);
    return;
  }
  if (auto stored = session.server.Accounts().Find(row.FormerGuid)) row.Account = *stored;
}

bool DeleteLpdRow(LpdSession& session) {
  if (session.Current < 0 || session.Current >= static_cast<int>(session.Rows.size())) return false;
  if (!session.prompter.Confirm("Delete record?")) return false;
  const LpdGridRow row = session.Rows[static_cast<std::size_t>(session.Current)];
  if (!row.FormerGuid.empty()) {
    session.server.Accounts().Remove(row.FormerGuid);
    session.server.RebuildLpdQueues();
  }
  session.Rows.erase(session.Rows.begin() + session.Current);
  ReloadLpdGrid(session);
  return true;
}

void ChooseLpdScanDir(LpdSession& session) {
  FileChoice choice;
  choice.Title = "Scannen vanuit map";
  choice.Folder = session.ScanDir;
  choice.ChooseFolder = true;
  const auto chosen = session.prompter.ChooseFile(choice);
  if (!chosen) return;
  session.ScanDir = *chosen;
  const std::string failure =
      UpdateSettingsFile(session.SettingsFile, "TForm1", StoredTextLine("ScanDir_Text", SettingKind::Text, *chosen));
  if (!failure.empty()) session.prompter.Inform(PromptKind::Error, "Cannot save the settings: " + failure);
}

}  // namespace zorv::lpd
