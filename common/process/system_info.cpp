/*
 * Answers questions about the machine, the account and the locale, and makes random GUIDs. A
 * failed look-up gives an empty name or the dialling code "61", while a failing random source
 * throws. LocaleDialCode only picks a locale name; LocaleDialCodeFor reads the code and checks it.
 */
#include "common/process/system_info.h"

#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

// Names of job and hand-over folders must be neither guessed nor repeated by
// another process: the bytes come from the kernel's random source.
void FillRandom(unsigned char* bytes, std::size_t count) {
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from here.
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::getrandom(bytes + done, count - done, 0);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "getrandom");
  }
}

std::string GuidDigits() {
  unsigned char b[16];
  FillRandom(b, sizeof b);
  // 0xA7 becomes 0x47 here, and 0xF3 in b[8] becomes 0xB3; the other 122 bits stay random.
  b[6] = (b[6] & 0x0F) | 0x40;  // version 4
  b[8] = (b[8] & 0x3F) | 0x80;  // RFC 4122 variant
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", b[i]);
  return std::string(hex, 32);
}

std::string Limit255(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

}  // namespace

std::string NewGuidText() {
  std::string h = GuidDigits();
  return "{" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
         h.substr(20, 12) + "}";
}

std::string NewGuidHex() { return GuidDigits(); }

std::string ComputerName() {
  char name[256] = {0};
  // One byte is held back, so a name cut short still ends in a null.
  if (gethostname(name, sizeof(name) - 1) != 0) return {};
  std::string s(name);
  // The short host name, as Windows shows its computer name.
  std::size_t dot = s.find('.');
  if (dot != std::string::npos) s.resize(dot);
  return Limit255(s);
}

std::string CurrentUserName() {
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[4096];
  // A zero return with a null result means no such account; pw_name points into buf, so it is
  // copied before returning.
  if (getpwuid_r(geteuid(), &pw, buf, sizeof(buf), &result) == 0 && result) return Limit255(result->pw_name);
  return {};
}

std::string GetSystemFolder() { return "/etc"; }
std::string GetWindowsFolder() { return "/usr"; }
std::string GetAllUsersProfileFolder() { return "/etc/skel"; }

std::string LocaleDialCodeFor(const std::string& localeName) {
  locale_t loc = newlocale(LC_TELEPHONE_MASK, localeName.c_str(), static_cast<locale_t>(0));
  if (!loc) return "61";
  // _NL_TELEPHONE_INT_PREFIX holds the country code as text ("420").
  std::string code = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, loc);
  // The text belongs to the locale, so it had to be copied into code before this call.
  freelocale(loc);
  code = Trim(code);
  while (code.size() > 1 && code[0] == '0') code.erase(0, 1);
  if (code.empty() || code.size() > 3 || KeepDigits(code) != code) return "61";
  return code;
}

std::string LocaleDialCode() {
  const char* name = setlocale(LC_TELEPHONE, nullptr);
  std::string current = name ? name : "";
  if (current.empty() || current == "C" || current == "POSIX") {
    // The process may not have called setlocale: ask the environment.
    for (const char* var : {"LC_ALL", "LC_TELEPHONE", "LANG"}) {
      const char* v = getenv(var);
      // An empty variable counts as unset, and the next one is asked.
      if (v && *v) {
        current = v;
        break;
      }
    }
  }
  if (current.empty() || current == "C" || current == "POSIX") return "61";
  return LocaleDialCodeFor(current);
}

void SleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zorv
