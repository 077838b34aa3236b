// Uploads of archive files and PDF destinations to FTP servers.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// Uploads a local file to an FTP address: empty on success, else the error
// text (a connection failure too). The password never reaches the log.
std::string UploadFtp(const Process& rt, const std::string& localFile, const std::string& ftpTarget);

}  // namespace zorv
