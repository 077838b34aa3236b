#include "core/startup/installation_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <algorithm>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/text_scrambler.h"
#include "common/text/utf8_text.h"
#include "core/path_map.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return StoredTextToUtf8(ss.str());
}

// Written whole through a temporary file, so a reader never sees half a file.
bool WriteWhole(const std::string& path, const std::string& text, mode_t mode) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  ::chmod(tmp.c_str(), mode);
  fs::rename(tmp, path, ec);
  return !ec;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  ReplaceAllExact(rest, "\r\n", "\n");
  while (!rest.empty()) lines.push_back(SplitFirst(rest, "\n"));
  return lines;
}

}  // namespace

std::string SetupUserFilePath(const std::string& programFolder) {
  return JoinPath(JoinPath(programFolder, names::SetupFolder), names::SetupUserFileName);
}

std::optional<SetupUserFile> ReadSetupUserFile(const std::string& programFolder) {
  auto text = ReadWhole(SetupUserFilePath(programFolder));
  if (!text) return std::nullopt;
  std::vector<std::string> lines = Lines(*text);
  lines.resize(std::max<std::size_t>(lines.size(), 4));
  SetupUserFile f;
  f.DataRoot = Trim(lines[0]);
  f.UserName = lines[1];
  f.Password = UnscrambleText(Trim(lines[2])).value_or("");
  f.Domain = lines[3];
  return f;
}

std::string LocalDataRoot(const SetupUserFile& file, const std::string& programFolder) {
  if (file.DataRoot.empty() || IsWindowsRootedPath(file.DataRoot)) return WithTrailingSlash(programFolder);
  return WithTrailingSlash(NativePath(file.DataRoot));
}

bool RewriteSetupUserFile(const std::string& programFolder, const std::string& user, const std::string& password,
                          const std::string& domain) {
  const std::string path = SetupUserFilePath(programFolder);
  auto text = ReadWhole(path);
  if (!text || Trim(user).empty()) return false;
  std::string rest = *text;
  std::string line1 = SplitFirst(rest, "\r\n");
  if (line1.find('\n') != std::string::npos) line1 = line1.substr(0, line1.find('\n'));
  // The file holds a password: readable by its owner only.
  return WriteWhole(path, line1 + "\r\n" + user + "\r\n" + ScrambleText(password) + "\r\n" + domain, 0600);
}

bool WriteLoginFile(const std::string& userPath, const std::string& connectionString) {
  return WriteWhole(JoinPath(JoinPath(userPath, names::CommonUserFolder), names::LoginFileName),
                    ScrambleText(connectionString), 0640);
}

std::optional<std::string> ReadLoginFile(const std::string& userPath) {
  auto text = ReadWhole(JoinPath(JoinPath(userPath, names::CommonUserFolder), names::LoginFileName));
  if (!text) return std::nullopt;
  return UnscrambleText(Trim(*text));
}

bool WriteUserPathFile(const std::string& programFolder, const std::string& userPath) {
  return WriteWhole(JoinPath(programFolder, names::UserPathFileName), userPath, 0644);
}

}  // namespace zorv
