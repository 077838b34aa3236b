// The server's settings file, ScrivaneLPDLPRStorage.ini in the program
// folder: the base folder of the company folders (ScanDir) as the window
// stores it, and the listener's port, address and limits.
#pragma once

#include <string>

#include "lpdserver/lpd_listener.h"

namespace zorv::lpd {

struct LpdServerSettings {
  std::string ScanDir;  // [TForm1] ScanDir_Text
  // [Listener] Port, Address, MaxConnections, MaxConnectionsPerAddress,
  // IdleTimeoutSeconds, ConnectionTimeoutSeconds, MaxControlFileBytes,
  // MaxDataFileBytes
  LpdListenerSettings Listener;
};

// Missing file or keys keep the defaults (port 515 on every address).
LpdServerSettings ReadLpdServerSettings(const std::string& path);

}  // namespace zorv::lpd
