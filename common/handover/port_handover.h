// The hand-over from the port program to the job process. The job's context
// travels in environment variables: the port program writes them with
// PortVariableEntries, the job process reads them with ReadPortVariables, and
// no other code names them. Both sides find the port's working folder, and
// so its lock, through PortFolderName.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/file_lock.h"

namespace zorv {

struct PortVariables {
  std::string User;          // REDMON_USER
  std::string Port;          // REDMON_PORT
  std::string DocumentName;  // REDMON_DOCNAME
  std::string JobId;         // REDMON_JOB
  std::string Machine;       // REDMON_MACHINE
  std::string Printer;       // REDMON_PRINTER
  std::string SessionId;     // REDMON_SESSIONID
  // What Windows kept in the spooler's job record and printer; absent unless
  // the port program started the job.
  std::optional<std::string> Copies;           // ZORV_JOB_COPIES
  std::optional<std::string> Media;            // ZORV_JOB_MEDIA
  std::optional<std::string> MediaSource;      // ZORV_JOB_MEDIA_SOURCE
  std::optional<std::string> Orientation;      // ZORV_JOB_ORIENTATION
  std::optional<std::string> PrinterInfo;      // ZORV_PRINTER_INFO
  std::optional<std::string> PrinterLocation;  // ZORV_PRINTER_LOCATION
  // ZORV_JOB_ROUTED=1: DocumentName holds the routing fields of the LPD
  // server's account. Without it a document name is only a title.
  bool Routed = false;
};

// The "NAME=value" entries of the job process's environment.
std::vector<std::string> PortVariableEntries(const PortVariables& variables);
// The variables as this process received them, unchanged.
PortVariables ReadPortVariables();

// The port program's own setting: the LPD server's account, the only one
// whose jobs may carry routing fields.
inline constexpr const char* kLpdAccountVariable = "ZORV_LPD_ACCOUNT";

// A value of this many characters or more reads as empty in the job process.
inline constexpr std::size_t kPortValueLimit = 255;

// The port's working folder under zorvtemp: the port name without blanks and
// forbidden characters, confined to one component. Empty when the name, as
// the job process reads it, gives none: the job then works in a folder of
// its own.
std::string PortFolderName(std::string_view port);

// How long a job waits for its port to come free before it gives up.
inline constexpr std::chrono::minutes kPortWaitLimit{10};

// An exclusive lock on a port folder (made when missing), held by the job
// process for its whole run. Waits at most `limit`; an unlocked FileLock when
// the folder stayed busy or cannot be opened.
FileLock LockPortFolder(const std::string& folder, std::chrono::milliseconds limit);

// The job process's exit status as the port program reads it.
enum JobProcessExit : int {
  JobProcessDone = 0,
  JobProcessFailed = 1,  // the job logged an error row, or could not run
};

}  // namespace zorv
