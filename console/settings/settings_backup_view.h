// What the setup's "Backup" page shows: the type of backup, the checks of
// the form list, the dialogs' folder and the progress bar.
#pragma once

#include <string>
#include <vector>

namespace zorv {

enum class BackupType { Full = 1, AllForms = 2, SpecificForms = 3 };

struct BackupPageView {
  BackupType Type = BackupType::Full;
  // One entry per form name, in the order of the form list.
  std::vector<bool> Checked;
  bool FormListEnabled = false;
  // The folder of the last archive written; empty: <program folder>zorvbackup.
  std::string Folder;
  // The name of the last archive written, which the restore dialog offers.
  std::string FileName;
  int Progress = 0;  // Gauge1, percent
};

}  // namespace zorv
