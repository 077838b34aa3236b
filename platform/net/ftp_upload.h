// Uploads one file to an FTP server: into a base folder that must exist,
// through sub folders that are made when missing; binary, in active mode
// unless passive is asked for, with the session's time limits.
#pragma once

#include <string>
#include <vector>

#include "platform/net/curl_session.h"

namespace zorv::net {

struct FtpUploadTarget {
  std::string Host;
  int Port = 21;
  std::string User;
  std::string Password;
  bool Passive = false;
  std::string BaseFolder;               // below the server's root; "" for the root
  std::vector<std::string> SubFolders;  // below the base folder, made when missing
  std::string FileName;
  TimeLimits Limits;
};

enum class FtpFailure { None, Connection, BaseFolder, Upload };

struct FtpUploadResult {
  FtpFailure Failure = FtpFailure::None;
  std::string Error;  // the server's or libcurl's words; never the password
  bool ok() const { return Failure == FtpFailure::None; }
};

// Stores `bytes` as the target's file (replacing one of that name). `trace`
// receives the server's replies.
FtpUploadResult UploadToFtp(const FtpUploadTarget& target, std::string bytes, const TraceSink& trace = {});

}  // namespace zorv::net
