// The gateway's settings, zorvdata/ScrivaneT37.ini of the program folder:
// section [TForm1], one "<Control>_<Property>" key per setting, values in
// the settings stores' INI form. The SMTP password is kept scrambled; a
// clear one (written by hand) is still read, and scrambled in the file.
#pragma once

#include <span>
#include <string>

#include "common/files/settings_file.h"

#include "delivery/fax/fax_number.h"

namespace zorv::faxgateway {

struct GatewaySettings {
  std::string EmailAddressTo;    // T37EmailAddressTo.Text
  std::string EmailAddressFrom;  // T37EmailAddressFrom.Text
  std::string EmailSubject;      // T37EmailSubject.Text
  std::string EmailBody;         // T37EmailBody.Lines, CR LF between lines
  FaxNumberRules Numbers;        // T37DefaultCountryCode .. T37CountryOutputPrefix
  std::string SmtpHost;          // T37SMTPHost.Text
  std::string SmtpUserId;        // T37SMTPUserID.Text
  int SmtpPort = 25;             // T37SMTPPort.Value
  std::string SmtpPassword;      // T37SMTPPassword.Text, never logged
  bool UseJobEmail = true;       // T37UseJobEmail.Checked
};

// Missing file or keys keep the defaults; a blank country code becomes the
// locale's.
GatewaySettings ReadGatewaySettings(const std::string& path);

// The file's keys, in the order it lists them: the gateway's own and the
// number rules'.
std::span<const SettingsFileKey<GatewaySettings>> GatewaySettingsKeys();
std::span<const SettingsFileKey<FaxNumberRules>> GatewayNumberKeys();
// The section's name, and the key lines of `settings` (password scrambled).
inline constexpr std::string_view kGatewaySettingsSection = "TForm1";
std::string GatewaySettingsLines(const GatewaySettings& settings);

// A password stored in the clear is written scrambled, and a file holding a
// password is made readable by its owner only. The error text, empty when
// nothing needed doing or it was done.
std::string ProtectStoredPassword(const std::string& path);

}  // namespace zorv::faxgateway
