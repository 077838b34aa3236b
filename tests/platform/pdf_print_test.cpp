// Printing PDFs on a private cupsd whose queues capture what they receive.
#include "platform/print/pdf_print.h"

#include <gtest/gtest.h>

#include "pdf_fixtures.h"
#include "peers/private_cupsd.h"

namespace zorv::print {
namespace {

TEST(ParsePrintToolArguments, ReadsThePrintLine) {
  PdfPrintJob job = ParsePrintToolArguments({"-dPDFFitPage", "-ghostscript", "/usr/gswin32x.exe", "-color", "-landscape",
                                             "-printer", "HP LaserJet 4", "-tray", "15", "-title", "Invoice 7",
                                             "-copies", "3", "/t/job.pdf"});
  EXPECT_TRUE(job.FitPage);
  EXPECT_TRUE(job.Landscape);
  EXPECT_EQ(job.Printer, "HP LaserJet 4");
  EXPECT_EQ(job.Tray, 15);
  EXPECT_EQ(job.Title, "Invoice 7");
  EXPECT_EQ(job.Copies, 3);
  EXPECT_EQ(job.PdfFile, "/t/job.pdf");
  PdfPrintJob plain = ParsePrintToolArguments({"-ghostscript", "../common/gswin32x.exe", "-color", "-printer", "P[2]",
                                               "-title", "", "-copies", "x", "Print/000001.pdf"});
  EXPECT_FALSE(plain.Landscape);
  EXPECT_FALSE(plain.FitPage);
  EXPECT_EQ(plain.Copies, 1);
  EXPECT_EQ(plain.Tray, 0);
  EXPECT_EQ(plain.PdfFile, "Print/000001.pdf");
}

class CupsPrinting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cups_ = new test::PrivateCupsd;
    if (!cups_->running()) return;
    ASSERT_TRUE(cups_->AddQueue("zq", "HP LaserJet 4", test::kTrayPpd));
    ASSERT_TRUE(cups_->AddQueue("rawq", "Raw Queue"));
    ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(1), cups_->Capture("../job.pdf")));
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    if (!cups_->running()) GTEST_SKIP() << "cupsd did not start";
  }
  static std::string Pdf() { return cups_->Capture("../job.pdf"); }
  static std::vector<std::string> Args(int job) {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadWholeFile(cups_->Capture("job-" + std::to_string(job) + ".args")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static test::PrivateCupsd* cups_;
};
test::PrivateCupsd* CupsPrinting::cups_ = nullptr;

TEST_F(CupsPrinting, FindsQueuesByNameOrDescriptionAndListsTrays) {
  EXPECT_EQ(QueueForPrinter("zq"), "zq");
  EXPECT_EQ(QueueForPrinter("HP LaserJet 4"), "zq");
  EXPECT_EQ(QueueForPrinter("hp laserjet 4"), "zq");
  EXPECT_EQ(QueueForPrinter("No Such Printer"), "");
  EXPECT_EQ(QueueTrays("zq"), (std::vector<std::string>{"Auto", "Tray1", "Tray2", "Manual"}));
  EXPECT_TRUE(QueueTrays("rawq").empty());
}

TEST_F(CupsPrinting, PrintsWithCopiesTrayOrientationAndTitle) {
  PdfPrintJob job;
  job.Printer = "HP LaserJet 4";
  job.Title = "Invoice 7";
  job.Copies = 2;
  job.Tray = 3;
  job.Landscape = true;
  job.FitPage = true;
  job.PdfFile = Pdf();
  PrintOutcome r = PrintPdf(job);
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  ASSERT_TRUE(cups_->WaitForJob(r.JobId));
  std::vector<std::string> args = Args(r.JobId);
  ASSERT_GE(args.size(), 5u);
  EXPECT_EQ(args[2], "Invoice 7");
  EXPECT_EQ(args[3], "2");
  for (const char* option : {"InputSlot=Tray2", "orientation-requested=4", "fit-to-page"})
    EXPECT_NE((" " + args[4] + " ").find(std::string(" ") + option + " "), std::string::npos) << option << ": " << args[4];
  EXPECT_EQ(test::ReadWholeFile(cups_->Capture("job-" + std::to_string(r.JobId) + ".data")), test::ReadWholeFile(Pdf()));
}

TEST_F(CupsPrinting, TrayTheQueueLacksIsLeftOutAndSaid) {
  PdfPrintJob job;
  job.Printer = "rawq";
  job.Title = "Plain";
  job.Tray = 2;
  job.PdfFile = Pdf();
  PrintOutcome r = PrintPdf(job);
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  EXPECT_NE(r.Messages.find("no tray 2"), std::string::npos);
  ASSERT_TRUE(cups_->WaitForJob(r.JobId));
  std::vector<std::string> args = Args(r.JobId);
  ASSERT_GE(args.size(), 5u);
  EXPECT_EQ(args[4].find("InputSlot"), std::string::npos);
  EXPECT_EQ(args[4].find("orientation-requested"), std::string::npos);
}

TEST_F(CupsPrinting, MissingPrinterOrFileFails) {
  PdfPrintJob job;
  job.Printer = "Nowhere";
  job.PdfFile = Pdf();
  EXPECT_FALSE(PrintPdf(job).Succeeded);
  job.Printer = "zq";
  job.PdfFile = Pdf() + ".missing";
  EXPECT_FALSE(PrintPdf(job).Succeeded);
}

}  // namespace
}  // namespace zorv::print
