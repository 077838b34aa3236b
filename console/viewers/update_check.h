// The update check: the console's build compared with the build the update
// server publishes, the newer setup downloaded and started; and the start
// of the remote-support program.
#pragma once

#include <string>
#include <string_view>

#include "console/console_session.h"

namespace zorv {

// Where the update server is: HTTPS on `Host`, its certificate checked
// against the system's authorities, or against `CaFile` when given. Port 0
// takes the brand's port.
struct UpdateServer {
  std::string Host;
  int Port = 0;
  std::string CaFile;
};
// The server this build was made for (empty host: none).
UpdateServer BuiltInUpdateServer();

// The brand's port and the paths of the information file and the setup.
struct UpdateLocation {
  int Port = 466;
  std::string InfoPath;
  std::string SetupPath;
};
UpdateLocation UpdateLocationFor(const BrandProfile& brand);

// The published build: the information file's whole text as a decimal
// number; 0 for anything else ("1234\r\n" too).
long PublishedBuild(std::string_view text);

enum class UpdateOutcome { Stay, Close };
// "Check for updates": on a newer published build, asks, downloads the
// setup into `<program folder>updates/setup<build>` and starts it there;
// Close tells the window to close as the user's own close would. Every
// failure is shown and leaves the console open.
UpdateOutcome CheckForUpdates(ConsoleSession& session, const UpdateServer& server, long currentBuild);

// "Remote Support": asks, then starts the brand's remote-support program
// from the program folder.
void StartRemoteSupport(ConsoleSession& session);
std::string RemoteSupportProgram(const Process& rt);

}  // namespace zorv
