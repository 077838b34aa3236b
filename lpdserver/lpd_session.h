// What the LPD server's window works on, without Qt: the accounts grid as
// edited (each row with the queue ID it had on disk), the current row and
// the base folder of the company folders. The handlers change the session
// and the table; the window draws the session after each.
#pragma once

#include <string>
#include <vector>

#include "common/prompter.h"
#include "lpdserver/lpd_server.h"

namespace zorv::lpd {

struct LpdGridRow {
  LpdAccount Account;
  std::string FormerGuid;  // the row's queue ID on disk; "" for a row not posted yet
};

// The grid's columns: caption and the account field it shows.
struct LpdGridColumn {
  const char* Caption;
  std::string LpdAccount::*Field;
  bool Masked;  // a password: shown as *** and edited masked
};
const std::vector<LpdGridColumn>& LpdGridColumns();

struct LpdSession {
  LpdSession(LpdServer& server, std::string programFolder, Prompter& prompter);

  LpdServer& server;
  std::string SettingsFile;  // ScrivaneLPDLPRStorage.ini
  Prompter& prompter;
  std::vector<LpdGridRow> Rows;
  int Current = -1;
  std::string ScanDir;
};

// The grid as the table is on disk (the navigator's Refresh, SIGHUP); the
// current row stays where it can.
void ReloadLpdGrid(LpdSession& session);
// A new account after the current row, with a new queue ID.
void InsertLpdRow(LpdSession& session);
// Posts the current row: its company and queue folders are looked up, the
// table changed and the queues rebuilt. A refused post is prompted and
// changes nothing.
bool PostLpdRow(LpdSession& session);
// The current row as it was on disk.
void CancelLpdRow(LpdSession& session);
// Removes the current row after asking.
bool DeleteLpdRow(LpdSession& session);
// The folder dialog for the base folder; the choice is stored at once,
// keeping the rest of the settings file.
void ChooseLpdScanDir(LpdSession& session);

}  // namespace zorv::lpd
