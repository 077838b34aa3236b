// Questions to the operating system.
#pragma once

#include <string>

namespace zorv {

std::string NewGuidText();  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case
std::string NewGuidHex();   // 32 upper-case hexadecimal digits
std::string ComputerName();
// The account the process runs as.
std::string CurrentUserName();
// Linux counterparts of the Windows system folders: where the system keeps
// its own files (/etc), its programs (/usr) and what all users share (/etc/skel).
std::string GetSystemFolder();
std::string GetWindowsFolder();
std::string GetAllUsersProfileFolder();
// The country dialling code of the locale (LC_TELEPHONE), "61" when unknown.
std::string LocaleDialCode();
// Same, for an explicit locale name such as "cs_CZ.UTF-8".
std::string LocaleDialCodeFor(const std::string& localeName);
void SleepMs(int milliseconds);

}  // namespace zorv
