// The print work handed to the viewer, printed on a private CUPS scheduler:
// command lines with user printer markers and trays, raw text for the label
// printer, rich-text labels, and jobs the printer refused.
#include "viewer/print_jobs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "common/prompter.h"
#include "common/shell.h"
#include "pdf_fixtures.h"
#include "peers/private_cupsd.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteFile;
using Orientation = print::PdfPrintJob::Orientation;

// Checks the three parsers behind a print job without a scheduler. Each table pairs an input with
// its expected result, and the streamed entry names the row that failed.
TEST(ViewerPrintJobLines, TrayEntriesMarkersAndPrinterNames) {
  const struct {
    std::string entry;
    int tray;
    Orientation turn;
  } trays[] = {
      {"Tray 2 - Landscape (3)", 3, Orientation::Landscape},
      {"Manual Feed - Portrait (4)", 4, Orientation::Portrait},
      {"Tray 1 (2)", 2, Orientation::AsQueue},
      {"Automatic (0)", 0, Orientation::AsQueue},
      {"Upper (big) (2)", 2, Orientation::AsQueue},  // the number is in the last brackets
      {"----- Landscape -----", 0, Orientation::AsQueue},
      {"", 0, Orientation::AsQueue},
      {"Odd (x)", 0, Orientation::AsQueue},
  };
  // The tray number comes from the last brackets and the turn from the words before them. A
  // heading such as "----- Landscape -----" has no number, so it gives tray 0 and no turn of its
  // own, although it contains the word.
  for (const auto& c : trays) {
    const TrayChoice choice = ReadTrayEntry(c.entry);
    EXPECT_EQ(choice.Tray, c.tray) << c.entry;
    EXPECT_EQ(choice.Turn, c.turn) << c.entry;
  }

  // Markers 0, 1, 2 and 4 are cut off here, together with a blank behind the bracket. "[5]" and
  // "[a]" are no markers: the result is -1 and the name keeps its brackets.
  const struct {
    std::string printer;
    int marker;
    std::string rest;
  } markers[] = {
      {"Front[2]", 2, "Front"}, {"HP LaserJet 4250[0] ", 0, "HP LaserJet 4250"}, {"Labels[4]", 4, "Labels"},
      {"Front[5]", -1, "Front[5]"}, {"Front", -1, "Front"}, {"[1]", 1, ""}, {"Front [a]", -1, "Front [a]"},
  };
  for (const auto& c : markers) {
    // CutPrinterMarker shortens its argument in place, so it gets a copy and the table row stays
    // whole for the messages.
    std::string printer = c.printer;
    EXPECT_EQ(CutPrinterMarker(printer), c.marker) << c.printer;
    EXPECT_EQ(printer, c.rest) << c.printer;
  }

  const std::vector<print::ListedDestination> installed = {
      {"Front", "ipp://x", "Front desk", false, false},
      {"LJ", "ipp://y", "HP LaserJet 4250 PCL6", false, false},
      {"Office", "ipp://z", "", false, false},
      {"Office2", "ipp://w", "", false, false},
  };
  // A name may match a queue name or its description, in any case, and the start of one is enough:
  // "HP LaserJet 4250" finds LJ, and "Offi" finds Office, the first of two candidates. A trailing
  // "(copy 2)" is dropped first. "(x)" and "" leave nothing to look for and must find no queue,
  // although an empty text begins any name.
  const struct {
    std::string name, queue;
  } names[] = {
      {"Front", "Front"},         {"front DESK", "Front"},    {"HP LaserJet 4250", "LJ"},
      {"hp laserjet 4250 (Copy 1)", "LJ"}, {"Office (copy 2)", "Office"}, {"Offi", "Office"},
      {"Nowhere", ""},            {"(x)", ""},                {"", ""},
  };
  for (const auto& c : names) EXPECT_EQ(FindPrinterQueue(installed, c.name), c.queue) << c.name;
}

// GoogleTest builds this fixture anew for each test, so each one has its own scheduler and job
// numbers start at 1 again.
class ViewerPrintJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a scheduler the tests are skipped with its reason, not failed.
    if (!cups_.failure().empty()) GTEST_SKIP() << cups_.failure();
    ASSERT_TRUE(cups_.AddDriverQueue("Front", "Front desk", test::kTrayPpd));
    ASSERT_TRUE(cups_.AddDriverQueue("LJ", "HP LaserJet 4250 PCL6", test::kTrayPpd));
    ASSERT_TRUE(cups_.AddCaptureQueue("Labels"));
    ::mkdir(user_.file("Print").c_str(), 0700);
    session_.Folder = user_.path();
    // Marker [2] leads to these two settings: the tray entry stands for tray 3, turned to
    // landscape. Printer5_Text names the label printer, which raw text jobs with printer number 0
    // go to.
    rt_.settings.set(S::Printer2_Text, "Front");
    rt_.settings.set(S::PrinterListTray2_Text, "Tray 2 - Landscape (3)");
    rt_.settings.set(S::Printer5_Text, "Labels");
  }
  std::string PrintFile(const std::string& name) const { return user_.file("Print/" + name); }
  // A command job as job processes write it: the PDF first, then the line.
  void CommandJob(const std::string& n, const std::string& printer, const std::string& extra = "") {
    WriteFile(PrintFile(n + ".pdf"), test::EmptyPagesPdf(1));
    // The extra options are joined directly to the quoted PDF path, so a caller must end them with
    // a blank, as in "-copies 2 ". The path in the line is relative to the session's folder.
    WriteFile(PrintFile(n + ".txt"), "-ghostscript \"../common/gswin32x.exe\" -color -printer \"" + printer +
                                         "\" -title \"Invoice 42\" " + extra + "\"Print/" + n + ".pdf\"\r\n");
  }

  test::PrivateCupsd cups_;
  TempFolder user_;
  Process rt_;
  // Members are built in the order they are declared: the stream must come before the prompter and
  // shell that are built on it, and the session, which takes all of them, comes last.
  std::ostringstream out_;
  ScriptedPrompter prompter_{out_};
  ScriptedShell shell_{out_};
  ViewerSession session_{rt_, prompter_, shell_};
};

TEST_F(ViewerPrintJobs, CommandJobsTakeTheUserPrintersTrayAndFindPrintersByDescription) {
  CommandJob("000001", "Front[2]", "-copies 2 ");
  // This job names another printer than Printer2_Text. The marker still supplies the tray of user
  // printer 2, while the queue is found by the start of LJ's description.
  CommandJob("000002", "HP LaserJet 4250[2]");
  EXPECT_EQ(ProcessPrintJobs(session_), 2);
  test::PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(cups_.WaitForJob(1, job));
  EXPECT_EQ(job.Title, "Invoice 42");
  EXPECT_EQ(job.Copies, "2");
  EXPECT_NE(job.Options.find("InputSlot=Tray2"), std::string::npos) << job.Options;
  // In IPP, orientation-requested=4 means landscape, which comes from the words in the tray entry,
  // not from the command line.
  EXPECT_NE(job.Options.find("orientation-requested=4"), std::string::npos) << job.Options;
  ASSERT_TRUE(cups_.WaitForJob(2, job));
  EXPECT_NE(job.Options.find("InputSlot=Tray2"), std::string::npos) << job.Options;
  // The scheduler numbers jobs across its queues, so the second job is LJ-2 even though it is the
  // first one on LJ.
  EXPECT_EQ(cups_.RunShell("lpstat -W completed -o LJ | grep -q LJ-2"), 0) << "the second job went to LJ";
  for (const char* name : {"000001.txt", "000001.pdf", "000002.txt", "000002.pdf"})
    EXPECT_FALSE(fs::exists(PrintFile(name))) << name;
}

TEST_F(ViewerPrintJobs, RawTextReachesTheLabelPrinterByteForByte) {
  std::string bytes;
  for (int i = 0; i < 297; ++i) bytes += static_cast<char>('A' + i % 26);
  // 0xFE never occurs in valid UTF-8, so a text conversion on the way to the printer would change
  // or drop these bytes. With them the job is 300 bytes long.
  bytes += "\xFE\xFE\xFE";
  WriteFile(PrintFile("000003.rtf"), bytes);
  // The job line holds title, kind and printer number, separated by tabs. The companion is named
  // .rtf even when the kind is txt and its content is plain bytes.
  WriteFile(PrintFile("000003.txt"), "Label 7\ttxt\t0");
  EXPECT_EQ(ProcessPrintJobs(session_), 1);
  std::string printed, title;
  ASSERT_TRUE(cups_.WaitForJob(1, printed, title));
  EXPECT_EQ(printed, bytes) << "every byte, the trailing 0xFE too";
  EXPECT_EQ(title, "Label 7");
  EXPECT_FALSE(fs::exists(PrintFile("000003.rtf")));
}

TEST_F(ViewerPrintJobs, RichTextLabelsKeepTheirPaperAndTurnForTheLabelPrinter) {
  // The label printer is moved from the capture queue to a driver queue, because the test looks at
  // the job's options.
  rt_.settings.set(S::Printer5_Text, "Front");
  rt_.settings.setChecked(S::LandscapeLabel_Checked, true);
  // RTF gives paper sizes in twips, 20 to a point: 5669 / 20 = 283.45 and 3118 / 20 = 155.9, the
  // page size pdfinfo must report below.
  WriteFile(PrintFile("000004.rtf"), "{\\rtf1\\ansi\\paperw5669\\paperh3118\\margl0\\margr0\\margt0\\margb0 Hello label\\par}");
  // An unknown printer number: rich text on the label printer, whatever the kind says.
  WriteFile(PrintFile("000004.txt"), "Shelf label.rtf\ttxt\t7");
  EXPECT_EQ(ProcessPrintJobs(session_), 1) << session_.Log.Status;
  test::PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(cups_.WaitForJob(1, job));
  // The rich text is printed as a PDF, and the extension in the title changes with it.
  EXPECT_EQ(job.Title, "Shelf label.pdf");
  EXPECT_NE(job.Options.find("orientation-requested=4"), std::string::npos) << job.Options;
  const std::string pdf = user_.file("printed.pdf");
  WriteFile(pdf, job.Bytes);
  const std::string info = test::ProgramOutput({"pdfinfo", pdf});
  // The page keeps its own width and height: the landscape turn travels as a job option and is not
  // applied to the page size.
  EXPECT_NE(info.find("283.45 x 155.9 pts"), std::string::npos) << info;
  EXPECT_TRUE(fs::is_empty(user_.file("Print"))) << "no PDF or job left";
}

TEST_F(ViewerPrintJobs, LabelsWithoutPaperTakeTheQueuesPaperAndThePrinterDialogChoice) {
  // The configured printer does not exist, so the job can print only if the answer to the dialog
  // replaces it.
  rt_.settings.set(S::Printer1_Text, "Nowhere");
  rt_.settings.setChecked(S::PrintDialog_Checked, true);
  // A queue whose driver takes A6 by default.
  std::string a6 = test::kTrayPpd;
  // Both the paper name and its size in points are changed throughout the driver text. The inner
  // loop ends because neither replacement contains the text being searched for.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"A4", "A6"}, {"595 842", "298 420"}})
    for (std::size_t at; (at = a6.find(from)) != std::string::npos;) a6.replace(at, from.size(), to);
  ASSERT_TRUE(cups_.AddDriverQueue("Small", "Small labels", a6));
  // The answer must be queued before the jobs are processed, since the prompt comes up during that
  // call. Its odd case shows that descriptions match in any case here too.
  prompter_.QueueAnswerText("small LABELS");
  // No \paperw or \paperh here, so the page size has to come from the queue.
  WriteFile(PrintFile("000005.rtf"), "{\\rtf1\\ansi Hello\\par}");
  WriteFile(PrintFile("000005.txt"), "Note\trtf\t1");
  EXPECT_EQ(ProcessPrintJobs(session_), 1) << session_.Log.Status;
  EXPECT_NE(out_.str().find("PROMPT printer: "), std::string::npos);
  test::PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(cups_.WaitForJob(1, job));
  EXPECT_EQ(cups_.RunShell("lpstat -W completed -o Small | grep -q Small-1"), 0) << "the chosen printer prints";
  const std::string pdf = user_.file("printed.pdf");
  WriteFile(pdf, job.Bytes);
  const std::string info = test::ProgramOutput({"pdfinfo", pdf});
  EXPECT_NE(info.find("298 x 420 pts"), std::string::npos) << "the queue's A6: " << info;
}

TEST_F(ViewerPrintJobs, RefusedJobsAreKeptAndHalfJobsWait) {
  // Front still exists but takes no jobs, so job 6 fails at the scheduler, while job 8 fails
  // because its printer cannot be found.
  ASSERT_EQ(cups_.RunShell("cupsreject Front"), 0);
  CommandJob("000006", "Front[2]");
  WriteFile(PrintFile("000007.txt"), "Label\ttxt\t0");  // its companion is not there yet
  CommandJob("000008", "Nowhere[1]");
  EXPECT_EQ(ProcessPrintJobs(session_), 0);
  // Both files of a failed job get ".failed" added. Job 7 keeps its name, so a later pass can
  // print it once its companion arrives.
  for (const char* name : {"000006.txt.failed", "000006.pdf.failed", "000007.txt", "000008.txt.failed", "000008.pdf.failed"})
    EXPECT_TRUE(fs::exists(PrintFile(name))) << name;
  // Searching backwards from position 0 matches only at the very start, so the status must begin
  // with "Fout ".
  EXPECT_EQ(session_.Log.Status.rfind("Fout ", 0), 0u) << session_.Log.Status;
  EXPECT_NE(session_.Log.Status.find(" op Printer : Nowhere"), std::string::npos) << session_.Log.Status;

  // Front takes jobs again, so job 6 would print now if ".failed" files were still picked up. The
  // unchanged write time shows that the kept file was not written again either.
  ASSERT_EQ(cups_.RunShell("cupsaccept Front"), 0);
  const auto before = fs::last_write_time(PrintFile("000006.txt.failed"));
  EXPECT_EQ(ProcessPrintJobs(session_), 0) << "kept jobs are not taken again";
  EXPECT_EQ(fs::last_write_time(PrintFile("000006.txt.failed")), before);
  EXPECT_TRUE(fs::exists(PrintFile("000007.txt")));
}

}  // namespace
}  // namespace zorv
