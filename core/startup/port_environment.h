// The job's context as the port program passes it: environment variables and
// the routed document name of the LPD server.
#pragma once

#include <string>
#include <string_view>

#include "common/handover/port_handover.h"
#include "core/job/job_identity.h"

namespace zorv {

// The port variables as the job process reads them: as UTF-8 (utf8_text.h);
// a value of 255 characters or more reads as empty.
PortVariables ReadPortMonitorVariables();
// The job's user; when blank, the account this process runs under.
std::string PortUserOrAccount();
// The job's machine; when blank, this computer's name.
std::string PortMachineOrComputer();

// First pass: user, port, document name, session id, machine.
void ReadPortMonitorEnvironmentFirstPass(JobIdentity& job);
// Second pass (after the settings are read): port and port number, job id,
// printer, document name, session id, machine, user.
void ReadPortMonitorEnvironmentSecondPass(JobIdentity& job);

// "01", or the last two characters of a port longer than two characters.
std::string PortNumberOf(std::string_view port);
// Left-padded with "0" to at least five characters.
std::string PadJobId(std::string_view jobId);
// Every "\\" removed.
std::string StripDoubleBackslashes(std::string_view machine);

inline constexpr char kRoutedFieldMark = '\xFE';
// True when the document name begins with the 0xFE byte (raw, or as U+00FE
// when the name came through UTF-8).
bool IsRoutedDocumentName(std::string_view documentName);
// True only for the document name the port program handed over as the LPD
// server's routing fields; any other name that begins with a mark, a user's
// title among them, is only a title.
bool IsPortRoutedDocumentName(std::string_view documentName);
// Reads the fields of a routed document name into the job: host, user, form,
// queue folder, title, company; port number "01".
void ReadRoutedDocumentName(JobIdentity& job);

}  // namespace zorv
