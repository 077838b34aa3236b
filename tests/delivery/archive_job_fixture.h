// Whole jobs through the archive pass: a job process run inside the test
// with the delivery channels, the job printed by alice as "Invoice 42", and
// a one-page document whose red "01" names form 01.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/text/text_helpers.h"
#include "core/startup/startup.h"
#include "delivery/delivery_channels.h"
#include "jobengine/job_process_fixture.h"
#include "jobengine/job_start.h"

namespace zorv::test {

class ArchiveJob : public JobProcessTest {
 protected:
  DeliveryChannels channels;

  void SetUp() override {
    JobProcessTest::SetUp();
    setenv("REDMON_USER", "alice", 1);
    setenv("REDMON_PORT", "ScrivaneZORVThread01", 1);
    setenv("REDMON_DOCNAME", "Invoice 42", 1);
    rt.services.RunJob = [this](Runtime& job) { RunJob(job, channels); };
    WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), {{"commandred.Value", "255"},
                                                              {"CommandGreen.Value", "0"},
                                                              {"CommandBlue.Value", "0"},
                                                              {"LogLevel.Value", "5"},
                                                              {"DefaultLanguage.Text", "EN"},
                                                              {"Form.Items", "01. Invoice"}});
  }

  void WriteForm(const std::map<std::string, std::string>& values) {
    WriteSettingsIni(home.file("zorvdata/scrivanezorvform01.ini"), values);
  }

  // A page with the red "01", then texts in other colours: {r g b, text}.
  static std::string Page(const std::vector<std::pair<std::string, std::string>>& texts = {}) {
    std::string ps = "/Helvetica findfont 14 scalefont setfont\n1 0 0 setrgbcolor 400 750 moveto (01) show\n";
    int y = 700;
    for (const auto& [colour, text] : texts) {
      ps += colour + " setrgbcolor 72 " + std::to_string(y) + " moveto (" + text + ") show\n";
      y -= 30;
    }
    return ps + "showpage\n";
  }
  static std::string Job(const std::vector<std::string>& pages) {
    std::string ps = "%!PS-Adobe-3.0\n";
    for (const std::string& page : pages) ps += page;
    return ps;
  }

  // Runs the job in a fresh job process state; the start-up's exit code.
  int RunJobFile(const std::string& postscript) { return RunSpoolFile(WriteJob(postscript)); }
  int RunSpoolFile(const std::string& path) {
    Runtime job;
    job.settings.setValue(S::LogLevel_Value, 5);
    job.log.EchoLostRecordsToStderr = false;
    job.services.RunJob = [this](Runtime& r) { RunJob(r, channels); };
    return StartProgram(job, {path});
  }

  // The main log rows (code 3) of the log, each without its leading "3".
  std::vector<std::string> Rows(const std::string& code) {
    std::vector<std::string> rows;
    std::string log = Log();
    while (!log.empty()) {
      std::string line = SplitFirst(log, "\n");
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (StartsWith(line, "3" + code + "\t")) rows.push_back(line.substr(1));
    }
    return rows;
  }
  // Field n (from 0: code, date, owner, form, info, pages, ...) of a row.
  static std::string Field(const std::string& row, int n) {
    std::string rest = row;
    std::string field;
    for (int i = 0; i <= n; ++i) field = SplitFirst(rest, "\t");
    return field;
  }
};

}  // namespace zorv::test
