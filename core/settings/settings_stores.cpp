#include "core/settings/settings_stores.h"

#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/settings/locale_functions.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_store_ini.h"
#include "core/settings/settings_store_xml.h"

namespace zorv {
namespace {

constexpr std::string_view kLanguageList = "EN FR DE ES IT PT NL DK NO SV FI EL PO CZ RU CN JP IN KR ID IL ";

std::string& Cache(Process& rt, StoreId id) { return rt.stores.Cache[static_cast<int>(id)]; }

bool UpToDate(const Process& rt, StoreId id) {
  return StoreCacheText(rt, id) == rt.stores.Cache[static_cast<int>(id)];
}

bool UsesXml(const Process& rt, StoreId id) { return rt.Storage != StorageMode::Ini && StoreInfoOf(id).xmlCapable; }

Outcome Restore(Process& rt, StoreId id) {
  if (UsesXml(rt, id)) return LoadStorageXml(rt, id);
  RestoreIniStore(rt, id);
  return {};
}

Outcome Save(Process& rt, StoreId id) { return UsesXml(rt, id) ? SaveStorageXml(rt, id) : SaveIniStore(rt, id); }

// Remembers what was loaded and, in a job, says so in the log.
void Loaded(Process& rt, const JobState& job, StoreId id) {
  Cache(rt, id) = StoreCacheText(rt, id);
  if (job.identity.UserName.empty()) return;
  std::string text(StoreInfoOf(id).logText);
  if (id == StoreId::FormLanguage) text += Cache(rt, id);
  else if (id != StoreId::SelectedForms) text += StoreFile(rt, id);
  WriteLog(rt, text, LogDebug5);
}

// The console lists every form number, so that each can be named.
void PadFormList(Process& rt) {
  auto items = rt.settings.lines(S::Form_Items);
  if (items.size() >= 99) return;
  for (std::size_t n = items.size() + 1; n <= 99; ++n)
    items.push_back(PadLeft(std::to_string(n), 2, '0') + ". Enter Form Name here.....");
  rt.settings.setLines(S::Form_Items, items);
  SaveGlobalSettings(rt);
  SaveFormNames(rt);
}

// Blank locale settings of a database installation take the locale's values.
void FillLocaleSettings(Process& rt) {
  Settings& s = rt.settings;
  if (s.text(S::DefaultLanguage_Text).empty()) {
    std::string abbrev = LocaleLanguageAbbrev();
    bool listed = abbrev.size() == 2 && kLanguageList.find(abbrev + " ") != std::string_view::npos;
    s.set(S::DefaultLanguage_Text, listed ? abbrev : "EN", SettingOrigin::Restore);
  }
  if (Trim(s.text(S::DefaultCurrency_Text)).empty())
    s.set(S::DefaultCurrency_Text, LocaleCurrencySymbol(), SettingOrigin::Restore);
  if (s.text(S::DefaultDateSequence_Text).empty())
    s.set(S::DefaultDateSequence_Text, LocaleDateSequence(), SettingOrigin::Restore);
}

}  // namespace

Outcome ReadFormLanguageSettings(Process& rt, const JobState& job) {
  if (UpToDate(rt, StoreId::FormLanguage)) return {};
  ClearFormSettings(rt);
  Outcome read = Restore(rt, StoreId::FormLanguage);
  rt.services.RestorePrinterChecks(rt, job);
  Loaded(rt, job, StoreId::FormLanguage);
  if (IsConsoleProcess(rt, job)) PadFormList(rt);
  return read;
}

Outcome ReadFormSettings(Process& rt, JobState& job) {
  if (UpToDate(rt, StoreId::Form)) return {};
  ResetFormSettings(rt);
  Outcome read = Restore(rt, StoreId::Form);
  SelectCurrentFormDefinition(rt, job);
  UnpackBarcodeLists(rt);
  Loaded(rt, job, StoreId::Form);
  return read;
}

Outcome ReadGlobalSettings(Process& rt, const JobState& job) {
  if (UpToDate(rt, StoreId::Global)) return {};
  Outcome read = Restore(rt, StoreId::Global);
  if (rt.Storage == StorageMode::Database) FillLocaleSettings(rt);
  DeriveFromGlobalSettings(rt);
  Loaded(rt, job, StoreId::Global);
  return read;
}

Outcome ReadFormNames(Process& rt, const JobState& job) {
  if (UpToDate(rt, StoreId::FormNames)) return {};
  Outcome read = Restore(rt, StoreId::FormNames);
  DeriveFromGlobalSettings(rt);
  Loaded(rt, job, StoreId::FormNames);
  return read;
}

Outcome ReadUserPrinterSettings(Process& rt, const JobState& job) {
  if (UpToDate(rt, StoreId::UserPrinters)) return {};
  RestoreIniStore(rt, StoreId::UserPrinters);
  rt.services.RestorePrinterChecks(rt, job);
  Loaded(rt, job, StoreId::UserPrinters);
  return {};
}

Outcome ReadSelectedForms(Process& rt, const JobState& job) {
  if (UpToDate(rt, StoreId::SelectedForms)) return {};
  RestoreIniStore(rt, StoreId::SelectedForms);
  Loaded(rt, job, StoreId::SelectedForms);
  return {};
}

Outcome SaveFormLanguageSettings(Process& rt, const JobState& job) {
  rt.services.SavePrinterChecks(rt, job);
  return Save(rt, StoreId::FormLanguage);
}

Outcome SaveFormSettings(Process& rt, JobState& job) {
  PackBarcodeLists(rt);
  Outcome stored = Save(rt, StoreId::Form);
  Outcome tables = SaveCurrentFormTables(rt, job);
  return stored.failed() ? stored : tables;
}

Outcome SaveGlobalSettings(Process& rt) { return Save(rt, StoreId::Global); }
Outcome SaveFormNames(Process& rt) { return Save(rt, StoreId::FormNames); }
Outcome SaveSelectedForms(Process& rt) { return SaveIniStore(rt, StoreId::SelectedForms); }

Outcome ReadStore(Process& rt, JobState& job, StoreId id) {
  switch (id) {
    case StoreId::FormLanguage: return ReadFormLanguageSettings(rt, job);
    case StoreId::Form: return ReadFormSettings(rt, job);
    case StoreId::Global: return ReadGlobalSettings(rt, job);
    case StoreId::FormNames: return ReadFormNames(rt, job);
    case StoreId::UserPrinters: return ReadUserPrinterSettings(rt, job);
    case StoreId::SelectedForms: return ReadSelectedForms(rt, job);
  }
  return {};
}

Outcome SaveStore(Process& rt, JobState& job, StoreId id) {
  switch (id) {
    case StoreId::FormLanguage: return SaveFormLanguageSettings(rt, job);
    case StoreId::Form: return SaveFormSettings(rt, job);
    case StoreId::Global: return SaveGlobalSettings(rt);
    case StoreId::FormNames: return SaveFormNames(rt);
    case StoreId::UserPrinters: return SaveIniStore(rt, id);
    case StoreId::SelectedForms: return SaveSelectedForms(rt);
  }
  return {};
}

}  // namespace zorv
