// A job process as the port program starts it, run inside the test process:
// the program folder is a fresh temporary folder, and the job engine runs
// with the delivery passes a test gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "jobengine/delivery_passes.h"
#include "jobengine/job_start.h"
#include "test_support.h"

namespace zorv::test {

// Delivery passes that take nothing and note which ran, in order.
class RecordingPasses final : public DeliveryPasses {
 public:
  std::vector<std::string> Ran;
  void ArchivePass(Runtime&) override { Ran.push_back("archive"); }
  void PrintPass(Runtime&) override { Ran.push_back("print"); }
  void ReducedPrintPass(Runtime&) override { Ran.push_back("reduced print"); }
  void UserPrinterPass(Runtime&) override { Ran.push_back("user printers"); }
  void EmailPass(Runtime&) override { Ran.push_back("e-mail"); }
  void FaxPass(Runtime&) override { Ran.push_back("fax"); }
};

class JobProcessTest : public ::testing::Test {
 protected:
  TempFolder home;
  TempFolder spoolArea;
  Runtime rt;
  RecordingPasses passes;

  void SetUp() override {
    setenv("SCRIVANEZORV_HOME", home.path().c_str(), 1);
    for (const char* v : {"REDMON_USER", "REDMON_PORT", "REDMON_JOB", "REDMON_DOCNAME", "REDMON_MACHINE",
                          "REDMON_PRINTER", "REDMON_SESSIONID"})
      unsetenv(v);
    rt.settings.setValue("LogLevel.Value", 5);
    rt.log.EchoLostRecordsToStderr = false;
    rt.services.RunJob = [this](Runtime& job) { RunJob(job, passes); };
  }
  void TearDown() override { unsetenv("SCRIVANEZORV_HOME"); }

  std::string WriteJob(const std::string& body) {
    std::string path = spoolArea.file("job.ps");
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }
  std::string Log() { return ReadFile(home.path() + "/zorvlog/log.txt"); }
};

}  // namespace zorv::test
