#include "core/settings/form_template_loading.h"

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/scoped_flag.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/settings/settings_stores.h"

namespace zorv {
namespace {

std::string TwoDigits(int n) { return PadLeft(std::to_string(n), 2, '0'); }

}  // namespace

std::optional<FormTemplateRead> LoadFormTemplate(Runtime& rt, int formNumber, const std::string& languageIn,
                                                 int caller) {
  Settings& s = rt.settings;
  if (rt.brand.BrandMode == BrandKind::Invoice) {
    formNumber = 1;
    s.set(S::Form_Text, rt.brand.BrandSubMode == 2 ? "Invoice" : "Bilvane");
  }
  std::string language = languageIn;
  if (TwoDigits(formNumber) == rt.LastReadForm && language == rt.LastReadLanguage && !rt.LastReadLanguage.empty())
    return std::nullopt;
  if (language.empty()) language = s.text(S::DefaultLanguage_Text);
  WriteLog(rt, "ReadForm(" + TwoDigits(formNumber) + ",'" + language + "') from " + std::to_string(caller), LogDebug4);

  const std::vector<std::string> forms = s.lines(S::Form_Items);
  rt.CurrentFormIndex = (formNumber >= 1 && static_cast<std::size_t>(formNumber) <= forms.size()) ? formNumber - 1 : 0;
  SetFormStoreFiles(rt, TwoDigits(rt.CurrentFormIndex + 1), language);
  rt.services.RestorePrinterChecks(rt, rt.job);
  SelectCurrentFormDefinition(rt, rt.job);

  {
    const ScopedFlag switching(rt.SwitchInProgress);
    ReadFormSettings(rt, rt.job);
    ReadFormLanguageSettings(rt, rt.job);
    ReadGlobalSettings(rt, rt.job);
    ReadFormNames(rt, rt.job);
    if (Trim(s.text(S::UserPath_Text)).empty())
      s.set(S::UserPath_Text, JoinPath(rt.folders.DataRoot, names::UserData));
    if (Trim(s.text(S::BilvaneAttachments_Text)).empty())
      s.set(S::BilvaneAttachments_Text, JoinPath(rt.folders.DataRoot, names::SupportingDocuments));
  }

  rt.LastReadForm = TwoDigits(formNumber);
  rt.LastReadLanguage = language;
  const std::vector<std::string> names = s.lines(S::Form_Items);
  if (static_cast<std::size_t>(formNumber) >= 1 && static_cast<std::size_t>(formNumber) <= names.size())
    s.set(S::Form_Text, names[formNumber - 1]);
  return FormTemplateRead{TwoDigits(formNumber), language};
}

}  // namespace zorv
