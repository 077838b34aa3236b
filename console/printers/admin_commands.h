// The system's administration programs the console runs (lpadmin,
// cupsenable, cupsaccept, systemctl): from an argument vector, waited for,
// their output kept.
#pragma once

#include <string>
#include <vector>

namespace zorv {

struct AdminCommandRun {
  bool Succeeded = false;  // started, ended in time, exit status 0
  std::string Output;      // standard output
  std::string Failure;     // the command and why it failed; empty on success
  std::string Cause;       // why, in the command's last words ("lpadmin: Unable to connect to server")
};

AdminCommandRun RunAdminCommand(const std::vector<std::string>& argv);

}  // namespace zorv
