// What start-up and the core services use of the layers above core: the job
// engine runs the job, the console keeps printers and client viewers, the
// delivery channels send alerts and take print hand-overs. Core links none of
// them: the program fills these in (apps/), and a service it leaves as it is
// does nothing, as in a program built without that layer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

struct Runtime;
struct Process;
struct JobState;

// A scheduled task's database run (the console's task pages).
struct DatabaseTask {
  std::string Connection;
  std::string SelectQueryFile;
  std::string Template1;
  std::string Template2;
  std::string UpdateQueryFile;
  std::string JobName;
  std::vector<std::string> Variables;  // %var1% .. %var10%
  bool Preview = false;
};

struct ProgramServices {
  // The job engine: runs the job a job process was started for (a scheduled
  // task or the spooled data) once start-up has loaded everything.
  std::function<void(Runtime&)> RunJob = [](Runtime&) {};

  // The console.
  std::function<void(Process&, const JobState&)> FillJobPrinterLists = [](Process&, const JobState&) {};
  std::function<void(Process&)> DeletePrinters = [](Process&) {};
  std::function<void(Process&)> TerminateClientViewers = [](Process&) {};
  std::function<void(Runtime&, const DatabaseTask&)> RunDatabaseTask = [](Runtime&, const DatabaseTask&) {};
  // The printer check lists of the form pages: restored with the form
  // stores, written back before they are saved.
  std::function<void(Process&, const JobState&)> RestorePrinterChecks = [](Process&, const JobState&) {};
  std::function<void(Process&, const JobState&)> SavePrinterChecks = [](Process&, const JobState&) {};

  // The delivery channels.
  // Mails the administrator an alert for a record with code 84 or 98.
  std::function<void(const Process&, JobState&, const std::string& address, const std::string& html,
                     int recordCode)>
      SendAdminNotification = [](const Process&, JobState&, const std::string&, const std::string&, int) {};
  // Where the print tool hands a print request over (core/tools/print_request.h).
  std::function<std::string(const Process&, JobState&)> NextUserPrintJobName = [](const Process&, JobState&) {
    return std::string();
  };
  std::function<std::string(const Process&, JobState&)> NextPortPrintJobName = [](const Process&, JobState&) {
    return std::string();
  };
  std::function<bool(const Process&, std::string_view)> CopyToDestination = [](const Process&, std::string_view) {
    return false;
  };
};

}  // namespace zorv
