// The small installation files beside the settings: vdd/vdd.ini (data root
// and run-as account), Common/login.txt and userpath.txt.
#pragma once

#include <optional>
#include <string>

namespace zorv {

struct SetupUserFile {
  std::string DataRoot;  // line 1, as written
  std::string UserName;
  std::string Password;  // unscrambled
  std::string Domain;
};

// Path of vdd/vdd.ini under the program folder.
std::string SetupUserFilePath(const std::string& programFolder);
// nullopt when the folder or the file is missing. A password that does not
// unscramble reads as empty.
std::optional<SetupUserFile> ReadSetupUserFile(const std::string& programFolder);
// The data root the file names, as a local folder with a trailing '/'. The
// path map lies under the data root, so a data root on a Windows drive or
// share cannot be mapped: then, as without a line, the program folder.
std::string LocalDataRoot(const SetupUserFile& file, const std::string& programFolder);
// Rewrites lines 2-4 and keeps line 1; only when the file exists and a user
// name is set. False when nothing was written.
bool RewriteSetupUserFile(const std::string& programFolder, const std::string& user, const std::string& password,
                          const std::string& domain);

// <UserPath>/Common/login.txt: the database-lookup connection string, scrambled.
bool WriteLoginFile(const std::string& userPath, const std::string& connectionString);
std::optional<std::string> ReadLoginFile(const std::string& userPath);
// userpath.txt beside the program: the user path, plain.
bool WriteUserPathFile(const std::string& programFolder, const std::string& userPath);

}  // namespace zorv
