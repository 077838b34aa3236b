// The job engine delivers through the passes the program hands it, each pass
// only when its list holds records, in the order the settings ask for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/startup/startup.h"
#include "job_process_fixture.h"

namespace zorv::test {
namespace {

class DeliveryPassSeam : public JobProcessTest {
 protected:
  // The invoice run as a PostScript job.
  static std::string InvoiceRunJob() { return "%!PS-Adobe-3.0\n" + InvoiceRunPostScript(); }

  void SetUp() override {
    JobProcessTest::SetUp();
    setenv("REDMON_USER", "anna", 1);
    setenv("REDMON_PORT", "ScrivaneZORVThread02", 1);
    setenv("REDMON_DOCNAME", "Invoice 4711", 1);
  }
};

TEST_F(DeliveryPassSeam, TheJobRunsThePassesItWasGiven) {
  const std::vector<std::string> archiveFirst = {"archive", "print", "reduced print", "user printers", "e-mail"};
  const std::vector<std::string> printFirst = {"print", "reduced print", "user printers", "archive", "e-mail"};
  for (const bool printBeforeArchive : {false, true}) {
    SCOPED_TRACE(printBeforeArchive);
    WriteInvoiceRunSettings({{"PrintBeforeArchive.Checked", printBeforeArchive ? "1" : "0"}});
    Runtime job;
    job.log.EchoLostRecordsToStderr = false;
    job.services.RunJob = rt.services.RunJob;
    passes.Ran.clear();
    ASSERT_EQ(StartProgram(job, {WriteJob(InvoiceRunJob())}), 0);
    EXPECT_EQ(passes.Ran, printBeforeArchive ? printFirst : archiveFirst);
  }
}

TEST_F(DeliveryPassSeam, AFormWithoutTargetsRunsOnlyTheUserPrinters) {
  WriteInvoiceRunSettings();
  WriteSettingsIni(home.file("zorvdata/scrivanezorvform01.ini"), {});
  ASSERT_EQ(StartProgram(rt, {WriteJob("%!PS-Adobe-3.0\n/Helvetica findfont 14 scalefont setfont\n"
                                     "72 700 moveto (Nothing in colour) show showpage\n")}),
            0);
  EXPECT_EQ(passes.Ran, std::vector<std::string>{"user printers"});
}

// The job's PDF is cut into page files only for passes that take records:
// each record pass finds them, a job with no records makes none.
TEST_F(DeliveryPassSeam, PageFilesAreCutOnlyForJobsWithRecords) {
  struct PageWatch final : DeliveryPasses {
    std::vector<std::string> Seen;
    PassResult Note(Runtime& rt, const char* pass) {
      std::error_code ec;
      const bool cut = std::filesystem::exists(rt.job.folders.PortTempFolder + "/page_1.pdf", ec);
      Seen.push_back(std::string(pass) + (cut ? " with pages" : " without pages"));
      return {};
    }
    PassResult ArchivePass(Runtime& rt) override { return Note(rt, "archive"); }
    PassResult PrintPass(Runtime& rt) override { return Note(rt, "print"); }
    PassResult ReducedPrintPass(Runtime& rt) override { return Note(rt, "reduced print"); }
    PassResult UserPrinterPass(Runtime& rt) override { return Note(rt, "user printers"); }
    PassResult EmailPass(Runtime& rt) override { return Note(rt, "e-mail"); }
    PassResult FaxPass(Runtime& rt) override { return Note(rt, "fax"); }
  };
  PageWatch watch;
  WriteInvoiceRunSettings();
  Runtime job;
  job.log.EchoLostRecordsToStderr = false;
  job.services.RunJob = [&watch](Runtime& j) { RunJob(j, watch); };
  ASSERT_EQ(StartProgram(job, {WriteJob(InvoiceRunJob())}), 0);
  EXPECT_EQ(watch.Seen, (std::vector<std::string>{"archive with pages", "print with pages", "reduced print with pages",
                                                  "user printers with pages", "e-mail with pages"}));

  watch.Seen.clear();
  WriteSettingsIni(home.file("zorvdata/scrivanezorvform01.ini"), {});
  Runtime plain;
  plain.log.EchoLostRecordsToStderr = false;
  plain.services.RunJob = job.services.RunJob;
  ASSERT_EQ(StartProgram(plain, {WriteJob("%!PS-Adobe-3.0\n/Helvetica findfont 14 scalefont setfont\n"
                                        "72 700 moveto (Nothing in colour) show showpage\n")}),
            0);
  EXPECT_EQ(watch.Seen, std::vector<std::string>{"user printers without pages"});
}

}  // namespace
}  // namespace zorv::test
