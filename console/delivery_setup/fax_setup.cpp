#include "console/delivery_setup/fax_setup.h"

#include <filesystem>
#include <stdexcept>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "console/settings/settings_editing.h"
#include "core/settings/settings_stores.h"
#include "delivery/fax/fax_number.h"
#include "delivery/fax/fax_queue_delivery.h"
#include "jobengine/analysis/recipient_checks.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFaxFound = "Fax Server Found,\r\nConnection successful!";
constexpr std::string_view kFaxNotFound =
    "Connection to the Fax Server failed\r\nThe Fax Machine name specified is invalid\r\nor the specified fax "
    "service is not installed";

// Writes the device-identity choice; the error text, empty on success.
std::string WriteIdentity(const Process& rt) {
  try {
    SetFaxUseDeviceTsid(rt, !rt.settings.checked(S::UseUsersTSID_Checked));
  } catch (const std::exception& e) {
    return e.what();
  }
  HandConsoleFilesToOwner(rt);
  return {};
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

void TestFaxServer(ConsoleSession& s) {
  Process& rt = s.rt;
  const std::string server = Trim(rt.settings.text(S::MSFaxServer_Text));
  if (!server.empty() && !EqualsIgnoreCase(server, ComputerName())) {
    s.prompter.Inform(PromptKind::Error, std::string(kFaxNotFound));
    return;
  }
  // A queue whose settings cannot be written cannot take faxes either.
  if (!WriteIdentity(rt).empty()) {
    s.prompter.Inform(PromptKind::Error, std::string(kFaxNotFound));
    return;
  }
  s.prompter.Inform(PromptKind::Info, std::string(kFaxFound));
}

void WriteFaxIdentityChoice(ConsoleSession& s) {
  const std::string error = WriteIdentity(s.rt);
  if (!error.empty()) s.rt.log.StatusText = error;
}

std::string FaxCoverPageFolder(const Process& rt) {
  return JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvFaxQueue), "Common Coverpages");
}

void OpenFaxCoverPage(ConsoleSession& s) {
  Process& rt = s.rt;
  const std::string folder = FaxCoverPageFolder(rt);
  // The name is one file of the folder, never a path out of it.
  const std::string name = ConfinedComponent(Trim(rt.settings.text(S::FaxCoverPage_Text)) + ".cov");
  const std::string local = JoinPath(JoinPath(folder, LocaleLanguageCode() + "-" + LocaleCountryCode()), name);
  const std::string common = JoinPath(folder, name);
  if (IsFile(local)) {
    s.shell.ShowInFolder(local);
  } else if (IsFile(common)) {
    s.shell.ShowInFolder(common);
  } else {
    std::error_code ec;
    fs::create_directories(folder, ec);
    s.shell.Open(folder);
  }
}

void PreviewDialledNumber(ConsoleSession& s, std::string_view control) {
  Process& rt = s.rt;
  Settings& set = rt.settings;
  if (control == "TestNumber2") {
    set.set(S::TestResult2_Caption, SmsToInternational(rt, set.text(S::TestNumber2_Text)));
  } else if (control == "TestNumber1") {
    set.set(S::testresult1_Caption, FaxToInternational(rt, set.text(S::TestNumber1_Text)));
  } else if (control == "TestNumber") {
    set.set(S::TestResult_Caption, FaxToInternational(rt, set.text(S::TestNumber_Text)));
  } else if (control == "MSFaxTestNumber") {
    set.set(S::testresult4_Caption, NormaliseFaxNumber(set, set.text(S::MSFaxTestNumber_Text)));
  }
}

bool IsSharedAccountControl(std::string_view control) {
  return StartsWith(control, "Tovrin") || StartsWith(control, "Orlenda") || control == "TestNumber" ||
         control == "TestNumber1";
}

void MirrorSharedAccount(ConsoleSession& s) {
  Process& rt = s.rt;
  Settings& set = rt.settings;
  // The SMS service's value first, the mail-to-fax service's second.
  static const std::pair<TextSetting, TextSetting> texts[] = {
      {S::TovrinCountryCode_Text, S::OrlendaCountryCode_Text},
      {S::TovrinAreaPrefix_Text, S::OrlendaAreaPrefix_Text},
      {S::TovrinInternationalAccess_Text, S::OrlendaInternationalAccess_Text},
      {S::TestNumber1_Text, S::TestNumber_Text},
  };
  static const std::pair<BoolSetting, BoolSetting> checks[] = {
      {S::TovrinAcknowledge_Checked, S::OrlendaAcknowledge_Checked},
      {S::TovrinConfirmDelivery_Checked, S::OrlendaConfirmDelivery_Checked},
      {S::TovrinNotifyErrors_Checked, S::OrlendaNotifyErrors_Checked},
  };
  const bool smsTab = s.view.SetupTab == "SMS";
  const bool faxTab = s.view.SetupTab == "Fax";
  if (smsTab || faxTab) {
    for (const auto& [sms, fax] : texts) {
      if (smsTab) set.set(fax, set.text(sms));
      else set.set(sms, set.text(fax));
    }
    for (const auto& [sms, fax] : checks) {
      if (smsTab) set.setChecked(fax, set.checked(sms));
      else set.setChecked(sms, set.checked(fax));
    }
  }
  if (set.checked(S::UseZORVFax_Checked)) PreviewDialledNumber(s, "TestNumber");
}

}  // namespace zorv
