// The fax pass on whole jobs: a red fax number queued in the system's own
// fax queue, or printed to the fax server's printer with its command file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "archive_job_fixture.h"
#include "common/process/process_runner.h"
#include "common/text/utf8_text.h"
#include "pdf_fixtures.h"
#include "peers/private_cupsd.h"
#include "platform/faxqueue/fax_queue.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class FaxJob : public ArchiveJob {
 protected:
  static void SetUpTestSuite() { cups_ = new PrivateCupsd; }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }

  void SetUp() override {
    ArchiveJob::SetUp();
    WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), {{"commandred.Value", "255"},
                                                              {"CommandGreen.Value", "0"},
                                                              {"CommandBlue.Value", "0"},
                                                              {"LogLevel.Value", "5"},
                                                              {"DefaultLanguage.Text", "EN"},
                                                              {"Form.Items", "01. Invoice"},
                                                              {"MSFaxUseConversion.Checked", "1"},
                                                              {"MSFaxDefaultCountryCode.Text", "31"},
                                                              {"UseMSFax.Checked", useQueue ? "1" : "0"},
                                                              {"UseActiveFax.Checked", useQueue ? "0" : "1"}});
    WriteFormLanguage({});
  }

  // The per-form-and-language store, where the fax texts live.
  void WriteFormLanguage(std::map<std::string, std::string> values) {
    values.emplace("FaxSubject.Text", "Invoice %username%");
    values.emplace("FaxCompany.Text", "Beta Ltd");
    WriteSettingsIni(home.file("zorvdata/scrivanezorvform01EN.ini"), values);
  }

  std::string FaxPage() { return Job({Page({{"1 0 0", "020 1234567"}})}); }
  std::string Queue() { return home.file("zorvfaxqueue"); }

  bool useQueue = true;
  static PrivateCupsd* cups_;
};
PrivateCupsd* FaxJob::cups_ = nullptr;

TEST_F(FaxJob, QueuedWithItsNormalisedNumberAndFaxImage) {
  ASSERT_EQ(RunJobFile(FaxPage()), 0) << Log();
  const auto jobs = faxqueue::ListFaxJobs(Queue());
  ASSERT_EQ(jobs.size(), 1u) << Log();
  const std::string folder = Queue() + "/" + jobs[0].Id;
  EXPECT_NE(ReadFile(folder + "/job.ini").find("Recipient.Number=+31201234567\r\n"), std::string::npos);
  EXPECT_EQ(jobs[0].Subject, "Invoice alice");
  EXPECT_EQ(jobs[0].RecipientName, "Beta Ltd");
  EXPECT_EQ(jobs[0].Priority, 1);
  const ProcessResult info = RunProgram({"tiffinfo", folder + "/fax.tif"});
  EXPECT_NE(info.Output.find("Image Width: 1728"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Resolution: 204, 196"), std::string::npos) << info.Output;

  const auto rows = Rows("55");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "+31201234567");
  EXPECT_EQ(Field(rows[0], 8), "Sent to Microsoft Fax Server");
  const std::string copy = home.file("userdata/alice/Temporary Documents/1.tif");
  EXPECT_EQ(Field(rows[0], 10), copy);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_TRUE(Rows("76").empty()) << "the record was taken";
  EXPECT_TRUE(fs::is_empty(home.file("zorvtempfax/ScrivaneZORVThread01"))) << "working files go with the record";

  // The next fax of the same owner is archived under the next number.
  ASSERT_EQ(RunJobFile(FaxPage()), 0);
  EXPECT_TRUE(fs::exists(home.file("userdata/alice/Temporary Documents/2.tif")));
  EXPECT_EQ(faxqueue::ListFaxJobs(Queue()).size(), 2u);
}

// A fax server that cannot be reached, and a form that sends a cover page.
class UnreachableFaxServer : public FaxJob {
 protected:
  void SetUp() override {
    FaxJob::SetUp();
    WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), {{"commandred.Value", "255"},
                                                              {"CommandGreen.Value", "0"},
                                                              {"CommandBlue.Value", "0"},
                                                              {"LogLevel.Value", "5"},
                                                              {"DefaultLanguage.Text", "EN"},
                                                              {"Form.Items", "01. Invoice"},
                                                              {"MSFaxServer.Text", "elsewhere.example"}});
    WriteFormLanguage({{"FaxCoverPageWhere.ItemIndex", "1"}});
  }
};

TEST_F(UnreachableFaxServer, RetriesWithoutCoverPageThenFails) {
  RunJobFile(FaxPage());
  EXPECT_TRUE(faxqueue::ListFaxJobs(Queue()).empty());
  const auto rows = Rows("84");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_NE(Field(rows[0], 4).find("not reachable"), std::string::npos) << rows[0];
  EXPECT_NE(Field(rows[0], 4).find("Sending fax to \"020 1234567\""), std::string::npos) << rows[0];
  EXPECT_EQ(Field(rows[0], 7), "Beta Ltd");
  EXPECT_NE(Log().find(" - Retrying without cover page"), std::string::npos);
}

// Dropping the cover page is the refused fax's own retry: the job's next fax
// is offered with the form's cover page again.
TEST_F(UnreachableFaxServer, CoverPageDroppedOnlyForTheFaxThatWasRefused) {
  RunJobFile(Job({Page({{"1 0 0", "020 1234567"}}), Page({{"1 0 0", "020 7654321"}})}));
  EXPECT_EQ(Rows("84").size(), 2u) << Log();
  const std::string log = Log();
  std::size_t retries = 0;
  for (std::size_t at = log.find(" - Retrying without cover page"); at != std::string::npos;
       at = log.find(" - Retrying without cover page", at + 1))
    ++retries;
  EXPECT_EQ(retries, 2u) << log;
}

class FaxServerJob : public FaxJob {
 protected:
  void SetUp() override {
    if (!cups_->failure().empty()) GTEST_SKIP() << cups_->failure();
    useQueue = false;
    FaxJob::SetUp();
  }
};

TEST_F(FaxServerJob, PrintedWithTitleNamingItsCommandFile) {
  cups_->RunShell("lpadmin -x ActiveFax 2>/dev/null");
  ASSERT_TRUE(cups_->AddCaptureQueue("ActiveFax"));
  ASSERT_EQ(RunJobFile(FaxPage()), 0) << Log();
  const auto rows = Rows("55");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "020 1234567");
  EXPECT_EQ(Field(rows[0], 7), "Beta Ltd");
  EXPECT_EQ(Field(rows[0], 8), "Sent to ActiveFax Server");
  EXPECT_TRUE(faxqueue::ListFaxJobs(Queue()).empty());

  PrivateCupsd::CapturedJob printed;
  bool found = false;
  for (int id = 1; id <= 50 && !found; ++id)
    if (cups_->JobState(id) != 0 && cups_->WaitForJob(id, printed)) found = printed.Title.find("@F500 ") != std::string::npos;
  ASSERT_TRUE(found);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(printed.Title, m, std::regex(R"(@F500 (.*/\{[0-9A-F-]{36}\}\.txt)@)")))
      << printed.Title;
  EXPECT_EQ(printed.Title.rfind("Invoice alice - @F500 ", 0), 0u) << printed.Title;
  EXPECT_EQ(printed.Bytes.rfind("%PDF-", 0), 0u);
  const std::string commands = Cp1252ToUtf8(ReadFile(m[1].str()));
  for (const char* line : {"@F211020 1234567@\r\n", "@F311alice@\r\n", "@F30150@\r\n", "@F201Beta Ltd@\r\n"})
    EXPECT_NE(commands.find(line), std::string::npos) << line << " in " << commands;
  EXPECT_TRUE(fs::exists(home.file("userdata/alice/Temporary Documents/1.pdf")));
}

TEST_F(FaxServerJob, WithoutTheFaxServerPrinterNothingIsSent) {
  cups_->RunShell("lpadmin -x ActiveFax 2>/dev/null");
  RunJobFile(FaxPage());
  EXPECT_TRUE(Rows("55").empty()) << Log();
  const auto rows = Rows("84");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "No ActiveFax printer found! Fax to \"020 1234567\" not sent!");
  EXPECT_EQ(Field(rows[0], 8), "Failed");
}

}  // namespace
}  // namespace zorv::test
