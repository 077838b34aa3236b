/*
 * Makes a form template current for a job and copies a template's files to another form number.
 * Reading a form stores the form and language that were loaded, then passes the template's default
 * mail and fax recipients to the same classification that document commands go through. Copying
 * works purely on file names in the form folder and does not touch the job.
 */
#include "jobengine/output/form_templates.h"

#include <filesystem>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/tables/recipient_addresses.h"
#include "core/settings/form_template_loading.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "jobengine/analysis/command_classification.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The length of two matters to CopyFormSettings, which replaces exactly two characters. "00" is
// refused by the range.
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
  // Variables are expanded twice: first in the setting, then in whatever the users table returned.
  // The table is asked only when the expanded setting is not already a valid recipient.
  std::string value = ApplyVariables(rt, rt.job, rt.settings.text(setting), owner);
  if (!isValue(value)) value = GetUserField(rt.users, rt.job.identity.JobOwnerLower, value, field);
  value = Trim(ApplyVariables(rt, rt.job, value, owner));
  if (!value.empty()) ClassifyCommandValue(rt, value, 0, false);
}

void ClassifyDefaultRecipients(Runtime& rt) {
  ClassifyDefaultRecipient(rt, S::EmailTO_Text, "emailaddress", IsRecipientList);
  // The raw setting is compared, before any variable is expanded. The mail recipient has been
  // classified by then and is not affected.
  if (rt.settings.text(S::FaxNumberTo_Text) == kNoTo) return;
  ClassifyDefaultRecipient(rt, S::FaxNumberTo_Text, "faxnumber", IsFaxNumber);
}

// A missing source leaves an existing target file as it is.
void CopyIfPresent(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::is_regular_file(from, ec)) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

}  // namespace

std::string FormFolder(const Process& rt) { return JoinPath(rt.folders.DataRoot, rt.DataSetFolder); }

void ReadForm(Runtime& rt, int formNumber, const std::string& language, int caller) {
  // Without a result the current form and language stay, but the recipients are still classified
  // below.
  if (const std::optional<FormTemplateRead> read = LoadFormTemplate(rt, formNumber, language, caller)) {
    rt.job.CurrentForm = read->Form;
    rt.job.CurrentLanguage = read->Language;
  }
  ClassifyDefaultRecipients(rt);
}

void CopyFormSettings(const Process& rt, const std::string& source, const std::string& target) {
  if (!IsFormNumberText(source) || !IsFormNumberText(target)) return;
  const fs::path folder(FormFolder(rt));
  const std::string stem = rt.brand.FilePrefix + "form";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    // Copies made during the loop carry the target number, so they do not match here if the
    // listing happens to show them.
    if (!StartsWithIgnoreCase(name, stem + source)) continue;
    if (!EndsWithIgnoreCase(name, ".ini") && !EndsWithIgnoreCase(name, ".xml")) continue;
    std::string copy = name;
    // Only the two digits after the stem change: with source 01 and target 07, "form01en.ini"
    // becomes "form07en.ini" behind the same prefix.
    copy.replace(stem.size(), 2, target);
    CopyIfPresent(entry.path(), folder / copy);
  }
  for (const char* ext : {".txt", ".xml"})
    CopyIfPresent(folder / (rt.brand.FilePrefix + "colours" + source + ext),
                  folder / (rt.brand.FilePrefix + "colours" + target + ext));
}

}  // namespace zorv
