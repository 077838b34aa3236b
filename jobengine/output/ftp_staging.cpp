/*
 * Takes FTP addresses apart, hides their passwords for logging and maps them to local staging
 * files. Parsing and masking find the end of the credentials through the same helper, so what is
 * masked is what would be used as the password. The staging path is built from the parsed parts,
 * while targets that are not FTP addresses pass through unchanged.
 */
#include "jobengine/output/ftp_staging.h"

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"

namespace zorv {
namespace {

constexpr std::string_view kScheme = "ftp://";

// Where the credentials end: the first "@@" when there is one, else the first "@".
struct CredentialsEnd {
  std::size_t At = std::string_view::npos;
  std::size_t Length = 0;
};

// In "u:p@x@@host" the double sign at index 5 wins over the single one at 3, so the password is
// "p@x" and the host follows after two characters.
CredentialsEnd FindCredentialsEnd(std::string_view rest) {
  if (std::size_t at = rest.find("@@"); at != std::string_view::npos) return {at, 2};
  if (std::size_t at = rest.find('@'); at != std::string_view::npos) return {at, 1};
  return {};
}

// Keeps empty parts and returns at least one, even for empty text; callers rely on that when they
// use back() and pop_back().
std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

bool IsFtpAddress(std::string_view target) { return StartsWithIgnoreCase(target, kScheme); }

FtpAddress ParseFtpAddress(std::string_view address) {
  FtpAddress a;
  // The scheme is cut off by length without being checked, so callers test IsFtpAddress first. The
  // min keeps substr from throwing on shorter text.
  std::string_view rest = address.substr(std::min(address.size(), kScheme.size()));
  const CredentialsEnd end = FindCredentialsEnd(rest);
  if (end.At != std::string_view::npos) {
    std::string credentials(rest.substr(0, end.At));
    rest.remove_prefix(end.At + end.Length);
    // The first colon ends the user name, so a password may hold colons itself. Without a colon
    // the whole text is the user.
    const std::size_t colon = credentials.find(':');
    a.User = credentials.substr(0, colon);
    if (colon != std::string::npos) {
      a.Password = credentials.substr(colon + 1);
      // Only the last part can be the option: "me:a:b:Passive" gives user "me", password "a:b" and
      // passive mode.
      const std::size_t option = a.Password.rfind(':');
      if (option != std::string::npos && ToLower(a.Password.substr(option + 1)) == "passive") {
        a.Passive = true;
        a.Password.resize(option);
      }
    }
  }
  const std::size_t slash = rest.find('/');
  const std::string_view hostPort = rest.substr(0, slash);
  const std::size_t colon = hostPort.find(':');
  a.Host = std::string(hostPort.substr(0, colon));
  if (colon != std::string_view::npos) {
    const long long port = ToIntDef(hostPort.substr(colon + 1), 21);
    // Numbers outside 1 to 65535, such as 0 or 70000, also fall back to 21.
    a.Port = port > 0 && port < 65536 ? static_cast<int>(port) : 21;
  }
  if (slash == std::string_view::npos) return a;
  const std::string_view path = rest.substr(slash + 1);
  const std::size_t split = path.find("//");
  if (split == std::string_view::npos) {
    // The base folder includes the file name here: "in/f.pdf" gives that whole text as base folder
    // and "f.pdf" as file name. FtpStagingPath drops the last part again.
    a.BaseFolder = std::string(path);
    const std::size_t last = path.rfind('/');
    a.FileName = std::string(last == std::string_view::npos ? path : path.substr(last + 1));
    return a;
  }
  a.HasSubFolderSeparator = true;
  a.BaseFolder = std::string(path.substr(0, split));
  // "base//a/b/f.pdf" leaves "a", "b" and "f.pdf" here; the last becomes the file name and the
  // others the subfolders. A trailing slash gives an empty file name.
  std::vector<std::string> parts = SplitAt(path.substr(split + 2), '/');
  a.FileName = parts.back();
  parts.pop_back();
  for (const std::string& part : parts)
    if (!Trim(part).empty()) a.SubFolders.push_back(Trim(part));
  return a;
}

std::string MaskFtpPassword(std::string_view address) {
  if (!IsFtpAddress(address)) return std::string(address);
  const std::string_view rest = address.substr(kScheme.size());
  const CredentialsEnd end = FindCredentialsEnd(rest);
  if (end.At == std::string_view::npos) return std::string(address);
  const std::string_view credentials = rest.substr(0, end.At);
  const std::size_t colon = credentials.find(':');
  if (colon == std::string_view::npos) return std::string(address);
  std::string masked = std::string(address.substr(0, kScheme.size())) + std::string(credentials.substr(0, colon)) + ":****";
  const std::string password(credentials.substr(colon + 1));
  const std::size_t option = password.rfind(':');
  if (option != std::string::npos && ToLower(password.substr(option + 1)) == "passive")
    masked += password.substr(option);
  return masked + std::string(rest.substr(end.At));
}

bool IsDestinationPath(std::string_view target) {
  // Also guarantees that the drive test below can read three characters.
  if (target.size() <= 3) return false;
  const std::string t = ToLower(target);
  if (StartsWith(t, kScheme) || StartsWith(t, "\\\\") || t[0] == '/') return true;
  return t[0] >= 'a' && t[0] <= 'z' && t[1] == ':' && (t[2] == '\\' || t[2] == '/');
}

std::string FtpStagingPath(const Process& rt, std::string_view target) {
  if (!IsFtpAddress(target)) return std::string(target);
  const FtpAddress a = ParseFtpAddress(target);
  // Port, password and, when the path holds "//", the base folder do not enter the local path.
  std::string path = JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvTemp), "FTP Uploads");
  path = JoinPath(path, ConfinedComponent(a.Host));
  path = JoinPath(path, ConfinedComponent(a.User));
  // Without "//" the whole path after the host is staged, as it would be sent.
  std::vector<std::string> parts = a.SubFolders;
  if (!a.HasSubFolderSeparator) {
    parts = SplitAt(a.BaseFolder, '/');
    parts.pop_back();
  }
  // Each part comes from the address, so each is confined separately before it is joined.
  for (const std::string& part : parts) path = JoinPath(path, ConfinedComponent(part));
  return JoinPath(path, ConfinedComponent(a.FileName));
}

}  // namespace zorv
