/*
 * Produces the text of the systemd unit and the names that go with it, without writing files or
 * running commands. ServiceUnitText is the centre: it reduces the account to a bare user name,
 * quotes the paths and returns nothing as soon as one value cannot be written into a unit.
 */
#include "console/printers/service_unit.h"

#include <cctype>
#include <cstdlib>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"

namespace zorv {
namespace {

// A value in double quotes as systemd reads it: its escapes, and "%" and
// "$" doubled so that no specifier or variable is expanded.
std::optional<std::string> Quoted(const std::string& value) {
  std::string out = "\"";
  for (unsigned char c : value) {
    // A line break would end the directive and let the rest of the value be read as another one.
    // `c` is unsigned so that UTF-8 bytes above 0x7F are not taken for control characters.
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '\\' || c == '"') out += '\\';
    if (c == '%' || c == '$') out += static_cast<char>(c);
    out += static_cast<char>(c);
  }
  return out + "\"";
}

// The names systemd takes for User=: letters, digits, "_", "-" and ".",
// not starting with a digit or "-".
bool UsableAccountName(const std::string& name) {
  // At most 31 characters. "print.user" passes and "4print" does not.
  if (name.empty() || name.size() > 31 || (name[0] >= '0' && name[0] <= '9') || name[0] == '-') return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

std::string ServiceAccountText(const std::string& domain, const std::string& user) {
  const std::string d = Trim(domain);
  // The domain " OFFICE " with the user "print" gives "OFFICE\print".
  return (d.empty() ? std::string(".") : d) + "\\" + user;
}

std::string ServiceUnitUser(const std::string& user) {
  const std::string name = Trim(user);
  const std::size_t slash = name.rfind('\\');
  // "dom\" leaves an empty name, which UsableAccountName refuses later.
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string ServiceUnitFolder() {
  const char* folder = std::getenv("SCRIVANEZORV_UNIT_FOLDER");
  // A variable that is set but empty counts as not set.
  return folder && *folder ? folder : "/etc/systemd/system";
}

std::optional<std::string> ServiceUnitText(const std::string& displayName, const std::string& account,
                                           const std::string& programFolder) {
  const std::string user = ServiceUnitUser(account);
  const auto home = Quoted("SCRIVANEZORV_HOME=" + programFolder);
  const auto program = Quoted(JoinPath(programFolder, kServiceProgramName));
  // Description= takes its text as it stands; only specifiers expand.
  std::string description;
  for (unsigned char c : displayName + " Print/Scan Services") {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    description += static_cast<char>(c);
    if (c == '%') description += '%';
  }
  // Checked before the text is put together, which also makes dereferencing `home` and `program`
  // valid.
  if (!UsableAccountName(user) || !home || !program) return std::nullopt;
  // After= only orders the start behind CUPS and does not start CUPS. WantedBy= is what "systemctl
  // enable" turns into a link; without it the service would not start at boot.
  return "# Prints what job processes hand over to the service in zorvprint.\n"
         "[Unit]\n"
         "Description=" + description + "\n"
         "After=cups.service\n"
         "\n"
         "[Service]\n"
         "Type=simple\n"
         "User=" + user + "\n"
         "Environment=" + *home + "\n"
         "ExecStart=" + *program + "\n"
         "Restart=on-failure\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

}  // namespace zorv
