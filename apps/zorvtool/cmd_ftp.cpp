// Uploads a file to an FTP address as an archive target's upload does.
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "delivery/archive/ftp_destination.h"

namespace zorv::tool {
namespace {

int Ftp(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("ftp");
  auto rt = MakeToolProcess();
  const std::string error = UploadFtp(*rt, args[0], args[1]);
  if (error.empty()) return 0;
  std::cerr << error << "\n";
  return 1;
}

const ToolCommandRegistrar ftp{{"ftp", "LOCAL ADDRESS", Ftp}};

}  // namespace
}  // namespace zorv::tool
