#include "faxgateway/gateway_session.h"

#include <ctime>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/files/settings_file_update.h"
#include "delivery/fax/fax_number.h"

namespace zorv::faxgateway {
namespace {

std::string Formatted(std::chrono::system_clock::time_point when, const char* format) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

GatewaySession::GatewaySession(std::string programFolder, Prompter& prompter)
    : ProgramFolder(std::move(programFolder)),
      SettingsFile(JoinPath(JoinPath(ProgramFolder, names::ZorvData), names::FaxGatewaySettingsFileName)),
      prompter(prompter) {}

void LoadGatewaySettings(GatewaySession& session) {
  session.Settings = ReadGatewaySettings(session.SettingsFile);
  session.SaveEnabled = false;
}

void GatewaySettingEdited(GatewaySession& session, const std::string& key) {
  if (key != "T37RemoveCountryCode_Checked") session.SaveEnabled = true;
  GatewayTestNumberChanged(session, session.TestNumber);
}

bool SaveGatewaySettingsFile(GatewaySession& session) {
  const std::string failure =
      UpdateSettingsFile(session.SettingsFile, kGatewaySettingsSection, GatewaySettingsLines(session.Settings));
  if (!failure.empty()) {
    session.prompter.Inform(PromptKind::Error, "Cannot save the settings: " + failure);
    return false;
  }
  session.SaveEnabled = false;
  return true;
}

void GatewayTestNumberChanged(GatewaySession& session, const std::string& number) {
  session.TestNumber = number;
  session.TestResult = NormaliseFaxNumber(number, session.Settings.Numbers);
}

void TakeGatewayEvents(GatewaySession& session, const std::vector<GatewayEvent>& events) {
  for (const GatewayEvent& event : events) {
    if (event.IsStatus) {
      session.Status = event.Text;
      continue;
    }
    GatewayLogRow row;
    row.Icon = event.Icon;
    if (event.Icon != -1) {
      row.Date = Formatted(event.When, "%x");
      row.Time = Formatted(event.When, "%X");
    }
    row.Text = event.Text;
    session.Rows.push_back(std::move(row));
  }
}

}  // namespace zorv::faxgateway
