// A private CUPS scheduler for tests: its own configuration, spool and socket
// in a temporary folder, a loopback port, a capture backend that keeps every
// job's bytes as <capture folder>/job<id>.bin (with its title, copies and
// options beside), and any backends a test adds.
// Needs root (as CI runs).
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace zorv::test {

class PrivateCupsd {
 public:
  // `backends` maps a backend name to the program to run for it (installed
  // owned by root, mode 0700: it runs as root); `environment` reaches every
  // backend; `logLevel` is the scheduler's (info logs each backend started).
  explicit PrivateCupsd(const std::map<std::string, std::string>& backends = {},
                        const std::map<std::string, std::string>& environment = {},
                        const std::string& logLevel = "warn");
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // Empty when the scheduler is running; else why it is not.
  const std::string& failure() const { return failure_; }
  // The CUPS_SERVER value for clients.
  const std::string& socket() const { return socket_; }
  // Its ServerBin: backends are found in <serverBin>/backend.
  std::string serverBin() const { return dir_.path() + "/lib"; }
  // The scheduler's error log.
  std::string errorLog() const { return dir_.path() + "/log/error_log"; }
  // Adds a raw queue printing to the capture backend.
  bool AddCaptureQueue(const std::string& name);
  // Adds a queue with a driver (PPD text) printing to the capture backend;
  // `description` becomes its printer-info.
  bool AddDriverQueue(const std::string& name, const std::string& description, const std::string& ppd);
  // The bytes and title of job `id`, waiting up to ten seconds for the job.
  bool WaitForJob(int id, std::string& bytes, std::string& title);
  struct CapturedJob {
    std::string Bytes, Title, Copies, Options;  // Options: the backend's option text
  };
  bool WaitForJob(int id, CapturedJob& job);
  // Runs a CUPS client command line against this scheduler; its exit status.
  int RunShell(const std::string& command) const;
  // Waits until no job is pending or processing.
  bool WaitIdle(int timeoutMs) const;
  // The IPP state of job `id` (IPP_JSTATE_COMPLETED, _ABORTED, ...), 0 when
  // the scheduler does not know it.
  int JobState(int id) const;

 private:
  bool Run(const std::vector<std::string>& argv);

  TempFolder dir_;
  std::string socket_;
  pid_t pid_ = -1;
  std::string failure_;
  std::optional<std::string> serverBefore_;  // CUPS_SERVER before this scheduler
};

// A small PostScript-printer driver with four paper sources (Auto, Tray1,
// Tray2, Manual) that passes PDF to the backend unchanged.
inline const char* const kTrayPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "CAPTURE.PPD"
*Manufacturer: "Test"
*Product: "(Capture)"
*ModelName: "Capture Tray Printer"
*ShortNickName: "Capture Tray"
*NickName: "Capture Tray Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 -"
*OpenUI *InputSlot/Media Source: PickOne
*OrderDependency: 10 AnySetup *InputSlot
*DefaultInputSlot: Auto
*InputSlot Auto/Automatic: ""
*InputSlot Tray1/Tray 1: ""
*InputSlot Tray2/Tray 2: ""
*InputSlot Manual/Manual Feed: ""
*CloseUI: *InputSlot
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: ""
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)PPD";

}  // namespace zorv::test
