// What the gateway's window works on, without Qt: the settings as edited,
// whether Save is on, the log rows and the status text. The handlers below
// change the session; the window draws it after each.
#pragma once

#include <string>
#include <vector>

#include "common/prompter.h"
#include "faxgateway/gateway_poller.h"
#include "faxgateway/gateway_settings.h"

namespace zorv::faxgateway {

struct GatewayLogRow {
  int Icon = 0;
  std::string Date, Time;  // empty for icon -1
  std::string Text;
};

struct GatewaySession {
  GatewaySession(std::string programFolder, Prompter& prompter);

  std::string ProgramFolder;
  std::string SettingsFile;  // zorvdata/ScrivaneT37.ini
  Prompter& prompter;
  GatewaySettings Settings;  // as the window shows them
  bool SaveEnabled = false;
  std::vector<GatewayLogRow> Rows;
  std::string Status;
  std::string TestNumber, TestResult;
};

// The settings file as the window starts with it; Save stays off.
void LoadGatewaySettings(GatewaySession& session);
// A setting the user edited: Save comes on, except for the switch that only
// changes how the test number reads.
void GatewaySettingEdited(GatewaySession& session, const std::string& key);
// The settings written back (password scrambled, mode 0600, keys of others
// kept); the next poll reads them. A failure is prompted and Save stays on.
bool SaveGatewaySettingsFile(GatewaySession& session);
// The test number as the gateway dials it, into TestResult.
void GatewayTestNumberChanged(GatewaySession& session, const std::string& number);
// What the polls reported: rows dated with their own time, the status text.
void TakeGatewayEvents(GatewaySession& session, const std::vector<GatewayEvent>& events);

}  // namespace zorv::faxgateway
