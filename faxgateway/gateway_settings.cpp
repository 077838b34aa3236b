#include "faxgateway/gateway_settings.h"

#include <sys/stat.h>

#include "common/files/settings_file.h"
#include "common/files/settings_file_update.h"
#include "common/text/text_helpers.h"
#include "common/text/text_scrambler.h"
#include "common/files/whole_file.h"
#include "faxgateway/locale_country_code.h"

namespace zorv::faxgateway {
namespace {

constexpr std::string_view kSection = "TForm1";
constexpr std::string_view kPasswordKey = "T37SMTPPassword_Text";

using Kind = SettingKind;

const SettingsFileKey<GatewaySettings> kKeys[] = {
    {"T37EmailAddressTo_Text", Kind::Text, &GatewaySettings::EmailAddressTo},
    {"T37EmailAddressFrom_Text", Kind::Text, &GatewaySettings::EmailAddressFrom},
    {"T37EmailSubject_Text", Kind::Text, &GatewaySettings::EmailSubject},
    {"T37EmailBody_Lines", Kind::Lines, &GatewaySettings::EmailBody},
    {"T37SMTPHost_Text", Kind::Text, &GatewaySettings::SmtpHost},
    {"T37SMTPUserID_Text", Kind::Text, &GatewaySettings::SmtpUserId},
    {"T37SMTPPort_Value", Kind::Number, &GatewaySettings::SmtpPort},
    {kPasswordKey, Kind::Secret, &GatewaySettings::SmtpPassword},
    {"T37UseJobEmail_Checked", Kind::Flag, &GatewaySettings::UseJobEmail},
};

const SettingsFileKey<FaxNumberRules> kNumberKeys[] = {
    {"T37DefaultCountryCode_Text", Kind::Text, &FaxNumberRules::DefaultCountryCode},
    {"T37AreaCodePrefix_Text", Kind::Text, &FaxNumberRules::AreaCodePrefix},
    {"T37InternationalAccessNumber_Text", Kind::Text, &FaxNumberRules::InternationalAccessNumber},
    {"T37RemoveCountryCode_Checked", Kind::Flag, &FaxNumberRules::RemoveCountryCode},
    {"T37CountryOutputPrefix_Text", Kind::Text, &FaxNumberRules::CountryOutputPrefix},
};

}  // namespace

std::span<const SettingsFileKey<GatewaySettings>> GatewaySettingsKeys() { return kKeys; }
std::span<const SettingsFileKey<FaxNumberRules>> GatewayNumberKeys() { return kNumberKeys; }

std::string GatewaySettingsLines(const GatewaySettings& settings) {
  return SettingsKeysText<GatewaySettings>(kKeys, settings) +
         SettingsKeysText<FaxNumberRules>(kNumberKeys, settings.Numbers);
}

GatewaySettings ReadGatewaySettings(const std::string& path) {
  GatewaySettings s;
  const auto bytes = ReadWholeFile(path);
  const SettingsSection values = bytes ? ReadSettingsSection(*bytes, kSection) : SettingsSection();
  ApplySettingsKeys<GatewaySettings>(values, kKeys, s);
  ApplySettingsKeys<FaxNumberRules>(values, kNumberKeys, s.Numbers);
  if (Trim(s.Numbers.DefaultCountryCode).empty()) s.Numbers.DefaultCountryCode = LocaleCountryCode();
  s.SmtpHost = Trim(s.SmtpHost);
  s.SmtpUserId = Trim(s.SmtpUserId);
  if (s.SmtpPort < 1 || s.SmtpPort > 65535) s.SmtpPort = 25;
  return s;
}

std::string ProtectStoredPassword(const std::string& path) {
  if (!FileExists(path)) return {};
  // Under the settings file's lock: a Save from the window meanwhile is
  // neither overwritten nor lost.
  const std::string problem = RewriteSettingsFile(path, [](const std::string& text) -> std::optional<std::string> {
    const SettingsSection values = ReadSettingsSection(text, kSection);
    auto it = values.find(LowerKey(kPasswordKey));
    const std::string stored = it == values.end() ? std::string() : ReadStoredText(Kind::Text, it->second);
    if (stored.empty() || StartsWith(stored, kScrambledMarker)) return std::nullopt;
    // The first line of the key in the section becomes the scrambled value.
    const std::string scrambled = std::string(kPasswordKey) + "=" + std::string(kScrambledMarker) + ScrambleText(stored);
    std::string out;
    bool inSection = false, replaced = false;
    std::string_view rest = text;
    while (!rest.empty()) {
      const std::size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl == std::string_view::npos ? rest.size() : nl + 1);
      rest.remove_prefix(line.size());
      const std::string trimmed = Trim(line);
      if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']')
        inSection = EqualsIgnoreCase(Trim(trimmed.substr(1, trimmed.size() - 2)), kSection);
      const std::size_t eq = trimmed.find('=');
      if (inSection && !replaced && eq != std::string::npos && EqualsIgnoreCase(Trim(trimmed.substr(0, eq)), kPasswordKey)) {
        out += scrambled + "\r\n";
        replaced = true;
        continue;
      }
      out += line;
    }
    return out;
  });
  if (!problem.empty()) return problem;
  if (FileExists(path) && ::chmod(path.c_str(), 0600) != 0) return "cannot restrict " + path;
  return {};
}

}  // namespace zorv::faxgateway
