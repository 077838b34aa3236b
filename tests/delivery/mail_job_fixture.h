// One mail of a job inside the test: alice prints on port ZorvThread01, the
// users table knows her, her port folder and the signing exchange folders
// exist, and one SMTP server on loopback serves the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text/text_helpers.h"
#include "core/core_fixture.h"
#include "core/job/record_delivery.h"
#include "core/tables/users_table.h"
#include "peers/mail_parser.h"
#include "peers/smtp_peer.h"

namespace zorv::test {

class MailJobTest : public CoreTest {
 protected:
  void SetUp() override {
    WriteFile(home.file("zorvdata/scrivanezorvusers.txt"),
              "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\n"
              "ALICE\tAlice Smith\tAcme\t\t\t\talice@example.com\r\n");
    JobIdentity& id = rt.job.identity;
    id.UserName = id.VariablesOwner = id.JobOwnerLower = "alice";
    id.JobPort = "ZorvThread01";
    id.MachineName = "pc1";
    rt.job.CurrentLanguage = "EN";
    rt.job.DocumentPageCount = 1;
    rt.job.folders.PortTempFolder = home.file("port");
    for (const char* folder : {"port", "in", "out"}) std::filesystem::create_directories(home.file(folder));
    ASSERT_TRUE(LoadUsers(rt, rt.job, "alice").Failure.empty());
    rt.settings.setValue(S::LogLevel_Value, 5);
    rt.settings.set(S::SigningInput_Text, home.file("in"));
    rt.settings.set(S::SigningOutput_Text, home.file("out"));
    rt.MailRetryPause = std::chrono::milliseconds(10);
  }

  // The record whose mail the test sends.
  RecordDelivery record;

  // The SMTP server, started at its first use and kept to the program's end.
  static SmtpPeer& Sink() {
    static SmtpPeer sink;
    return sink;
  }
  // The job's mail goes to Sink(); `before` holds what it had received.
  void UseSink() {
    ASSERT_TRUE(Sink().failure().empty()) << Sink().failure();
    rt.settings.set(S::SMTPHost_Text, "127.0.0.1");
    rt.settings.setValue(S::SMTPPort_Value, Sink().port());
    before = Sink().Count();
  }
  // The n-th message since UseSink().
  ParsedMail Received(int n = 1) const {
    EXPECT_TRUE(Sink().WaitForCount(before + n));
    return ParseMail(Sink().Message(before + n));
  }
  std::string Envelope(int n = 1) const {
    EXPECT_TRUE(Sink().WaitForCount(before + n));
    return Sink().Envelope(before + n);
  }

  // The main log rows with `code`, without their type digit.
  std::vector<std::string> Rows(const std::string& code) const {
    std::vector<std::string> rows;
    for (std::string log = LogText(); !log.empty();) {
      std::string line = SplitFirst(log, "\n");
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (StartsWith(line, "3" + code + "\t")) rows.push_back(line.substr(1));
    }
    return rows;
  }
  // The same rows as one text, a line each.
  std::string RowText(const std::string& code) const {
    std::string text;
    for (const std::string& row : Rows(code)) text += row + "\n";
    return text;
  }
  static std::string Field(const std::string& row, int n) {
    std::string rest = row, field;
    for (int i = 0; i <= n; ++i) field = SplitFirst(rest, "\t");
    return field;
  }
  static const ParsedPart* PartNamed(const ParsedMail& mail, const std::string& name) {
    for (const ParsedPart& part : mail.Parts)
      if (part.FileName == name) return &part;
    return nullptr;
  }

  int before = 0;
};

}  // namespace zorv::test
