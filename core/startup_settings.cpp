#include "core/startup_settings.h"

#include <filesystem>
#include <fstream>

#include "common/folder_names.h"
#include "common/path_rules.h"
#include "common/system_info.h"
#include "common/text_helpers.h"
#include "core/locale_functions.h"
#include "core/settings_store_files.h"
#include "core/settings_stores.h"

namespace zorv {

namespace fs = std::filesystem;

void ReadStartupModes(Runtime& rt, const CommandLine& line) {
  Settings& s = rt.settings;
  const std::string dataBase = JoinPath(rt.folders.ProgramFolder, names::ZorvData);
  std::error_code ec;
  const std::string companies = JoinPath(dataBase, names::CompaniesFileName);
  if (fs::exists(companies, ec)) {
    std::ifstream in(companies);
    std::string l, items;
    while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      items += (items.empty() ? "" : "\n") + l;
    }
    s.set("CompanyBase.Items", items);
    if (line.Parameters.size() == 1 && line.FirstIsNumber() && !items.empty())
      s.set("CompanyBase.Text", items.substr(0, items.find('\n')));
  }
  ReadStorageMode(rt);
}

// Settings derived once the global settings are read.
void DeriveGlobalOptions(Runtime& rt) {
  Settings& s = rt.settings;
  rt.GhostscriptFitOption = s.checked("PDFFitPage.Checked") ? "-dPDFFitPage " : "";
  std::string sep = Trim(s.text("SepChar.Text"));
  s.set("SepChar.Text", CharCount(sep) == 1 ? sep : "~");
  rt.PdfxOption = s.checked("pdfxx.Checked") ? "-dPDFX=true" : "";
  if (s.checked("pdfax.Checked")) rt.PdfxOption = "-dPDFA";
  rt.PDFEmbedX = s.checked("PDFEmbed.Checked") ? " -dEmbedAllFonts=true " : "";
}

// Blank locale-dependent settings get the locale's values, then are saved.
void FillLocaleDefaults(Runtime& rt) {
  Settings& s = rt.settings;
  bool filled = false;
  if (Trim(s.text("DefaultLanguage.Text")).empty()) {
    std::string abbrev = LocaleLanguageAbbrev();
    s.set("DefaultLanguage.Text", IsLanguageCode(abbrev) ? abbrev : "EN");
    filled = true;
  }
  if (Trim(s.text("DefaultCurrency.Text")).empty()) {
    s.set("DefaultCurrency.Text", LocaleCurrencySymbol());
    filled = true;
  }
  if (Trim(s.text("DefaultDateSequence.Text")).empty()) {
    s.set("DefaultDateSequence.Text", LocaleDateSequence());
    filled = true;
  }
  if (filled) {
    SaveGlobalSettings(rt);
    SaveFormNames(rt);
  }
  bool dial = false;
  if (Trim(s.text("OrlendaCountryCode.Text")).empty()) {
    s.set("OrlendaCountryCode.Text", LocaleDialCode());
    s.set("TovrinCountryCode.Text", s.text("OrlendaCountryCode.Text"));
    dial = true;
  }
  for (const char* name : {"MSFaxDefaultCountryCode.Text", "SMSCountryCode.Text"}) {
    if (Trim(s.text(name)).empty()) {
      s.set(name, LocaleDialCode());
      dial = true;
    }
  }
  if (dial) {
    SaveGlobalSettings(rt);
    SaveFormNames(rt);
  }
  // A stored owner source other than its two items reads as the first.
  const std::string& source = s.text("JobOwnerSource.Text");
  if (source != "User Name" && source != "Machine Name") s.set("JobOwnerSource.Text", "User Name");
}

void DefaultUserFolders(Runtime& rt) {
  Settings& s = rt.settings;
  if (Trim(s.text("UserPath.Text")).empty()) s.set("UserPath.Text", rt.folders.DataRoot + std::string(names::UserData));
  if (Trim(s.text("BilvaneAttachments.Text")).empty())
    s.set("BilvaneAttachments.Text", rt.folders.DataRoot + std::string(names::SupportingDocuments));
}

}  // namespace zorv
