#include "jobengine/output/form_templates.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/scoped_flag.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/tables/recipient_addresses.h"
#include "core/settings/settings_stores.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "jobengine/analysis/command_classification.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string TwoDigits(int n) { return PadLeft(std::to_string(n), 2, '0'); }

bool IsFormNumberText(const std::string& text) {
  if (text.size() != 2 || !IsInteger(text)) return false;
  const long long n = ToIntDef(text, 0);
  return n >= 1 && n <= 99;
}

// The template's default recipients, classified as if the document had
// carried them.
void ClassifyDefaultRecipient(Runtime& rt, TextSetting setting, std::string_view field,
                              bool (*isValue)(std::string_view)) {
  const std::string owner = rt.job.identity.VariablesOwner;
  std::string value = ApplyVariables(rt, rt.job, rt.settings.text(setting), owner);
  if (!isValue(value)) value = GetUserField(rt.users, rt.job.identity.JobOwnerLower, value, field);
  value = Trim(ApplyVariables(rt, rt.job, value, owner));
  if (!value.empty()) ClassifyCommandValue(rt, value, 0, false);
}

void ClassifyDefaultRecipients(Runtime& rt) {
  ClassifyDefaultRecipient(rt, S::EmailTO_Text, "emailaddress", IsRecipientList);
  if (rt.settings.text(S::FaxNumberTo_Text) == kNoTo) return;
  ClassifyDefaultRecipient(rt, S::FaxNumberTo_Text, "faxnumber", IsFaxNumber);
}

void CopyIfPresent(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::is_regular_file(from, ec)) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

}  // namespace

std::string FormFolder(const Runtime& rt) { return JoinPath(rt.folders.DataRoot, rt.DataSetFolder); }

void ReadForm(Runtime& rt, int formNumber, const std::string& languageIn, int caller) {
  Settings& s = rt.settings;
  if (rt.brand.BrandMode == BrandKind::Invoice) {
    formNumber = 1;
    s.set(S::Form_Text, rt.brand.BrandSubMode == 2 ? "Invoice" : "Bilvane");
  }
  std::string language = languageIn;
  if (TwoDigits(formNumber) == rt.LastReadForm && language == rt.LastReadLanguage && !rt.LastReadLanguage.empty()) {
    ClassifyDefaultRecipients(rt);
    return;
  }
  if (language.empty()) language = s.text(S::DefaultLanguage_Text);
  WriteLog(rt, "ReadForm(" + TwoDigits(formNumber) + ",'" + language + "') from " + std::to_string(caller), LogDebug4);

  const std::vector<std::string> forms = s.lines(S::Form_Items);
  rt.CurrentFormIndex = (formNumber >= 1 && static_cast<std::size_t>(formNumber) <= forms.size()) ? formNumber - 1 : 0;
  SetFormStoreFiles(rt, TwoDigits(rt.CurrentFormIndex + 1), language);
  rt.services.RestorePrinterChecks(rt);
  SelectCurrentFormDefinition(rt, rt.job);

  {
    const ScopedFlag switching(rt.SwitchInProgress);
    ReadFormSettings(rt, rt.job);
    ReadFormLanguageSettings(rt);
    ReadGlobalSettings(rt, rt.job);
    ReadFormNames(rt, rt.job);
    if (Trim(s.text(S::UserPath_Text)).empty())
      s.set(S::UserPath_Text, JoinPath(rt.folders.DataRoot, names::UserData));
    if (Trim(s.text(S::BilvaneAttachments_Text)).empty())
      s.set(S::BilvaneAttachments_Text, JoinPath(rt.folders.DataRoot, names::SupportingDocuments));
  }

  rt.LastReadForm = TwoDigits(formNumber);
  rt.LastReadLanguage = language;
  rt.job.CurrentForm = TwoDigits(formNumber);
  rt.job.CurrentLanguage = language;
  const std::vector<std::string> names = s.lines(S::Form_Items);
  if (static_cast<std::size_t>(formNumber) >= 1 && static_cast<std::size_t>(formNumber) <= names.size())
    s.set(S::Form_Text, names[formNumber - 1]);
  ClassifyDefaultRecipients(rt);
}

void CopyFormSettings(Runtime& rt, const std::string& source, const std::string& target) {
  if (!IsFormNumberText(source) || !IsFormNumberText(target)) return;
  const fs::path folder(FormFolder(rt));
  const std::string stem = rt.brand.FilePrefix + "form";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (!StartsWithIgnoreCase(name, stem + source)) continue;
    if (!EndsWithIgnoreCase(name, ".ini") && !EndsWithIgnoreCase(name, ".xml")) continue;
    std::string copy = name;
    copy.replace(stem.size(), 2, target);
    CopyIfPresent(entry.path(), folder / copy);
  }
  for (const char* ext : {".txt", ".xml"})
    CopyIfPresent(folder / (rt.brand.FilePrefix + "colours" + source + ext),
                  folder / (rt.brand.FilePrefix + "colours" + target + ext));
}

}  // namespace zorv
