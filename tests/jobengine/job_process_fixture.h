// A job process as the port program starts it, run inside the test process:
// the program folder is a fresh temporary folder, and the job engine runs
// with the delivery passes a test gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "core/runtime.h"
#include "jobengine/delivery_passes.h"
#include "jobengine/job_start.h"
#include "test_support.h"

namespace zorv::test {

// Delivery passes that take nothing and note which ran, in order; every
// job wants each of them.
class RecordingPasses final : public DeliveryPasses {
 public:
  mutable std::vector<std::string> Ran;
  std::vector<DeliveryPass> PassesInOrder(const Runtime&) const override {
    std::vector<DeliveryPass> passes;
    for (const char* pass : {"archive", "print", "reduced print", "user printers", "e-mail", "fax"})
      passes.push_back({pass, {}, [this, pass](Runtime&) {
                          Ran.push_back(pass);
                          return PassResult{};
                        }});
    return passes;
  }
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
                          "REDMON_PRINTER", "REDMON_SESSIONID", "ZORV_JOB_ROUTED"})
      unsetenv(v);
    rt.settings.setValue(S::LogLevel_Value, 5);
    rt.log.EchoLostRecordsToStderr = false;
    rt.services.RunJob = [this](Runtime& job) { RunJob(job, passes); };
  }
  void TearDown() override { unsetenv("SCRIVANEZORV_HOME"); }

  std::string WriteJob(const std::string& body, const std::string& name = "job.ps") {
    std::string path = spoolArea.file(name);
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }
  std::string Log() { return ReadFile(home.path() + "/zorvlog/log.txt"); }

  // Settings of a four-page invoice run (analysis_fixture.h) whose form 01
  // names an archive file, a printer and a reduced output printer, and whose
  // pages name an e-mail recipient; `global` adds global settings.
  void WriteInvoiceRunSettings(const std::map<std::string, std::string>& global = {}) {
    std::map<std::string, std::string> values = {{"commandred.Value", "255"},   {"CommandGreen.Value", "0"},
                                                 {"CommandBlue.Value", "0"},    {"LogLevel.Value", "5"},
                                                 {"DefaultLanguage.Text", "EN"}, {"Form.Items", "01. Invoice"}};
    for (const auto& [name, value] : global) values[name] = value;
    WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), values);
    WriteSettingsIni(home.file("zorvdata/scrivanezorvform01.ini"), InvoiceRunFormSettings(home.file("archive")));
    WriteFile(home.file("zorvdata/scrivanezorvcolours01.txt"),
              "invoice\t0\t0\t255\tFALSE\tFALSE\t0\t0\t0\t0\t\t\r\n");
  }
};

}  // namespace zorv::test
