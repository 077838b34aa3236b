// Printing PDFs on a private cupsd whose queues capture what they receive.
#include "platform/print/pdf_print.h"

#include <gtest/gtest.h>

#include "platform/print/queue_info.h"

#include "pdf_fixtures.h"
#include "peers/private_cupsd.h"

namespace zorv::print {
namespace {

TEST(ParsePrintToolArguments, ReadsThePrintLine) {
  // The -ghostscript option takes a value, which must not be mistaken for the PDF file; the file
  // is the bare argument at the end.
  PdfPrintJob job = ParsePrintToolArguments({"-dPDFFitPage", "-ghostscript", "/usr/gswin32x.exe", "-color", "-landscape",
                                             "-printer", "HP LaserJet 4", "-tray", "15", "-title", "Invoice 7",
                                             "-copies", "3", "/t/job.pdf"});
  EXPECT_TRUE(job.FitPage);
  EXPECT_EQ(job.Turn, PdfPrintJob::Orientation::Landscape);
  EXPECT_TRUE(job.Color);
  EXPECT_EQ(job.Printer, "HP LaserJet 4");
  EXPECT_EQ(job.Tray, 15);
  EXPECT_EQ(job.Title, "Invoice 7");
  EXPECT_EQ(job.Copies, 3);
  EXPECT_EQ(job.PdfFile, "/t/job.pdf");
  // An empty title still takes up its place after -title, and a count that is not a number falls
  // back to 1. Without -landscape or -portrait the orientation is left to the queue, and the tray
  // stays 0 when none is given.
  PdfPrintJob plain = ParsePrintToolArguments({"-ghostscript", "../common/gswin32x.exe", "-color", "-printer", "P[2]",
                                               "-title", "", "-copies", "x", "Print/000001.pdf"});
  EXPECT_EQ(plain.Turn, PdfPrintJob::Orientation::AsQueue);
  EXPECT_FALSE(plain.FitPage);
  EXPECT_EQ(plain.Copies, 1);
  EXPECT_EQ(plain.Tray, 0);
  EXPECT_EQ(plain.PdfFile, "Print/000001.pdf");
  // The last orientation given holds; without -color the job is monochrome.
  PdfPrintJob portrait = ParsePrintToolArguments({"-landscape", "-portrait", "-printer", "P", "x.pdf"});
  EXPECT_EQ(portrait.Turn, PdfPrintJob::Orientation::Portrait);
  EXPECT_FALSE(portrait.Color);
}

// Shares one private cupsd and one folder among the tests of the suite, since both are static and
// made once. The server has zq, a queue with a driver and trays, and rawq, which lists no trays;
// tests pass a job to PrintPdf and fetch what arrived with WaitForJob, keyed by the returned job
// id. What a test changes on a queue stays for the later ones.
class CupsPrinting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new test::TempFolder;
    cups_ = new test::PrivateCupsd;
    // If the server did not start, no queue or PDF is made; SetUp then skips each test with the
    // reason.
    if (!cups_->failure().empty()) return;
    ASSERT_TRUE(cups_->AddDriverQueue("zq", "HP LaserJet 4", test::kTrayPpd));
    ASSERT_TRUE(cups_->AddCaptureQueue("rawq"));
    ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(1), Pdf()));
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
    delete files_;
    files_ = nullptr;
  }
  void SetUp() override {
    if (!cups_->failure().empty()) GTEST_SKIP() << cups_->failure();
  }
  static std::string Pdf() { return files_->file("job.pdf"); }
  // The added spaces let a search for an option with a space on each side also match the first and
  // last one, while Tray2 cannot match a longer name such as Tray21.
  static std::string Options(const test::PrivateCupsd::CapturedJob& job) { return " " + job.Options + " "; }
  static test::PrivateCupsd* cups_;
  static test::TempFolder* files_;
};
test::PrivateCupsd* CupsPrinting::cups_ = nullptr;
test::TempFolder* CupsPrinting::files_ = nullptr;

TEST_F(CupsPrinting, FindsQueuesByNameOrDescriptionAndListsTrays) {
  // A queue is found by its own name or by the description given to AddDriverQueue, in upper or
  // lower case; no match gives an empty string.
  EXPECT_EQ(QueueForPrinter("zq"), "zq");
  EXPECT_EQ(QueueForPrinter("HP LaserJet 4"), "zq");
  EXPECT_EQ(QueueForPrinter("hp laserjet 4"), "zq");
  EXPECT_EQ(QueueForPrinter("No Such Printer"), "");
  // The order matters: a job's tray number is a position in this list counted from 1, so 3 is
  // Tray2.
  EXPECT_EQ(QueueTrays("zq"), (std::vector<std::string>{"Auto", "Tray1", "Tray2", "Manual"}));
  EXPECT_TRUE(QueueTrays("rawq").empty());
}

TEST_F(CupsPrinting, DescribesAndFindsQueues) {
  ASSERT_EQ(cups_->RunShell("lpadmin -p zq -L 'Head office'"), 0);
  auto described = DescribeQueue("zq");
  ASSERT_TRUE(described);
  EXPECT_EQ(described->Info, "HP LaserJet 4");
  EXPECT_EQ(described->Location, "Head office");
  EXPECT_FALSE(DescribeQueue("No Such Printer"));

  auto listed = FindListedQueue("ZQ");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->Name, "zq");
  auto raw = FindListedQueue("rawq");
  ASSERT_TRUE(raw);
  EXPECT_NE(raw->Position, listed->Position);
  EXPECT_FALSE(FindListedQueue("No Such Printer"));
}

TEST_F(CupsPrinting, PrintsWithCopiesTrayOrientationAndTitle) {
  PdfPrintJob job;
  job.Printer = "HP LaserJet 4";
  job.Title = "Invoice 7";
  job.Copies = 2;
  job.Tray = 3;
  job.Turn = PdfPrintJob::Orientation::Landscape;
  job.Color = true;
  job.FitPage = true;
  job.PdfFile = Pdf();
  PrintOutcome r = PrintPdf(job);
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  test::PrivateCupsd::CapturedJob captured;
  ASSERT_TRUE(cups_->WaitForJob(r.JobId, captured));
  EXPECT_EQ(captured.Title, "Invoice 7");
  EXPECT_EQ(captured.Copies, "2");
  // In the IPP values of orientation-requested, 3 is portrait and 4 is landscape.
  for (const char* option : {" InputSlot=Tray2 ", " orientation-requested=4 ", " fit-to-page ", " print-color-mode=color "})
    EXPECT_NE(Options(captured).find(option), std::string::npos) << option << ": " << captured.Options;
  // The queue receives the PDF byte for byte: fitting and turning travel as options.
  EXPECT_EQ(captured.Bytes, test::ReadFile(Pdf()));
}

TEST_F(CupsPrinting, PortraitAndMonochromeReachTheQueue) {
  // The spaces around zq must not keep the queue from being found, and the missing -color makes
  // the job monochrome.
  PdfPrintJob job = ParsePrintToolArguments({"-portrait", "-printer", " zq ", "-title", "Slip", Pdf()});
  PrintOutcome r = PrintPdf(job);
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  test::PrivateCupsd::CapturedJob captured;
  ASSERT_TRUE(cups_->WaitForJob(r.JobId, captured));
  EXPECT_NE(Options(captured).find(" orientation-requested=3 "), std::string::npos) << captured.Options;
  EXPECT_NE(Options(captured).find(" print-color-mode=monochrome "), std::string::npos) << captured.Options;
}

TEST_F(CupsPrinting, TrayTheQueueLacksIsLeftOutAndSaid) {
  PdfPrintJob job;
  job.Printer = "rawq";
  job.Title = "Plain";
  // rawq lists no trays, so no tray number can be matched. The job still prints, and the messages
  // name the tray that was left out.
  job.Tray = 2;
  job.PdfFile = Pdf();
  PrintOutcome r = PrintPdf(job);
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  EXPECT_NE(r.Messages.find("no tray 2"), std::string::npos);
  test::PrivateCupsd::CapturedJob captured;
  ASSERT_TRUE(cups_->WaitForJob(r.JobId, captured));
  EXPECT_EQ(captured.Options.find("InputSlot"), std::string::npos);
  EXPECT_EQ(captured.Options.find("orientation-requested"), std::string::npos);
  EXPECT_EQ(captured.Copies, "1");
}

TEST_F(CupsPrinting, MissingPrinterOrFileFails) {
  PdfPrintJob job;
  job.Printer = "Nowhere";
  job.PdfFile = Pdf();
  EXPECT_FALSE(PrintPdf(job).Succeeded);
  // The printer is valid from here on, so the missing file alone must cause the failure.
  job.Printer = "zq";
  job.PdfFile = Pdf() + ".missing";
  EXPECT_FALSE(PrintPdf(job).Succeeded);
}

}  // namespace
}  // namespace zorv::print
