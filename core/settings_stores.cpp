#include "core/settings_stores.h"

namespace zorv {

// The stores are read and written once the INI, XML and database stores are
// built; until then every setting keeps its declared default.
void ReadFormLanguageSettings(Runtime&) {}
void ReadFormSettings(Runtime&) {}
void ReadGlobalSettings(Runtime&) {}
void ReadFormNames(Runtime&) {}
void ReadUserPrinterSettings(Runtime&) {}
void ReadSelectedForms(Runtime&) {}
void SaveFormLanguageSettings(Runtime&) {}
void SaveFormSettings(Runtime&) {}
void SaveGlobalSettings(Runtime&) {}
void SaveFormNames(Runtime&) {}
void SaveSelectedForms(Runtime&) {}
void ResetFormSettings(Runtime&) {}
void ClearFormSettings(Runtime&) {}
void SetFormStoreFiles(Runtime&, const std::string&, const std::string&) {}
std::string LocaleCurrencySymbol() { return "AUD"; }
std::string LocaleLanguageAbbrev() { return "EN"; }
std::string LocaleCountryCode() { return "NL"; }
std::string LocaleLanguageCode() { return "NL"; }

}  // namespace zorv
