// Whole jobs through the e-mail pass: the archive job's set-up, a real SMTP
// server on loopback (one per test program), a users table that gives alice
// her address, and the settings of the mail server.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive_job_fixture.h"
#include "peers/mail_parser.h"
#include "peers/smtp_peer.h"
#include "test_support.h"

namespace zorv::test {

// The lines of a text, without their CR.
inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty()) {
    std::string line = SplitFirst(rest, "\n");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class EmailJob : public ArchiveJob {
 protected:
  inline static std::unique_ptr<SmtpPeer> sink;

  static void SetUpTestSuite() {
    if (!sink) sink = std::make_unique<SmtpPeer>();
  }
  static void TearDownTestSuite() { sink.reset(); }

  void SetUp() override {
    ArchiveJob::SetUp();
    ASSERT_TRUE(sink->failure().empty()) << sink->failure();
    WriteFile(home.file("zorvdata/scrivanezorvusers.txt"),
              "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\n"
              "ALICE\tAlice Smith\tAcme\t\t\t\talice@example.com\r\n");
    Global({});
    before = sink->Count();
  }

  // The global settings of the fixture and `more`.
  void Global(const std::map<std::string, std::string>& more, int port = 0) {
    std::map<std::string, std::string> values = {
        {"commandred.Value", "255"},     {"CommandGreen.Value", "0"},      {"CommandBlue.Value", "0"},
        {"LogLevel.Value", "5"},         {"DefaultLanguage.Text", "EN"},   {"Form.Items", "01. Invoice"},
        {"SMTPHost.Text", "127.0.0.1"}, {"SMTPPort.Value", std::to_string(port ? port : sink->port())}};
    for (const auto& [name, value] : more) values[name] = value;
    WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), values);
  }

  int RunMailJob(const std::string& postscript) { return RunMailJobFile(WriteJob(postscript)); }
  int RunMailJobFile(const std::string& path) {
    Runtime job;
    job.settings.setValue(S::LogLevel_Value, 5);
    job.log.EchoLostRecordsToStderr = false;
    job.MailRetryPause = std::chrono::milliseconds(20);
    job.services.RunJob = [this](Runtime& r) { RunJob(r, channels); };
    return StartProgram(job, {path});
  }

  // Settings of form 01 in English.
  void WriteFormLanguage(const std::map<std::string, std::string>& values) {
    WriteSettingsIni(home.file("zorvdata/scrivanezorvform01EN.ini"), values);
  }

  // A page whose red text names the recipients.
  static std::string MailPage(const std::string& recipients) { return Page({{"1 0 0", recipients}}); }

  ParsedMail Received(int n) const { return ParseMail(sink->Message(before + n)); }
  std::string UserFile(const std::string& name) const { return home.file("userdata/alice/" + name); }

  int before = 0;
};

}  // namespace zorv::test
