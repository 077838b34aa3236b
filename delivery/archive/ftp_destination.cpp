// Uploads of archive files and PDF destinations to FTP servers.
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "delivery/archive/ftp_destination.h"
#include "jobengine/output/ftp_staging.h"
#include "platform/net/ftp_upload.h"

namespace zorv {

std::string UploadFtp(const Process& rt, const std::string& localFile, const std::string& ftpTarget) {
  WriteLog(rt, "FTP Upload \"" + localFile + "\" to " + MaskFtpPassword(ftpTarget), LogDebug5);
  const FtpAddress address = ParseFtpAddress(ftpTarget);
  WriteLog(rt, "Username: " + address.User, LogDebug5);
  WriteLog(rt, "Password: ****", LogDebug5);
  const std::optional<std::string> bytes = ReadWholeFile(localFile);
  if (!bytes) return "Failed to upload " + localFile + " - the file cannot be read";

  net::FtpUploadTarget target;
  target.Host = address.Host;
  target.Port = address.Port;
  target.User = address.User;
  target.Password = address.Password;
  target.Passive = address.Passive;
  target.BaseFolder = address.BaseFolder;
  target.SubFolders = address.SubFolders;
  target.FileName = address.FileName;
  target.Limits.Connect = std::chrono::seconds(30);
  target.Limits.Overall = std::chrono::duration_cast<std::chrono::milliseconds>(rt.ToolTimeout);

  WriteLog(rt, "changedir in " + address.BaseFolder, LogDebug4);
  WriteLog(rt, "starting upload: " + localFile + " -> " + address.FileName, LogDebug4);
  const net::FtpUploadResult result = net::UploadToFtp(target, *bytes);
  switch (result.Failure) {
    case net::FtpFailure::None:
      WriteLog(rt, "finished upload: " + localFile + " -> " + address.FileName, LogDebug4);
      return {};
    case net::FtpFailure::Connection:
      return "Cannot connect to " + address.Host + ":" + std::to_string(address.Port) + " - " + result.Error;
    case net::FtpFailure::BaseFolder:
      return "Failed to change dir to " + address.BaseFolder + " - " + result.Error;
    case net::FtpFailure::Upload:
      break;
  }
  return "Failed to upload " + localFile + " - " + result.Error;
}

}  // namespace zorv
