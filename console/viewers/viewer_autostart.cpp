#include "console/viewers/viewer_autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/files/file_lock.h"
#include "common/files/path_rules.h"

namespace zorv {
namespace {

// An Exec argument: quoted when it holds a character the entry's command
// line reserves, with `"`, `` ` ``, `$` and `\` escaped inside the quotes;
// `%` doubled (a field code otherwise); every `\` doubled once more, as a
// string value of the entry file.
std::string ExecArgument(const std::string& argument) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  const bool quote = argument.find_first_of(kReserved) != std::string::npos;
  std::string out;
  if (quote) out += '"';
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (quote) out += '"';
  std::string value;
  for (char c : out) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace

std::string AutostartFolder() {
  const char* folder = std::getenv("SCRIVANEZORV_AUTOSTART_FOLDER");
  return folder && *folder ? folder : "/etc/xdg/autostart";
}

std::optional<std::string> ViewerAutostartEntry(const std::string& viewerPath) {
  for (unsigned char c : viewerPath)
    if (c < 0x20 || c == 0x7f) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Scrivane ZORV Client\n"
         "Comment=Shows what becomes of the documents you print\n"
         "Exec=" +
         ExecArgument(viewerPath) +
         "\n"
         "Icon=printer\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Outcome WriteViewerAutostartEntry(const std::string& folder, const std::string& viewerPath) {
  const std::optional<std::string> entry = ViewerAutostartEntry(viewerPath);
  if (!entry) return Outcome::Failed("the viewer's path holds a control character");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string target = JoinPath(folder, std::string(kViewerProgramName) + ".desktop");
  std::string temporary = JoinPath(folder, "." + std::string(kViewerProgramName) + ".desktop.XXXXXX");
  const UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return Outcome::Failed(folder + ": " + std::strerror(errno));
  // Desktops read the entry as the user who logs in.
  const bool written = ::fchmod(fd.get(), 0644) == 0 && WriteAll(fd.get(), *entry) && ::fsync(fd.get()) == 0;
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    Outcome failed = Outcome::Failed(target + ": " + std::strerror(errno));
    ::unlink(temporary.c_str());
    return failed;
  }
  return {};
}

}  // namespace zorv
