#include "core/startup/company_switch.h"

#include "core/startup/brand_selection.h"
#include "core/settings/settings_store_files.h"

#include "common/folder_names.h"
#include "common/scoped_flag.h"
#include "common/text/text_helpers.h"
#include "core/tables/command_table.h"
#include "core/tables/company_table.h"
#include "core/tables/form_definitions.h"
#include "core/log/job_log.h"
#include "core/neighbour_operations.h"
#include "core/settings/settings_stores.h"
#include "core/tables/users_table.h"

namespace zorv {
namespace {

std::string CurrentFormNumber(const Process& rt) { return PadLeft(std::to_string(rt.CurrentFormIndex + 1), 2, '0'); }

// What selecting a form does without a window: the per-form stores of the
// current form in the job's (or default) language are read afresh.
void ReadCurrentForm(Runtime& rt) {
  std::string language = rt.job.CurrentLanguage;
  if (language.empty()) language = rt.settings.text(S::DefaultLanguage_Text);
  SetFormStoreFiles(rt, CurrentFormNumber(rt), language);
  ReadFormSettings(rt, rt.job);
  ReadFormLanguageSettings(rt, rt.job);
  ReadGlobalSettings(rt, rt.job);
  ReadFormNames(rt, rt.job);
  // The next ReadForm reads its template from the new company or data set,
  // even for the form and language it read last.
  rt.LastReadForm.clear();
  rt.LastReadLanguage.clear();
}

}  // namespace

void LoadSelectedCompany(Runtime& rt) {
  if (!rt.job.identity.UserName.empty())
    WriteLog(rt, "Change company to " + rt.settings.text(S::CompanyBase_Text), LogDebug4);
  const ScopedFlag switching(rt.SwitchInProgress);
  ClearStoreCaches(rt);
  ReadGlobalSettings(rt, rt.job);
  ReadFormNames(rt, rt.job);
  ReadFormLanguageSettings(rt, rt.job);
  ReadFormSettings(rt, rt.job);
  // A job not yet given its owner's printers reads them now.
  if (StoreFile(rt, StoreId::UserPrinters).empty()) SetUserPrinterStoreFile(rt, rt.job.identity.JobOwnerLower);
  ReadUserPrinterSettings(rt, rt.job);
  ReadSelectedForms(rt, rt.job);

  LoadCompany(rt, rt.job);
  SetDefaultUserFromMailAccount(rt);
  rt.users.UsersTableKey.clear();
  LoadUsers(rt, rt.job, "");
  LoadCommands(rt, rt.job);
  LoadFormDefinition(rt, rt.job, "01");

  rt.CurrentFormIndex = 0;
  ReadCurrentForm(rt);
  ReapplyBrandProfile(rt);
}

void SwitchToCompany(Runtime& rt, const std::string& company) {
  rt.settings.set(S::CompanyBase_Text, company);
  LoadSelectedCompany(rt);
}

void SwitchDataSet(Runtime& rt, const std::string& entry) {
  // Saving the settings first must not start a second switch.
  if (rt.SwitchInProgress) return;
  const ScopedFlag switching(rt.SwitchInProgress);
  if (rt.settings.dirty()) SaveAllSettings(rt);
  const std::string target(entry == "IN" ? names::ZorvData1 : names::ZorvData);
  if (rt.DataSetFolder == target) return;
  rt.DataSetFolder = target;
  ReadCurrentForm(rt);
  // Each data set has its own company and command tables.
  LoadCompany(rt, rt.job);
  LoadCommands(rt, rt.job);
  LoadFormDefinition(rt, rt.job, CurrentFormNumber(rt));
}

void SelectJobCompany(Runtime& rt) {
  const std::string& routed = rt.job.identity.RoutedCompany;
  if (ToLower(rt.settings.text(S::CompanyBase_Text)) == ToLower(routed)) return;
  WriteLog(rt, "Search for redmon_company " + routed, LogDebug5);
  if (routed.empty()) return;
  for (const auto& item : rt.settings.lines(S::CompanyBase_Items)) {
    if (ToLower(item) != ToLower(routed)) continue;
    if (rt.settings.text(S::CompanyBase_Text) != item) SwitchToCompany(rt, item);
    return;
  }
}

}  // namespace zorv
