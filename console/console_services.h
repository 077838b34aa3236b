// What the core services and the job engine use of the management console.
// Each operation is built in its own file of this folder; until it is built it
// is declared here only.
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

bool FillJobPrinterLists(Runtime& rt);
void FormStorage1RestorePlacement(Runtime& rt);
void FormStorage1SavePlacement(Runtime& rt);
std::vector<std::string> ListPrinterBins(Runtime& rt, const std::string& printer);
void CreatePrinter(Runtime& rt, const std::string& printerName, const std::string& portBaseName);
void DeletePrintersClick(Runtime& rt);
void RunDatabaseTask(Runtime& rt, const DatabaseTask& task);
void TerminateClientViewers(Runtime& rt);
void UpdateClientViewers(Runtime& rt);
void RefreshPdfPreviews(Runtime& rt);
void HTMLBtnClick(Runtime& rt);
void CertificatePasswordChange(Runtime& rt);
void BackupBtnClick(Runtime& rt);
void RestoreBtnClick(Runtime& rt);
void ClearLogClick(Runtime& rt);
void Timer2Timer(Runtime& rt);
void JvXPButton1Click(Runtime& rt);
void jvXPButton5Click(Runtime& rt);
bool CreateNetShare(const std::string& computer, const std::string& folder, const std::string& shareName,
                    bool hidden, const std::string& remark, const std::string& password);

}  // namespace zorv
