// The print passes on whole jobs, printed on a private cupsd whose queues
// capture each job: "Front" with a driver of four paper sources, "cap" and
// "rawcap" raw. Prints carry the job's description as their title.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive_job_fixture.h"
#include "pdf_fixtures.h"
#include "peers/private_cupsd.h"

namespace zorv::test {
namespace {

const std::string kTitle = "Invoice 42 from alice at PC7";

class PrintJob : public ArchiveJob {
 protected:
  static void SetUpTestSuite() {
    cups_ = new PrivateCupsd;
    if (!cups_->failure().empty()) return;
    ASSERT_TRUE(cups_->AddDriverQueue("Front", "Front office", kTrayPpd));
    ASSERT_TRUE(cups_->AddCaptureQueue("cap"));
    ASSERT_TRUE(cups_->AddCaptureQueue("rawcap"));
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    if (!cups_->failure().empty()) GTEST_SKIP() << cups_->failure();
    ArchiveJob::SetUp();
    setenv("REDMON_MACHINE", "PC7", 1);
    firstJob_ = LastJobId() + 1;
  }

  // The newest job the scheduler knows of, 0 before the first.
  static int LastJobId() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int last = 0;
    for (int i = 0; i < count; ++i) last = std::max(last, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return last;
  }
  // The jobs the test's runs printed, in the order they were printed.
  std::vector<PrivateCupsd::CapturedJob> Printed() {
    std::vector<PrivateCupsd::CapturedJob> printed;
    const int last = LastJobId();
    for (int id = firstJob_; id <= last; ++id) {
      PrivateCupsd::CapturedJob job;
      EXPECT_TRUE(cups_->WaitForJob(id, job)) << "job " << id;
      printed.push_back(job);
    }
    firstJob_ = last + 1;
    return printed;
  }
  // The text of each page of a captured PDF.
  std::vector<std::string> Pages(const PrivateCupsd::CapturedJob& job) {
    const std::string file = home.file("captured.pdf");
    WriteFile(file, job.Bytes);
    return PageTexts(file);
  }
  static bool HasOption(const PrivateCupsd::CapturedJob& job, const std::string& option) {
    return (" " + job.Options + " ").find(" " + option + " ") != std::string::npos;
  }
  // A page whose red text names `form`, with a black label.
  static std::string FormPage(const std::string& form, const std::string& label) {
    return "/Helvetica findfont 14 scalefont setfont\n1 0 0 setrgbcolor 400 750 moveto (" + form +
           ") show\n0 0 0 setrgbcolor 72 600 moveto (" + label + ") show\nshowpage\n";
  }
  std::string MakeOverlay(const std::string& name, const std::string& text) {
    const std::string pdf = home.file(name);
    EXPECT_TRUE(MakePdf("%!PS\n/Helvetica findfont 30 scalefont setfont 200 400 moveto (" + text + ") show showpage\n",
                        pdf));
    return pdf;
  }

  static PrivateCupsd* cups_;
  int firstJob_ = 1;
};
PrivateCupsd* PrintJob::cups_ = nullptr;

TEST_F(PrintJob, FormPrintsOnceOnItsTrayWithCopiesAndItsFirstPageLetterhead) {
  WriteForm({{"PrinterList1.Text", "Front"},
             {"PrinterListTray1.Text", "Tray 2 (3)"},
             {"PrintCopies1.Value", "2"},
             {"UseLetterHeadPrint1.Checked", "1"},
             {"Watermark1.Text", MakeOverlay("letterhead.pdf", "LETTERHEAD")}});
  ASSERT_EQ(RunJobFile(Job({FormPage("01", "First page"), FormPage("01", "Second page")})), 0) << Log();
  auto printed = Printed();
  ASSERT_EQ(printed.size(), 1u) << Log();
  EXPECT_EQ(printed[0].Title, kTitle);
  EXPECT_EQ(printed[0].Copies, "2");
  EXPECT_TRUE(HasOption(printed[0], "InputSlot=Tray2")) << printed[0].Options;
  EXPECT_FALSE(HasOption(printed[0], "orientation-requested=4")) << printed[0].Options;
  const std::vector<std::string> pages = Pages(printed[0]);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("LETTERHEAD"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("First page"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[1].find("LETTERHEAD"), std::string::npos) << pages[1];
  auto rows = Rows("48");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "Front (all pages for the current form)");
  EXPECT_EQ(Field(rows[0], 8), "Sent to printer");
  EXPECT_TRUE(Rows("84").empty()) << Log();

  // The same job printed landscape, as the port program says.
  const char* const port[][2] = {{"ZORV_PRINTER_INFO", "Office"}, {"ZORV_JOB_COPIES", "1"}, {"ZORV_JOB_ORIENTATION", "4"}};
  for (const auto& [name, value] : port) setenv(name, value, 1);
  const int exitCode = RunJobFile(Job({FormPage("01", "First page")}));
  for (const auto& [name, value] : port) unsetenv(name);
  ASSERT_EQ(exitCode, 0) << Log();
  printed = Printed();
  ASSERT_EQ(printed.size(), 1u) << Log();
  EXPECT_TRUE(HasOption(printed[0], "orientation-requested=4")) << printed[0].Options;
}

TEST_F(PrintJob, CopiesCarryTheirOverlayBeforeTheMainPrint) {
  const std::string overlay = MakeOverlay("copy2.pdf", "COPY");
  struct Case {
    std::string selection;  // the checked printer of the form's list
    std::string copy2;      // the overlay of copy #2
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"[Front [C0][C2]]", overlay, {kTitle + " (Copy #2)", kTitle}},
      {"[Front [L1C2]]", overlay, {kTitle + " (Copy #2)"}},
      // An overlay that does not exist prints no copy, and the main print stays.
      {"[Front [C2]]", home.file("missing.pdf"), {kTitle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    WriteForm({{"PDFSelectedPrinters.Text", c.selection}, {"Copy2.Text", c.copy2}});
    ASSERT_EQ(RunJobFile(Job({FormPage("01", "Invoice text")})), 0) << Log();
    const auto printed = Printed();
    ASSERT_EQ(printed.size(), c.titles.size()) << Log();
    for (std::size_t i = 0; i < printed.size(); ++i) {
      EXPECT_EQ(printed[i].Title, c.titles[i]);
      const bool copy = c.titles[i].find("(Copy #2)") != std::string::npos;
      EXPECT_EQ(Pages(printed[i]).at(0).find("COPY") != std::string::npos, copy) << c.titles[i];
    }
  }
  const auto rows = Rows("48");
  ASSERT_EQ(rows.size(), 4u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "Front (copy #2)");
  EXPECT_EQ(Field(rows[1], 4), "Front (all pages for the current form)");
}

TEST_F(PrintJob, RefusedPrintIsAnErrorRowWithTheSchedulersReason) {
  WriteForm({{"PrinterList1.Text", "Front"}});
  ASSERT_EQ(cups_->RunShell("cupsreject -r 'out of paper' Front"), 0);
  const int exitCode = RunJobFile(Job({FormPage("01", "Invoice text")}));
  ASSERT_EQ(cups_->RunShell("cupsaccept Front"), 0);
  EXPECT_NE(exitCode, 0);
  EXPECT_TRUE(Rows("48").empty()) << Log();
  const auto errors = Rows("84");
  ASSERT_EQ(errors.size(), 1u) << Log();
  EXPECT_EQ(Field(errors[0], 4).rfind("Front (", 0), 0u) << errors[0];
  EXPECT_NE(Field(errors[0], 4).find("not accepting"), std::string::npos) << errors[0];
  EXPECT_TRUE(Printed().empty());
}

TEST_F(PrintJob, QuotesAndALongNameStayInTheTitle) {
  // The longest name the port passes on: with " from alice at PC7" it is
  // more than a title or a file name may hold.
  setenv("REDMON_DOCNAME", ("Say \"hi\" " + std::string(245, 'x')).c_str(), 1);
  WriteForm({{"PrinterList1.Text", "cap"}});
  ASSERT_EQ(RunJobFile(Job({FormPage("01", "Invoice text")})), 0) << Log();
  const auto printed = Printed();
  ASSERT_EQ(printed.size(), 1u) << Log();
  EXPECT_EQ(printed[0].Title.rfind("Say 'hi' xxx", 0), 0u) << printed[0].Title;
  EXPECT_LE(printed[0].Title.size(), 255u);
  EXPECT_EQ(Rows("48").size(), 1u) << Log();
}

TEST_F(PrintJob, MultiDropWithoutAttachmentsPrintsNothingAndLaterRecordsStillPrint) {
  // The reduced output: a multi-drop line without attachments, then a plain line.
  WriteForm({{"PrinterListReduce1.Text", "Front"},
             {"PrintAttachmentsRPO11.Checked", "1"},
             {"PrinterListReduce2.Text", "cap"}});
  ASSERT_EQ(RunJobFile(Job({FormPage("01", "Invoice text")})), 0) << Log();
  EXPECT_NE(Log().find("No attachments found Reduced Printer Output"), std::string::npos) << Log();
  auto printed = Printed();
  ASSERT_EQ(printed.size(), 1u) << Log();
  EXPECT_EQ(printed[0].Title, kTitle + " (No Fax or E-Mail or Forced Print)");
  auto rows = Rows("48");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Field(rows[0], 4), "cap (no Fax/E-Mail or Forced Print)");

  // The print list: the multi-drop record prints nothing.
  WriteForm({{"PrinterList1.Text", "Front"}, {"PrintAttachmentsMD11.Checked", "1"}});
  ASSERT_EQ(RunJobFile(Job({FormPage("01", "Invoice text")})), 0) << Log();
  EXPECT_NE(Log().find("No attachments found Multi Drop"), std::string::npos) << Log();
  EXPECT_TRUE(Printed().empty());
}

TEST_F(PrintJob, RecordsOfTwoFormsPrintInTheOrderOfTheirSortText) {
  // A form number counts only up to the number of form names, so the job
  // needs two of them for the red "02" to switch forms.
  WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), {{"commandred.Value", "255"},
                                                             {"CommandGreen.Value", "0"},
                                                             {"CommandBlue.Value", "0"},
                                                             {"LogLevel.Value", "5"},
                                                             {"DefaultLanguage.Text", "EN"},
                                                             {"Form.Items", "01. Invoice\n02. Delivery note"}});
  for (const std::string form : {"01", "02"})
    WriteFile(home.file("zorvdata/scrivanezorvcolours" + form + ".txt"),
              "name\t0\t0\t255\tFALSE\tFALSE\t0\t0\t0\t0\t\t\r\n");
  // Page 1 of form 01 for Zed, page 2 of form 02 for Adam (the name in blue).
  const auto page = [](const std::string& form, const std::string& name, int n) {
    return "/Helvetica findfont 14 scalefont setfont\n1 0 0 setrgbcolor 400 750 moveto (" + form +
           ") show\n0 0 1 setrgbcolor 72 650 moveto (" + name + ") show\n0 0 0 setrgbcolor 72 600 moveto (Page " +
           std::to_string(n) + ") show\nshowpage\n";
  };
  const std::string job = Job({page("01", "Zed", 1), page("02", "Adam", 2)});
  struct Case {
    std::string printerList, sortOn, sortText, titleSuffix;
    std::vector<std::string> names;  // on the prints, in the order printed
  };
  const Case cases[] = {
      {"PrinterList1.Text", "SortOn1.Text", "%name%", "", {"Adam", "Zed"}},
      {"PrinterList1.Text", "SortOn1.Text", "", "", {"Zed", "Adam"}},
      {"PrinterListReduce1.Text", "SortOn2.Text", "%name%", " (No Fax or E-Mail or Forced Print)", {"Adam", "Zed"}},
      // The reduced output keys on its own sort text only.
      {"PrinterListReduce1.Text", "SortOn1.Text", "%name%", " (No Fax or E-Mail or Forced Print)", {"Zed", "Adam"}},
  };
  for (const Case& c : cases) {
    for (const std::string form : {"01", "02"})
      WriteSettingsIni(home.file("zorvdata/scrivanezorvform" + form + ".ini"),
                       {{c.printerList, "cap"}, {c.sortOn, c.sortText}});
    ASSERT_EQ(RunJobFile(job), 0) << Log();
    const auto printed = Printed();
    ASSERT_EQ(printed.size(), c.names.size()) << c.sortOn << " " << c.sortText << "\n" << Log();
    for (std::size_t i = 0; i < printed.size(); ++i) {
      EXPECT_EQ(printed[i].Title, kTitle + c.titleSuffix);
      const std::vector<std::string> pages = Pages(printed[i]);
      ASSERT_EQ(pages.size(), 1u) << c.sortOn;
      EXPECT_NE(pages[0].find(c.names[i]), std::string::npos) << c.sortOn << " " << c.sortText << ": " << pages[0];
    }
  }
}

TEST_F(PrintJob, UserPrintersGetTheWholeJob) {
  // PCL data goes out byte for byte.
  WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"),
                   {{"LogLevel.Value", "5"}, {"DefaultLanguage.Text", "EN"}, {"PDFSelectedStd.Text", "[rawcap]"}});
  const std::string pcl = "\x1b" "E\x1b&l0O\x1b(s12HPlain PCL page\r\n\x0c\x1b" "E";
  RunJobFile(pcl);
  auto printed = Printed();
  ASSERT_EQ(printed.size(), 1u) << Log();
  EXPECT_EQ(printed[0].Bytes, pcl);
  EXPECT_EQ(printed[0].Title, "Scrivane ZORV redirect print job");
  auto rows = Rows("48");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 3), "ALL");
  EXPECT_EQ(Field(rows[0], 4), "rawcap (all pages (RAW))");

  // Other data: the job's PDF, once per checked printer.
  WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), {{"LogLevel.Value", "5"},
                                                             {"DefaultLanguage.Text", "EN"},
                                                             {"PDFSelectedStd.Text", "[Front office][cap]"}});
  RunJobFile(Job({FormPage("01", "Invoice text")}));
  printed = Printed();
  ASSERT_EQ(printed.size(), 2u) << Log();
  for (const auto& job : printed) {
    EXPECT_EQ(job.Title, kTitle + " (Redirected Print)");
    EXPECT_EQ(job.Copies, "1");
    EXPECT_EQ(job.Bytes.rfind("%PDF-", 0), 0u);
  }
  rows = Rows("48");
  ASSERT_EQ(rows.size(), 3u) << Log();
  EXPECT_EQ(Field(rows[1], 4), "Front office (all pages)");
  EXPECT_EQ(Field(rows[2], 4), "cap (all pages)");
}

}  // namespace
}  // namespace zorv::test
