// The six settings stores: readers that reload only on a change of file or
// company, the savers, and the restore and save handlers that derive values
// from what was loaded. Where each store lives: settings_store_files.h.
#pragma once

#include "common/outcome.h"
#include "core/runtime.h"
#include "core/settings/settings_store_state.h"

namespace zorv {

// The readers load what they can; they fail when the settings row of the
// store could not be read (the store then loads from its files).
Outcome ReadFormLanguageSettings(Process& rt, const JobState& job);
Outcome ReadFormSettings(Process& rt, JobState& job);
Outcome ReadGlobalSettings(Process& rt, const JobState& job);
Outcome ReadFormNames(Process& rt, const JobState& job);
Outcome ReadUserPrinterSettings(Process& rt, const JobState& job);
Outcome ReadSelectedForms(Process& rt, const JobState& job);
// The savers fail when a store could not be written.
Outcome SaveFormLanguageSettings(Process& rt, const JobState& job);
Outcome SaveFormSettings(Process& rt, JobState& job);
Outcome SaveGlobalSettings(Process& rt);
Outcome SaveFormNames(Process& rt);
Outcome SaveSelectedForms(Process& rt);
// The reader and the saver of one store; the user's printers are written as
// the client viewer writes its own file.
Outcome ReadStore(Process& rt, JobState& job, StoreId id);
Outcome SaveStore(Process& rt, JobState& job, StoreId id);

// What runs after a store was restored or saved; callers that refresh what
// is derived outside a restore or save run them too.
// After the global store: the certificate password unscrambled, the
// mail-to-fax domain, the connection texts, the first brand's form names.
void DeriveFromGlobalSettings(Process& rt);
// After the per-form store: the colour table of the current form.
void SelectCurrentFormDefinition(Process& rt, JobState& job);
// After the per-form store was saved: the printer checks and the colour table.
Outcome SaveCurrentFormTables(Process& rt, JobState& job);

// The barcode check lists and their stored captions.
void UnpackBarcodeLists(Process& rt);
void PackBarcodeLists(Process& rt);

// The per-form controls at their defaults; the language part alone.
void ResetFormSettings(Process& rt);
void ClearFormSettings(Process& rt);

// Sets the file names of the per-form stores for form `NN` and language `LL`.
void SetFormStoreFiles(Process& rt, const std::string& formNumber, const std::string& language);

// The user's default locale; each gives its fallback ("AUD", "EN", "NL",
// "NL") when the locale does not say.
std::string LocaleCurrencySymbol();
std::string LocaleLanguageAbbrev();
std::string LocaleCountryCode();
std::string LocaleLanguageCode();

}  // namespace zorv
