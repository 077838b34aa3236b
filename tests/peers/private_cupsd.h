// A private cupsd for tests: its own configuration, spool, socket and
// backend folder under a temporary folder, started in the foreground and
// stopped with the object. Its queues print to a capture backend that keeps
// each job's arguments (job-<id>.args, one a line) and data (job-<id>.data),
// and writes job-<id>.done last.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/process_runner.h"
#include "test_support.h"

namespace zorv::test {

class PrivateCupsd {
 public:
  PrivateCupsd() {
    namespace fs = std::filesystem;
    root_ = folder_.path();
    ::chmod(root_.c_str(), 0755);  // the backend runs as lp
    for (const char* sub : {"etc", "spool/tmp", "cache", "run", "lib/backend", "log", "out"})
      fs::create_directories(root_ + "/" + sub);
    ::chmod((root_ + "/out").c_str(), 0777);
    for (const char* sub : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"})
      fs::create_symlink(std::string("/usr/lib/cups/") + sub, root_ + "/lib/" + sub);
    Write("lib/backend/capture",
          "#!/bin/sh\n"
          "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
          "d=\"$CAPTURE_DIR/job-$1\"\n"
          "printf '%s\\n' \"$@\" > \"$d.args\"\n"
          "if [ -n \"$6\" ]; then cat \"$6\" > \"$d.data\"; else cat > \"$d.data\"; fi\n"
          "touch \"$d.done\"\n");
    ::chmod((root_ + "/lib/backend/capture").c_str(), 0755);
    Write("etc/cups-files.conf", "ServerRoot " + root_ + "/etc\nRequestRoot " + root_ + "/spool\nTempDir " + root_ +
                                     "/spool/tmp\nCacheDir " + root_ + "/cache\nStateDir " + root_ + "/run\nServerBin " +
                                     root_ + "/lib\nDataDir /usr/share/cups\nAccessLog " + root_ +
                                     "/log/access_log\nErrorLog " + root_ + "/log/error_log\nPageLog " + root_ +
                                     "/log/page_log\nFileDevice Yes\nSystemGroup root\nUser lp\nGroup lp\n"
                                     "SetEnv CAPTURE_DIR " + root_ + "/out\n");
    Write("etc/cupsd.conf", "LogLevel warn\nListen " + Socket() +
                                "\nBrowsing No\nWebInterface No\nIdleExitTimeout 0\nErrorPolicy abort-job\n"
                                "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    ProcessRequest request;
    request.Arguments = {"/usr/sbin/cupsd", "-f", "-c", root_ + "/etc/cupsd.conf", "-s", root_ + "/etc/cups-files.conf"};
    request.CaptureOutput = false;
    request.Timeout = std::chrono::hours(1);
    std::string error;
    daemon_ = ChildProcess::Start(request, error);
    ::setenv("CUPS_SERVER", Socket().c_str(), 1);
    for (int i = 0; i < 100 && daemon_.started(); ++i) {
      if (Lp({"lpstat", "-r"}).find("scheduler is running") != std::string::npos) {
        running_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  bool running() const { return running_; }
  std::string Socket() const { return root_ + "/run/cups.sock"; }
  std::string Capture(const std::string& name) const { return root_ + "/out/" + name; }

  // A queue on the capture backend: with a PPD text (driver queue) or raw.
  bool AddQueue(const std::string& name, const std::string& description, const std::string& ppd = "") {
    std::vector<std::string> args = {"lpadmin", "-p", name, "-E", "-v", "capture:/" + name, "-D", description};
    if (ppd.empty()) {
      args.insert(args.end(), {"-m", "raw"});
    } else {
      Write(name + ".ppd", ppd);
      args.insert(args.end(), {"-P", root_ + "/" + name + ".ppd"});
    }
    Lp(args);
    return Lp({"lpstat", "-p", name}).find("printer " + name) != std::string::npos;
  }

  // Waits for the capture of a job; false when it does not come.
  bool WaitForJob(int job, std::chrono::seconds limit = std::chrono::seconds(15)) const {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (std::filesystem::exists(Capture("job-" + std::to_string(job) + ".done"))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  std::string Lp(std::vector<std::string> args) const {
    ProcessRequest request;
    request.Arguments = std::move(args);
    request.Environment = {"CUPS_SERVER=" + Socket()};
    request.Timeout = std::chrono::seconds(20);
    ProcessResult r = RunProcess(request);
    return r.Output + r.Errors;
  }

 private:
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream out(root_ + "/" + relative, std::ios::binary | std::ios::trunc);
    out << text;
  }

  TempFolder folder_;
  std::string root_;
  ChildProcess daemon_;
  bool running_ = false;
};

// A small PostScript-printer driver with four paper sources that passes PDF
// to the backend unchanged.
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
