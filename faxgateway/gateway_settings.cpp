#include "faxgateway/gateway_settings.h"

#include <sys/stat.h>

#include <map>

#include "common/ini_values.h"
#include "common/text_helpers.h"
#include "common/text_scrambler.h"
#include "common/whole_file.h"
#include "core/settings/settings_value_text.h"
#include "faxgateway/locale_country_code.h"

namespace zorv::faxgateway {
namespace {

constexpr std::string_view kSection = "TForm1";
constexpr std::string_view kPasswordKey = "T37SMTPPassword_Text";

using Values = std::map<std::string, std::string>;

std::string Value(const Values& values, std::string_view key, const std::string& fallback) {
  auto it = values.find(ToLower(key));
  return it == values.end() ? fallback : DecodeIniValue(it->second);
}

// The stored password: scrambled after the marker, or (by hand) in the clear.
std::string StoredPassword(const std::string& stored) {
  if (!StartsWith(stored, kScrambledMarker)) return stored;
  const std::string_view hex = std::string_view(stored).substr(kScrambledMarker.size());
  auto plain = hex.size() % 2 == 0 ? UnscrambleText(hex) : std::nullopt;
  return plain ? *plain : std::string();
}

std::string LinesText(std::string text) {
  ReplaceAllExact(text, "\r\n", "\n");
  ReplaceAllExact(text, "\n", "\r\n");
  return text;
}

}  // namespace

GatewaySettings ReadGatewaySettings(const std::string& path) {
  GatewaySettings s;
  const auto bytes = ReadWholeFile(path);
  const Values values = bytes ? ReadIniSection(*bytes, kSection) : Values();
  s.EmailAddressTo = Value(values, "T37EmailAddressTo_Text", "");
  s.EmailAddressFrom = Value(values, "T37EmailAddressFrom_Text", "");
  s.EmailSubject = Value(values, "T37EmailSubject_Text", "");
  s.EmailBody = LinesText(Value(values, "T37EmailBody_Lines", ""));
  s.Numbers.DefaultCountryCode = Value(values, "T37DefaultCountryCode_Text", "");
  if (Trim(s.Numbers.DefaultCountryCode).empty()) s.Numbers.DefaultCountryCode = LocaleCountryCode();
  s.Numbers.AreaCodePrefix = Value(values, "T37AreaCodePrefix_Text", "0");
  s.Numbers.InternationalAccessNumber = Value(values, "T37InternationalAccessNumber_Text", "00");
  s.Numbers.RemoveCountryCode = Trim(Value(values, "T37RemoveCountryCode_Checked", "0")) == "1";
  s.Numbers.CountryOutputPrefix = Value(values, "T37CountryOutputPrefix_Text", "+");
  s.SmtpHost = Trim(Value(values, "T37SMTPHost_Text", ""));
  s.SmtpUserId = Trim(Value(values, "T37SMTPUserID_Text", ""));
  const long long port = ToIntDef(Trim(Value(values, "T37SMTPPort_Value", "25")), 25);
  s.SmtpPort = port < 1 || port > 65535 ? 25 : static_cast<int>(port);
  s.SmtpPassword = StoredPassword(Value(values, kPasswordKey, ""));
  s.UseJobEmail = Trim(Value(values, "T37UseJobEmail_Checked", "1")) != "0";
  return s;
}

std::string ProtectStoredPassword(const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return {};
  const Values values = ReadIniSection(*bytes, kSection);
  const std::string stored = Value(values, kPasswordKey, "");
  if (stored.empty()) return {};
  std::string text = *bytes;
  if (!StartsWith(stored, kScrambledMarker)) {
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
    if (!WriteWholeFile(path, out)) return "cannot write " + path;
  }
  if (::chmod(path.c_str(), 0600) != 0) return "cannot restrict " + path;
  return {};
}

}  // namespace zorv::faxgateway
