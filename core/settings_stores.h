// The six settings stores: readers that reload only on a change of file or
// company, and the savers.
#pragma once

#include "core/runtime.h"

namespace zorv {

void ReadFormLanguageSettings(Runtime& rt);
void ReadFormSettings(Runtime& rt);
void ReadGlobalSettings(Runtime& rt);
void ReadFormNames(Runtime& rt);
void ReadUserPrinterSettings(Runtime& rt);
void ReadSelectedForms(Runtime& rt);
void SaveFormLanguageSettings(Runtime& rt);
void SaveFormSettings(Runtime& rt);
void SaveGlobalSettings(Runtime& rt);
void SaveFormNames(Runtime& rt);
void SaveSelectedForms(Runtime& rt);

// The per-form controls at their defaults; the language part alone.
void ResetFormSettings(Runtime& rt);
void ClearFormSettings(Runtime& rt);

// Sets the file names of the per-form stores for form `NN` and language `LL`.
void SetFormStoreFiles(Runtime& rt, const std::string& formNumber, const std::string& language);

// The user's default locale.
std::string LocaleCurrencySymbol();
std::string LocaleLanguageAbbrev();
std::string LocaleCountryCode();
std::string LocaleLanguageCode();

}  // namespace zorv
