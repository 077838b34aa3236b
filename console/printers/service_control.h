// The run-as account's login test and the service that prints under it:
// the unit installed, started and removed through systemctl, and the
// marker ServiceInstalled.Ini that tells every part of the program that the
// service runs. No password is ever written into a command line or a unit:
// systemd starts the service as the account without one.
#pragma once

#include <string>

#include "console/console_session.h"
#include "core/runtime.h"

namespace zorv {

// The unit written, systemd reloaded, the service enabled and started; then
// the marker. The reason when a step failed (no marker then).
std::string InstallServiceUnit(Process& rt);
// The service stopped and disabled, the unit removed, systemd reloaded; the
// marker goes in any case. The reason when a step failed.
std::string RemoveServiceUnit(Process& rt);

// " Test Login ": the run-as account's password checked.
void TestRunAsLogin(ConsoleSession& session);
// "Install Service": the login checked, the service installed.
void InstallRunAsService(ConsoleSession& session);
// "Uninstall Service".
void RemoveRunAsService(ConsoleSession& session);
// "Services Console": what systemctl tells about the service.
void ShowServiceStatus(ConsoleSession& session);
// A new service program left beside the old one (<service>NW) takes its
// place; a running service restarts with it.
void UpdateServiceProgram(ConsoleSession& session);

}  // namespace zorv
