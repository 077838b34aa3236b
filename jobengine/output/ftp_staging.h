// FTP destinations: the parts of an "ftp://" address, the address as a log
// line may show it, and the local file an FTP target is written to before it
// is uploaded. Also the test whether a target names a file destination at
// all instead of a printer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// ftp://<user>:<password>[:passive]@<host>[:<port>]/<base folder>//<sub folders>/<file name>
// The credentials end at the first "@", or at the first "@@" when the address
// holds one (a password may then contain "@").
struct FtpAddress {
  std::string User;
  std::string Password;
  bool Passive = false;  // ":passive" (any case) after the password
  std::string Host;
  int Port = 21;           // 21 when missing or not a number
  std::string BaseFolder;  // between the host's "/" and the next "//"; the whole path without "//"
  std::vector<std::string> SubFolders;  // between "//" and the file name, trimmed, empty ones left out
  std::string FileName;
  bool HasSubFolderSeparator = false;  // the path held "//"
};

bool IsFtpAddress(std::string_view target);
FtpAddress ParseFtpAddress(std::string_view address);

// The address with its password shown as "****", for log lines and rows.
std::string MaskFtpPassword(std::string_view address);

// True for an FTP address, a drive path ("c:\" or "c:/" and more), a
// network path ("\\") or an absolute local path, longer than 3 characters.
bool IsDestinationPath(std::string_view target);

// The local path the output of `target` is written to: for an FTP address
// "<program folder>zorvtemp/FTP Uploads/<host>/<user>/<sub folders>/<file>",
// every part confined to its folder; any other target is its own path.
std::string FtpStagingPath(const Process& rt, std::string_view target);

}  // namespace zorv
