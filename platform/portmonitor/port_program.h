// The port program: a CUPS backend that hands each job of the ZORV printer to
// one job process, with the job's context in the port variables the job
// process reads.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/handover/port_handover.h"

namespace zorv {

inline constexpr int kPortCount = 10;

// What CUPS hands a backend for one job.
struct CupsJobRequest {
  std::string JobId;
  std::string User;
  std::string Title;
  int Copies = 1;
  std::string Options;    // "name=value ..." as CUPS writes them
  std::string DataFile;   // empty: the data comes on standard input
  std::string Queue;      // $PRINTER
  std::string DeviceUri;  // $DEVICE_URI, "zorv:/<printer>"
  std::string PrinterInfo;
  std::string PrinterLocation;
  std::string OriginatingHost;
};

// CUPS job options by name.
std::map<std::string, std::string> ParseJobOptions(const std::string& options);

// The virtual printer's name: the device URI's path, else the queue name
// without its "ThreadNN" ending.
std::string PrinterNameOf(const CupsJobRequest& request);
// 1..10 when the queue is one of the printer's ten port queues.
std::optional<int> PortSlotOfQueue(const std::string& queue);
std::string PortName(const std::string& printer, int slot);

// The job option through which the LPD server hands over its routing fields
// (host, user, form, queue folder, title, company), each percent-encoded and
// joined by ",".
inline constexpr const char* kRouteOption = "zorv-route";
std::string EncodeRouteOption(const std::vector<std::string>& fields);
std::optional<std::vector<std::string>> DecodeRouteOption(const std::string& value);
// "\xFE" host "\xFE" user ... company "\xFE".
std::string RoutedDocumentNameOf(const std::vector<std::string>& fields);

// The job process's variables for this job on `port`. The routing option
// counts only for jobs of the LPD server's account.
PortVariables JobEnvironment(const CupsJobRequest& request, const std::string& port, const std::string& lpdAccount);

}  // namespace zorv
