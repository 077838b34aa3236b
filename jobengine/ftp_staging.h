// Where output for an FTP target is written before it is uploaded.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The local path the output of `target` is written to; for an ftp:// target
// empty until the FTP channel is built. Any other target is its own path.
std::string FtpStagingPath(Runtime& rt, std::string_view target);

}  // namespace zorv
