#include "core/startup/startup_settings.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "core/settings/locale_functions.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"

namespace zorv {

namespace fs = std::filesystem;

void ReadStartupModes(Process& rt, const CommandLine& line) {
  Settings& s = rt.settings;
  const std::string dataBase = JoinPath(rt.folders.ProgramFolder, names::ZorvData);
  std::error_code ec;
  const std::string companies = JoinPath(dataBase, names::CompaniesFileName);
  if (fs::exists(companies, ec)) {
    std::ifstream in(companies);
    std::vector<std::string> items;
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (items.empty() && l.empty()) continue;  // the first item is the company chosen by number
      items.push_back(l);
    }
    s.setLines(S::CompanyBase_Items, items);
    if (line.Parameters.size() == 1 && line.FirstIsNumber() && !items.empty())
      s.set(S::CompanyBase_Text, items.front());
  }
  ReadStorageMode(rt);
}

void NormaliseSeparatorSetting(Settings& s) {
  std::string sep = Trim(s.text(S::SepChar_Text));
  s.set(S::SepChar_Text, CharCount(sep) == 1 ? sep : "~");
}

// Blank locale-dependent settings get the locale's values, then are saved.
void FillLocaleDefaults(Process& rt) {
  Settings& s = rt.settings;
  bool filled = false;
  if (Trim(s.text(S::DefaultLanguage_Text)).empty()) {
    std::string abbrev = LocaleLanguageAbbrev();
    s.set(S::DefaultLanguage_Text, IsLanguageCode(abbrev) ? abbrev : "EN");
    filled = true;
  }
  if (Trim(s.text(S::DefaultCurrency_Text)).empty()) {
    s.set(S::DefaultCurrency_Text, LocaleCurrencySymbol());
    filled = true;
  }
  if (Trim(s.text(S::DefaultDateSequence_Text)).empty()) {
    s.set(S::DefaultDateSequence_Text, LocaleDateSequence());
    filled = true;
  }
  if (filled) {
    SaveGlobalSettings(rt);
    SaveFormNames(rt);
  }
  bool dial = false;
  if (Trim(s.text(S::OrlendaCountryCode_Text)).empty()) {
    s.set(S::OrlendaCountryCode_Text, LocaleDialCode());
    s.set(S::TovrinCountryCode_Text, s.text(S::OrlendaCountryCode_Text));
    dial = true;
  }
  for (TextSetting setting : {S::MSFaxDefaultCountryCode_Text, S::SMSCountryCode_Text}) {
    if (Trim(s.text(setting)).empty()) {
      s.set(setting, LocaleDialCode());
      dial = true;
    }
  }
  if (dial) {
    SaveGlobalSettings(rt);
    SaveFormNames(rt);
  }
  // A stored owner source other than its two items reads as the first.
  const std::string& source = s.text(S::JobOwnerSource_Text);
  if (source != "User Name" && source != "Machine Name") s.set(S::JobOwnerSource_Text, "User Name");
}

void DefaultUserFolders(Process& rt) {
  Settings& s = rt.settings;
  if (Trim(s.text(S::UserPath_Text)).empty())
    s.set(S::UserPath_Text, rt.folders.DataRoot + std::string(names::UserData));
  if (Trim(s.text(S::BilvaneAttachments_Text)).empty())
    s.set(S::BilvaneAttachments_Text, rt.folders.DataRoot + std::string(names::SupportingDocuments));
}

}  // namespace zorv
