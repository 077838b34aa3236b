// The output tray as a user meets it: a job's record brings up the PDF
// Action dialog (or opens a copy, or leaves the tray), the dialog's actions,
// jobs appending while it is open, the Clear button, the paper trays, the
// job pump's link jobs, and printing on a private CUPS scheduler.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "jobengine/output/output_target_lock.h"
#include "peers/private_cupsd.h"
#include "viewer/gui/viewer_script_run.h"
#include "viewer/tray_fixtures.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class ViewerOutputTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first start makes the user's folder.
    ASSERT_EQ(RunProcess(home_.Request({"quit"})).ExitCode, 0);
  }
  std::string User() const { return home_.UserFolder(); }
  std::string Tray() const { return User() + "/Output Tray/Output.pdf"; }
  // A job's two records: its copy in Temporary Documents and the tray.
  static std::string Records(const std::string& title, int pages, const char* turn = "portrait") {
    return "377\t15.12.2026 10:00\towner\tALL\tTemporary Documents/" + title + " 15-12-2026 10.00.00.pdf\t" +
           std::to_string(pages) + "\tStored\r\n" + "391\t15.12.2026 10:00\towner\tALL\tOutput Tray/Output.pdf\t" +
           std::to_string(pages) + "\t" + title + "\t\tStored (" + turn + ")\r\n";
  }
  void Job(const std::vector<int>& tray, const std::string& records) {
    WriteFile(Tray(), PagesPdf(tray));
    WriteFile(User() + "/log.txt", records);
  }
  // The settings file's main section, as a user's earlier choices left it.
  void Settings(const std::string& lines) { WriteFile(User() + "/ScrivaneZORVView.ini", "[TForm1]\n" + lines); }
  ProcessResult Run(const std::vector<std::string>& lines, const std::vector<std::string>& environment = {}) {
    ProcessRequest request = home_.Request(lines);
    request.Environment.insert(request.Environment.end(), environment.begin(), environment.end());
    return RunProcess(request);
  }
  std::vector<std::string> MailJobs() const {
    std::vector<std::string> jobs;
    for (const auto& entry : fs::directory_iterator(User() + "/MapiMail")) jobs.push_back(entry.path().string());
    return jobs;
  }

  ViewerHome home_;
};

TEST_F(ViewerOutputTrayTest, SaveWritesTheTraysBytesAndEmptiesIt) {
  Job({100, 110, 120}, Records("Invoice", 3, "landscape"));
  const std::string bytes = ReadFile(Tray());
  const std::string target = home_.Home() + "/x/Invoice.pdf";
  fs::create_directories(home_.Home() + "/x");
  const ProcessResult r = Run({"until Form2.visible=true", "dump Form2.windowTitle", "dump FaxBtn.enabled",
                               "dump Fax.enabled", "answer " + target, "click SaveBtn",
                               "until Form2.visible=false", "dump OutputTrayDigits.intValue",
                               "dump JvPageControl1.currentIndex", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  EXPECT_EQ(r.Output, "Form2.windowTitle=PDF Action\nFaxBtn.enabled=false\nFax.enabled=false\nPROMPT save: " + home +
                          "/Invoice.pdf\nOutputTrayDigits.intValue=0\nJvPageControl1.currentIndex=1\n");
  EXPECT_EQ(ReadFile(target), bytes);
  EXPECT_FALSE(fs::exists(Tray()));
  // The count is kept for the next start.
  EXPECT_NE(ReadFile(User() + "/ScrivaneZORVView.ini").find("OutputTrayDigits_Value=0"), std::string::npos);
}

TEST_F(ViewerOutputTrayTest, ClosingTheDialogEmptiesTheTrayUnlessTheUserKeepsIt) {
  Job({100, 110, 120}, Records("Invoice", 3));
  ProcessResult r = Run({"set KeepDocument 1", "until Form2.visible=true", "answer Yes", "key Form2 Escape",
                         "until Form2.visible=false", "dump OutputTrayDigits.intValue", "dump OpenPDFBtn.enabled",
                         "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "PROMPT info: Keep current PDF to append to?\nOutputTrayDigits.intValue=3\nOpenPDFBtn.enabled=true\n");
  EXPECT_EQ(PageWidths(Tray()), (std::vector<int>{100, 110, 120}));

  // Without "Keep Document allowed" nothing is asked.
  Job({100, 110, 120, 200}, Records("Memo", 4));
  r = Run({"set KeepDocument 0", "until Form2.visible=true", "key Form2 Escape", "until Form2.visible=false",
           "dump OutputTrayDigits.intValue", "dump ClearOutputTray.enabled", "quit"});
  EXPECT_EQ(r.Output, "OutputTrayDigits.intValue=0\nClearOutputTray.enabled=false\n");
  EXPECT_FALSE(fs::exists(Tray()));
}

// A second job appends while the dialog is open: the action takes the first
// job's pages only, and the next tick offers the second job's.
TEST_F(ViewerOutputTrayTest, PagesAJobAppendsWhileTheDialogIsOpenComeUpNext) {
  Job({100, 110, 120}, Records("Invoice", 3));
  std::string error;
  ChildProcess viewer = ChildProcess::Start(
      home_.Request({"until Form2.visible=true", "dump Form2.visible", "wait 1500", "answer Cancel", "click PrintBtn",
                     "until Form2.visible=false", "until Form2.visible=true", "dump OutputTrayDigits.intValue",
                     "wait 1000", "key Form2 Escape", "until Form2.visible=false", "quit"}),
      error);
  ASSERT_TRUE(viewer.started()) << error;
  ASSERT_NE(OutputUntil(viewer, "Form2.visible=true\n").find("Form2.visible=true"), std::string::npos);
  {
    // As a job appends: under the tray's lock, then its records.
    const std::optional<FileLock> lock = LockOutputFile(Tray(), std::chrono::seconds(10));
    ASSERT_TRUE(lock && lock->locked());
    WriteFile(Tray() + ".new", PagesPdf({100, 110, 120, 300, 310}));
    fs::rename(Tray() + ".new", Tray());
  }
  WriteFile(User() + "/log.txt", Records("Second", 5));
  const std::string offered = OutputUntil(viewer, "OutputTrayDigits.intValue=");
  EXPECT_EQ(PageWidths(Tray()), (std::vector<int>{300, 310}));
  const ProcessResult r = viewer.Wait();
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_NE((offered + r.Output).find("OutputTrayDigits.intValue=2\n"), std::string::npos) << offered + r.Output;
  EXPECT_NE((offered + r.Output).find("PROMPT printer: "), std::string::npos);
  EXPECT_FALSE(fs::exists(Tray()));
}

TEST_F(ViewerOutputTrayTest, EmailHandsTheAttachmentOverInAJobFolderAndCancelLeavesNone) {
  Job({100, 110}, Records("Offer", 2));
  ProcessResult r = Run({"until Form2.visible=true", "answer Offer.pdf", "click EmailBtn",
                         "until Form2.visible=false", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  // The hand-over goes on to the mail program at once; its attachment is
  // kept in Temporary Documents under the job folder's name.
  EXPECT_TRUE(MailJobs().empty());
  std::vector<fs::path> jobs;
  for (const auto& entry : fs::directory_iterator(User() + "/Temporary Documents"))
    if (entry.is_directory()) jobs.push_back(entry.path());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].filename().string().size(), 13u);
  EXPECT_NE(r.Output.find("SHELL compose "), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("--attach " + (jobs[0] / "Offer.pdf").string()), std::string::npos) << r.Output;
  EXPECT_EQ(PageWidths((jobs[0] / "Offer.pdf").string()), (std::vector<int>{100, 110}));
  EXPECT_FALSE(fs::exists(Tray()));

  Job({100, 110}, Records("Offer", 2));
  r = Run({"until Form2.visible=true", "answer Cancel", "click EmailBtn", "until Form2.visible=false", "quit"});
  EXPECT_TRUE(MailJobs().empty());
  EXPECT_EQ(r.Output.find("SHELL compose "), std::string::npos) << r.Output;
}

TEST_F(ViewerOutputTrayTest, LeftInTheTrayItIsClearedOnlyAfterAsking) {
  Settings("Sel1_Checked=1\nSel4_Checked=0\n");
  Job({100, 110}, Records("Invoice", 2));
  const ProcessResult r =
      Run({"until OutputTrayDigits.intValue=2", "dump Form2.visible", "dump Form1.visible", "answer No",
           "click ClearOutputTray", "dump OutputTrayDigits.intValue", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output,
            "Form2.visible=false\nForm1.visible=true\nPROMPT confirm: Save the contents of the Output Tray\\r\\nto PDF "
            "before clearing the Output Tray?\nOutputTrayDigits.intValue=0\n");
  EXPECT_FALSE(fs::exists(Tray()));
}

TEST_F(ViewerOutputTrayTest, OpenedCopiesLieInTheUsersFolderWhateverTheRecordNames) {
  Settings("Sel2_Checked=1\nSel4_Checked=0\n");
  Job({100, 110}, Records("Invoice", 2));
  const std::string bytes = ReadFile(Tray());
  ProcessResult r = Run({"until OutputTrayDigits.intValue=2", "wait 200", "quit"});
  EXPECT_EQ(r.Output, "SHELL open " + User() + "/Temporary Documents/Invoice.pdf\n");
  EXPECT_EQ(ReadFile(User() + "/Temporary Documents/Invoice.pdf"), bytes);
  // Opening leaves the tray as it is.
  EXPECT_EQ(ReadFile(Tray()), bytes);

  // A restart names the tray after its own records, not the list's older
  // rows; a name that leads out of the user's folder is not used.
  int pages = 0;
  for (const char* name : {"Temporary Documents\\..\\..\\..\\x 12-12-2026 10.15.02.pdf",
                           "Temporary Documents\\..\\..\\x 1 2.pdf"}) {
    // Each run its own count, so the wait ends with its record.
    const std::string count = std::to_string(++pages);
    fs::remove(Tray());
    WriteFile(Tray(), PagesPdf(std::vector<int>(static_cast<std::size_t>(pages), 100)));
    WriteFile(User() + "/log.txt", std::string("377\tt\towner\tALL\t") + name + "\t" + count +
                                       "\tStored\r\n391\tt\towner\tALL\tOutput Tray/Output.pdf\t" + count +
                                       "\tx\t\tStored\r\n");
    r = Run({"until OutputTrayDigits.intValue=" + count, "wait 200", "quit"});
    ASSERT_EQ(r.Output.rfind("SHELL open " + User() + "/", 0), 0u) << name << r.Output << r.Errors;
    const std::string opened = r.Output.substr(11, r.Output.size() - 12);
    EXPECT_TRUE(fs::exists(opened)) << opened;
    EXPECT_EQ(fs::weakly_canonical(opened).string().rfind(fs::weakly_canonical(User()).string() + "/", 0), 0u)
        << opened;
  }
  EXPECT_FALSE(fs::exists(home_.Home() + "/x.pdf"));
  EXPECT_FALSE(fs::exists(home_.Home() + "/userdata/x.pdf"));
}

TEST_F(ViewerOutputTrayTest, ThePaperTraysShowTheirLetterheadsAndOpenTheirFolders) {
  for (const char* folder : {"Page 1", "Page 2 and up"})
    WriteFile(User() + "/Paper in Front Tray/" + folder + "/a.pdf", "%PDF");
  WriteFile(User() + "/Paper in Rear Tray/Page 1/b.pdf", "%PDF");
  const ProcessResult r = Run({"page 1", "dump Trays.rowCount", "dump Trays:1,0", "dump Trays:1,1", "dump Trays:0,2",
                               "dump OpenPaperTray1.toolTip", "dump OpenPaperTray2.toolTip", "dump Label40.text",
                               "key Form1 F10", "click OpenPaperTray1", "dump OpenOutputTray.enabled", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "Trays.rowCount=19\nTrays:1,0=Front Tray\nTrays:1,1=a.pdf\nTrays:0,2=Blank paper\n"
                      "OpenPaperTray1.toolTip=a.pdf\n"
                      "OpenPaperTray2.toolTip='b.pdf' for page 1,\\n'Blank paper' for pages 2 and up\n"
                      "Label40.text=a.pdf\n"
                      "SHELL show " + User() + "/Output Tray\n"
                      "SHELL show " + User() + "/Paper in Front Tray/Page 1\n"
                      "OpenOutputTray.enabled=false\n");
}

TEST_F(ViewerOutputTrayTest, TheJobPumpCarriesOutLinkJobsAndKeepsTheFailedOnes) {
  const std::string target = home_.Home() + "/archive/inv.pdf";
  WriteFile(User() + "/LinkDocuments/a.txt", "A;adm;user;secret;Invoice;D100;" + target + ";Subj;Desc;;Ref\r\n");
  WriteFile(User() + "/LinkDocuments/a.pdf", "%PDF-1.4");
  WriteFile(User() + "/LinkDocuments/b.txt", "0;adm;user;secret;1234;" + target + ";Contract");
  const ProcessResult r =
      Run({"until ErrorDigits.intValue=2", "dump ListView1:0,4", "dump ListView1:1,6", "dump ListView1:1,10", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "ListView1:0,4=The accounting package's automation objects are not available on this system\n"
                      "ListView1:1,6=Linked to Unit4: 1234/Contract/////" + target + "\nListView1:1,10=Error\n");
  std::vector<std::string> failed;
  for (const auto& entry : fs::directory_iterator(User() + "/LinkDocuments/failed")) {
    failed.push_back(entry.path().filename().string());
    struct stat st;
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(failed, (std::vector<std::string>{"a.err", "a.pdf", "a.txt", "b.err", "b.txt"}));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(User() + "/LinkDocuments/a.txt"));
}

TEST_F(ViewerOutputTrayTest, PrintAndFaxGoToTheirQueuesWithTheUsersTrayAndTurn) {
  PrivateCupsd cups;
  if (!cups.failure().empty()) GTEST_SKIP() << cups.failure();
  ASSERT_TRUE(cups.AddDriverQueue("Office", "Office printer", kTrayPpd));
  ASSERT_TRUE(cups.AddCaptureQueue("Fax"));
  Settings("Printer6_Text=Office\nPrinterListTray6_Text=Tray 2 - Landscape (3)\n");
  Job({100, 110}, Records("Invoice", 2));
  const std::string bytes = ReadFile(Tray());
  ProcessResult r = Run({"until Form2.visible=true", "dump FaxBtn.enabled", "answer Office", "click PrintBtn",
                         "until Form2.visible=false", "quit"},
                        {"CUPS_SERVER=" + cups.socket()});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "FaxBtn.enabled=true\nPROMPT printer: Office\n");
  PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(cups.WaitForJob(1, job));
  EXPECT_EQ(job.Title, "Temporary Documents/Invoice.pdf");
  EXPECT_EQ(job.Bytes, bytes);
  EXPECT_NE((" " + job.Options + " ").find(" InputSlot=Tray2 "), std::string::npos) << job.Options;
  EXPECT_NE(job.Options.find("orientation-requested=4"), std::string::npos) << job.Options;
  EXPECT_FALSE(fs::exists(Tray()));

  Job({100}, Records("Order", 1));
  r = Run({"until Form2.visible=true", "click FaxBtn", "until Form2.visible=false", "quit"},
          {"CUPS_SERVER=" + cups.socket()});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  ASSERT_TRUE(cups.WaitForJob(2, job));
  EXPECT_EQ(job.Title, "Temporary Documents/Order.pdf");
  EXPECT_FALSE(fs::exists(Tray()));

  // A cancelled printer question prints nothing and empties the tray.
  Job({100}, Records("Note", 1));
  r = Run({"until Form2.visible=true", "answer Cancel", "click PrintBtn", "until Form2.visible=false", "quit"},
          {"CUPS_SERVER=" + cups.socket()});
  EXPECT_TRUE(cups.WaitIdle(5000));
  EXPECT_EQ(cups.JobState(3), 0);
  EXPECT_FALSE(fs::exists(Tray()));
}

}  // namespace
}  // namespace zorv::test
