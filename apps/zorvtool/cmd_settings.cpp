// One value of a settings store, read or written as the console would, in
// whatever storage mode the program folder (SCRIVANEZORV_HOME) is in.
#include <iostream>
#include <optional>

#include "apps/zorvtool/tool_commands.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_store_ini.h"
#include "core/settings/settings_stores.h"

namespace zorv::tool {
namespace {

constexpr std::string_view kUsage =
    "get|set|save [STORE] CONTROL.PROPERTY [VALUE] [--form NN] [--lang LL] [--company NAME] [--dataset in|out] "
    "[--user USER] [--reveal]\n"
    "    STORE: global, formnames, form, formlanguage, userprinters, selectedforms (or FormStorage2, ...);\n"
    "    without it, the store that holds the setting. save without a value saves the store as read.";

struct StoreAlias {
  std::string_view alias;
  StoreId id;
};
constexpr StoreAlias kAliases[] = {
    {"global", StoreId::Global},         {"formnames", StoreId::FormNames},
    {"form", StoreId::Form},             {"formlanguage", StoreId::FormLanguage},
    {"userprinters", StoreId::UserPrinters}, {"selectedforms", StoreId::SelectedForms},
};

std::optional<StoreId> StoreNamed(std::string_view text) {
  for (const auto& a : kAliases)
    if (EqualsIgnoreCase(a.alias, text)) return a.id;
  try {
    return StoreByComponent(text);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

// The store a setting lives in, the global one first.
std::optional<StoreId> StoreOf(const SettingDeclaration& d) {
  for (StoreId id : {StoreId::Global, StoreId::FormNames, StoreId::Form, StoreId::FormLanguage,
                     StoreId::UserPrinters, StoreId::SelectedForms})
    if (d.stores & StoreInfoOf(id).bit) return id;
  return std::nullopt;
}

int Fail(const std::string& message) {
  std::cerr << "settings: " << message << "\n";
  return 2;
}

int Run(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  std::string form = "01", language, company, dataset, user;
  bool reveal = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    if (a == "--form") ok = next(form);
    else if (a == "--lang") ok = next(language);
    else if (a == "--company") ok = next(company);
    else if (a == "--dataset") ok = next(dataset);
    else if (a == "--user") ok = next(user);
    else if (a == "--reveal") reveal = true;
    else words.push_back(a);
    if (!ok) return Usage("settings");
  }
  if (words.empty()) return Usage("settings");
  const std::string verb = words[0];
  words.erase(words.begin());
  if (verb != "get" && verb != "set" && verb != "save") return Usage("settings");

  std::optional<StoreId> store;
  if (!words.empty() && words[0].find('.') == std::string::npos) {
    store = StoreNamed(words[0]);
    if (!store) return Fail("no store " + words[0]);
    words.erase(words.begin());
  }
  const SettingDeclaration* setting = nullptr;
  if (!words.empty()) {
    setting = FindSetting(words[0]);
    if (!setting) return Fail("no setting " + words[0]);
    if (!store) store = StoreOf(*setting);
    if (!store || !FindStoreKey(*store, setting->name))
      return Fail(std::string(setting->name) + " is not kept in that store");
  }
  const std::size_t values = verb == "get" ? 0 : (verb == "set" ? 1 : (setting ? 1 : 0));
  if (verb != "save" && !setting) return Usage("settings");
  if (!store || words.size() != (setting ? 1 : 0) + values) return Usage("settings");

  JobState job;
  auto rt = MakeToolProcess(&job);
  // Not the console: reading a store here never rewrites another.
  rt->Parameters = args;
  if (!company.empty()) rt->settings.set(S::CompanyBase_Text, company);
  if (EqualsIgnoreCase(dataset, "in")) rt->DataSetFolder = std::string(names::ZorvData1);
  ReadGlobalSettings(*rt, job);
  if (Trim(rt->settings.text(S::UserPath_Text)).empty())
    rt->settings.set(S::UserPath_Text, rt->folders.DataRoot + std::string(names::UserData));
  if (language.empty()) language = DefaultIfBlank(rt->settings.text(S::DefaultLanguage_Text), "EN");
  SetFormStoreFiles(*rt, PadLeft(form, 2, '0'), language);
  if (*store == StoreId::UserPrinters) {
    if (user.empty()) return Fail("the user's printers need --user");
    job.identity.JobOwnerLower = ToLower(user);
    SetUserPrinterStoreFile(*rt, job.identity.JobOwnerLower);
  }
  ReadStore(*rt, job, *store);

  if (verb == "get") {
    const bool secret = (setting->flags & FlagSecret) && !reveal;
    std::cout << (secret ? std::string("********") : rt->settings.stored(*setting)) << "\n";
    return 0;
  }
  if (setting) rt->settings.setStored(*setting, words.back(), SettingOrigin::User);
  if (Outcome saved = SaveStore(*rt, job, *store); saved.failed()) return Fail(saved.Failure);
  return 0;
}

const ToolCommandRegistrar settingsCommand{{"settings", kUsage, Run}};

}  // namespace
}  // namespace zorv::tool
