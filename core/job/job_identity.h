// Who printed a job, from where, under which name, and what its data is.
#pragma once

#include <chrono>
#include <string>

namespace zorv {

struct JobIdentity {
  // From the port monitor, a routed document name or a task command line.
  std::string DocumentName;
  std::string UserName;
  std::string MachineName;
  std::string JobPort;
  std::string PortNumber = "01";
  std::string QueueDirectory;
  std::string JobId;
  std::string JobPrinter;
  std::string SessionId;
  std::string RoutedCompany;
  std::string RoutedFormField;

  // Refined by identification.
  std::string JobMachine;
  std::string JobOwnerLower;
  std::string VariablesOwner;
  std::string JobTitle;
  int JobCopies = 1;
  int PostScriptCopies = 1;
  int JobTray = 0;
  std::string JobOrientation;
  std::string PaperOption = " -sPAPERSIZE=A4";
  std::string PrinterComment;
  std::string PrinterCommentTokens;
  std::string PrinterLocation;
  bool NoProcessing = false;
  std::string JobForm = "01";
  std::string JobLanguage;
  int JobPrinterIndex = -1;  // the queue's place in CUPS's list; looked up only for the debug log

  // The job's data and description.
  std::string Title;  // %%Title: of PostScript data
  std::string JobDataHead;
  std::string JobDescription;
  std::string JobDescriptionPlain;
  std::chrono::system_clock::time_point JobTime{};
  std::string JobGuid;
  bool GuidPortJob = false;
  bool PclData = false;
  bool PostScriptData = false;
};

}  // namespace zorv
