// A job process's runtime in a temporary program folder, for the tool runner
// and the PDF tool wrappers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv::test {

class ToolRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.folders.ProgramFolder = home.path() + "/";
    rt.folders.DataRoot = home.path() + "/";
    rt.job.folders.PortTempFolder = home.path() + "/zorvtemp/port01";
    std::filesystem::create_directories(rt.job.folders.PortTempFolder);
    rt.log.EchoLostRecordsToStderr = false;
    rt.settings.setValue(S::LogLevel_Value, 5);
    rt.ToolTimeout = std::chrono::seconds(20);
  }

  std::string Temp(const std::string& name) const { return rt.job.folders.PortTempFolder + "/" + name; }
  std::string Home(const std::string& name) const { return home.file(name); }

  // The job log's lines without their type digit.
  std::vector<std::string> LogLines() const {
    std::istringstream in(ReadFile(home.file("zorvlog/log.txt")));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 1 && line[0] == '1') lines.push_back(line.substr(1));
    }
    return lines;
  }
  std::string LogText() const { return ReadFile(home.file("zorvlog/log.txt")); }

  // An executable script standing in for an outside program.
  std::string Script(const std::string& name, const std::string& body) const {
    std::string path = home.file(name);
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  TempFolder home;
  Runtime rt;
};

// The runtime above, with one five-page PDF ("Page 1" … "Page 5") that the
// whole suite shares, made once.
class FivePagesToolTest : public ToolRuntimeTest {
 protected:
  static void SetUpTestSuite() {
    fixtures_ = std::make_unique<TempFolder>();
    ASSERT_TRUE(MakePdf(NumberedPagesPostScript(5), Five()));
  }
  static void TearDownTestSuite() { fixtures_.reset(); }
  static std::string Five() { return fixtures_->file("five.pdf"); }
  std::string JobPdf() const { return Temp("scrivanezorvtemp.pdf"); }

 private:
  inline static std::unique_ptr<TempFolder> fixtures_;
};

}  // namespace zorv::test
