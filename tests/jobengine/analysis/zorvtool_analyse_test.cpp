// zorvtool analyse, run as a program against a home folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/core_fixture.h"
#include "analysis_fixture.h"
#include "core/job/command_record_text.h"
#include "pdf_fixtures.h"

namespace zorv::test {
namespace {

struct ToolRun {
  int exit = -1;
  std::string out;
};

ToolRun RunZorvtool(const std::string& home, std::vector<std::string> args) {
  args.insert(args.begin(), BinPath("zorvtool"));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = {"SCRIVANEZORV_HOME=" + home, "LC_ALL=C", "TMPDIR=" + home};
  std::vector<char*> env;
  for (auto& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  ToolRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  if (rc != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit = WEXITSTATUS(status);
  return run;
}

class ZorvtoolAnalyseTest : public CoreTest {
 protected:
  ZorvtoolAnalyseTest() {
    WriteFile(home.file("zorvdata/scrivanezorvtranslate.txt"), "Quote ??\t0\t0\t0\t7\r\nINV????\t0\t0\t0\t????\t0\t0\t0\t0\t\t0\t0\t9\r\n");
    WriteFile(home.file("records.xml"),
              "PAGE:1\r\nREC(500,100,700,140):RGB(0,0,0):INV4711\r\nREC(100,90,400,145):RGB(0,0,0):Invoice\r\nPAGE:2\r\n");
  }
  ToolRun Analyse(std::vector<std::string> args) { return RunZorvtool(home.path(), std::move(args)); }
};

TEST_F(ZorvtoolAnalyseTest, PrintsTheRecordsAndTheLists) {
  const ToolRun run = Analyse({"analyse", "--records", home.file("records.xml"), "--docname", "Quote 17", "--form", "2"});
  ASSERT_EQ(run.exit, 0) << run.out;
  EXPECT_NE(run.out.find("Page text records\n"
                         "  RGB(254,1,1):7\n"
                         "  PAGE:1\n"
                         "  REC(100,90,400,145):RGB(0,0,0):Invoice\n"
                         "  REC(500,100,700,140):RGB(0,0,0):INV4711\n"
                         "  REC(500,100,700,140):RGB(0,0,9):4711\n"
                         "  PAGE:2\n"),
            std::string::npos)
      << run.out;
  // The document name's rule wrote 7 in the command colour (that of a fresh
  // installation here): the job's form became 07.
  EXPECT_NE(run.out.find("Job form 07"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("FormSwitchList ("), std::string::npos);
  EXPECT_NE(run.out.find("ArchiveCommandList ("), std::string::npos);
}

TEST_F(ZorvtoolAnalyseTest, ReadsAPdf) {
  ASSERT_TRUE(MakePdf("%!PS\n/Helvetica findfont 10 scalefont setfont 0 0.5 0 setrgbcolor 72 700 moveto (INV0815) show "
                      "showpage\n",
                      home.file("job.pdf")));
  const ToolRun run = Analyse({"analyse", home.file("job.pdf")});
  ASSERT_EQ(run.exit, 0) << run.out;
  EXPECT_NE(run.out.find("  PAGE:1\n  REC(108,"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(":RGB(0,128,0):INV0815\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("pages 1\n"), std::string::npos) << run.out;
}

TEST_F(ZorvtoolAnalyseTest, ShowsTheDeliveryRecordsOfADocument) {
  WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"),
                   {{"commandred.Value", "255"},
                    {"CommandGreen.Value", "0"},
                    {"CommandBlue.Value", "0"},
                    {"DefaultLanguage.Text", "EN"},
                    {"Form.Items", "01. Invoice\n02. Order"}});
  WriteSettingsIni(home.file("zorvdata/scrivanezorvform01.ini"), InvoiceRunFormSettings(home.file("archive")));
  WriteFile(home.file("zorvdata/scrivanezorvcolours01.txt"), "invoice\t0\t0\t255\tFALSE\tFALSE\t0\t0\t0\t0\t\t\r\n");
  ASSERT_TRUE(MakePdf(InvoiceRunPostScript(), home.file("job.pdf")));
  const ToolRun run = Analyse({"analyse", home.file("job.pdf")});
  ASSERT_EQ(run.exit, 0) << run.out;
  const std::string expected[] = {
      "  page 1:\t1\tINV-4711\t\n",
      "FormSwitchList (2)\n  101EN\t1\t2\t[EOP]\t\t3\t4\n  001EN\t4\n",
      "EmailCommandList (2)\n  01ENanna@example.com\t1\t2\t[EOP]\t\n  01ENanna@example.com\t3\n",
      "ArchiveCommandList (1)\n  01EN" + home.file("archive") + "/INV-4711.pdf||||||1\t1\t2\t3\t4\n"
      "    form 01 EN, target \"" + home.file("archive") + "/INV-4711.pdf\", program \"\", parameters \"\", "
      "letterheads \"\" \"\" \"\", append, pages 1 2 3 4\n",
      "PrintCommandList (1)\n  01ENHP [L0]~TTray 2~[FF]0||||2\t1\t2\t3\t4\n"
      "    form 01 EN, printer \"HP [L0]~TTray 2~\", form run 0, letterheads \"\" \"\" \"\", copies 2, "
      "pages 1 2 3 4\n",
      "ReducedPrintCommandList (1)\n  01ENHall [L0][FF]1||||1\t4\n"
      "    form 01 EN, printer \"Hall [L0]\", form run 1, letterheads \"\" \"\" \"\", copies 1, pages 4\n",
  };
  for (const std::string& part : expected) EXPECT_NE(run.out.find(part), std::string::npos) << part << run.out;
}

// Files named by the settings and the document keep the letter case they
// have on disk; a document may spell them in another case.
TEST_F(ZorvtoolAnalyseTest, ShowsAttachmentAndLetterheadPathsInTheirCase) {
  WriteFile(home.file("zorvattachments/Legal/Terms.pdf"), "%PDF-1.4\n");
  const std::string letterhead = home.file("Letterheads/Front Tray/First.PDF");
  WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), {{"DefaultLanguage.Text", "EN"}, {"Form.Items", "01. Letter"}});
  WriteSettingsIni(home.file("zorvdata/scrivanezorvform01.ini"), {{"PrinterListReduce1.Text", "Hall"},
                                                                   {"UseLetterHeadPrintReduce1.Checked", "1"},
                                                                   {"Watermark1.Text", letterhead}});
  // The command colour of a fresh installation.
  ASSERT_TRUE(MakePdf("%!PS\n/command { 254 255 div 1 255 div 1 255 div setrgbcolor } def\n"
                      "/Helvetica findfont 12 scalefont setfont command 72 700 moveto (Legal/Terms.pdf) show showpage\n"
                      "/Helvetica findfont 12 scalefont setfont command 72 700 moveto (legal/TERMS.pdf) show showpage\n",
                      home.file("job.pdf")));
  const ToolRun run = Analyse({"analyse", home.file("job.pdf")});
  ASSERT_EQ(run.exit, 0) << run.out;
  EXPECT_NE(run.out.find("ExtraAttachmentList (1)\n  " + home.file("zorvattachments/Legal/Terms.pdf") + "\t1\t2\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("letterheads \"" + letterhead + "\" \"\" \"\""), std::string::npos) << run.out;
}

// With no colour set, ordinary black text is never a command.
TEST_F(ZorvtoolAnalyseTest, FreshInstallationTakesNoBlackTextForCommands) {
  ASSERT_TRUE(MakePdf("%!PS\n/Helvetica findfont 12 scalefont setfont 0 0 0 setrgbcolor\n"
                      "72 700 moveto (Dear Bob,) show 72 680 moveto (bob@example.com) show\n"
                      "72 660 moveto (Contact: bob@example.com) show showpage\n",
                      home.file("letter.pdf")));
  const ToolRun run = Analyse({"analyse", home.file("letter.pdf")});
  ASSERT_EQ(run.exit, 0) << run.out;
  EXPECT_NE(run.out.find(":RGB(0,0,0):bob@example.com\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("EmailCommandList (0)\n"), std::string::npos) << run.out;
}

// The record lines of one list in the tool's output.
Lines ListRecords(const std::string& out, const std::string& name) {
  Lines records;
  const std::size_t at = out.find("\n" + name + " (");
  if (at == std::string::npos) return records;
  std::size_t line = out.find('\n', at + 1);
  const int count = std::stoi(out.substr(at + name.size() + 3));
  while (static_cast<int>(records.size()) < count && line != std::string::npos) {
    const std::size_t end = out.find('\n', line + 1);
    const std::string text = out.substr(line + 1, end - line - 1);
    if (text.starts_with("  ") && !text.starts_with("    ")) records.push_back(text.substr(2));
    line = end;
  }
  return records;
}

template <class Record>
Record OnlyRecord(const std::string& out, const std::string& name) {
  Record record;
  const Lines lines = ListRecords(out, name);
  EXPECT_EQ(lines.size(), 1u) << name << "\n" << out;
  if (lines.size() == 1) {
    EXPECT_TRUE(ReadRecordText(lines[0], record)) << lines[0];
  }
  return record;
}

// What the tool shows of a document whose values hold the separators of the
// records reads back, field for field, as the analysis made it.
TEST_F(ZorvtoolAnalyseTest, RecordLinesReadBackFieldForField) {
  WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"),
                   {{"commandred.Value", "255"},
                    {"CommandGreen.Value", "0"},
                    {"CommandBlue.Value", "0"},
                    {"DefaultLanguage.Text", "EN"},
                    {"Form.Items", "01. Invoice"}});
  WriteSettingsIni(home.file("zorvdata/scrivanezorvform01.ini"), {{"PDFPath1.Text", home.file("archive") + "/%invoice%"},
                                                                  {"PDFRun1.Text", "/usr/bin/post"},
                                                                  {"PDFParam1.Text", "%invoice% x"},
                                                                  {"PDFPath1Letterhead.Checked", "1"},
                                                                  {"Watermark2.Text", "/lh/%invoice%.pdf"},
                                                                  {"PrinterList1.Text", "HP"},
                                                                  {"PrinterListTray1.Text", "Tray %invoice%"},
                                                                  {"PrintCopies1.Value", "2"}});
  WriteSettingsIni(home.file("zorvdata/scrivanezorvform01EN.ini"), {{"FaxCompany.Text", "Acme\tLtd|[FF]\\"}});
  WriteFile(home.file("zorvdata/scrivanezorvcolours01.txt"), "invoice\t0\t0\t255\tFALSE\tFALSE\t0\t0\t0\t0\t\t\r\n");
  struct Case {
    std::string found;  // the text in the document
    std::string kept;   // the value the analysis keeps of it
  };
  const Case cases[] = {
      {"A|/bin/sh|-c evil", "A|/bin/sh|-c evil"},
      {"B\t7|x", "B 7|x"},                       // page values hold no TAB
      {"C\xFF" "1|2", "C\xC3\xBF" "1|2"},          // a records file that is no UTF-8 is read as Windows-1252
      {"D[FF]9||||5", "D[FF]9||||5"},
      {"E\\|\\t[EOP] [BEL]", "E\\|\\t[EOP] [BEL]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.found));
    WriteFile(home.file("records.xml"), "PAGE:1\r\nREC(100,100,400,120):RGB(0,0,255):" + c.found +
                                            "\r\nREC(100,200,400,220):RGB(255,0,0):+31 20 1234567\r\n");
    const ToolRun run = Analyse({"analyse", "--records", home.file("records.xml")});
    ASSERT_EQ(run.exit, 0) << run.out;

    const auto archive = OnlyRecord<ArchiveRecord>(run.out, "ArchiveCommandList");
    EXPECT_EQ(archive.Form + archive.Language, "01EN");
    EXPECT_EQ(archive.Target.rfind('/'), home.file("archive").size()) << archive.Target;
    EXPECT_EQ(archive.Program, "/usr/bin/post");
    EXPECT_EQ(archive.Parameters, c.kept + " x");
    EXPECT_EQ(archive.Letterhead1 + "|" + archive.Letterhead3, "|");
    EXPECT_EQ(archive.Letterhead2, "/lh/" + c.kept + ".pdf");
    EXPECT_TRUE(archive.Append);
    EXPECT_EQ(archive.Pages, std::vector<int>{1});

    const auto print = OnlyRecord<PrintRecord>(run.out, "PrintCommandList");
    EXPECT_EQ(PrinterEntryText(print.Printer), "HP [L0]~TTray " + c.kept + "~");
    EXPECT_EQ(print.FormRun, 0);
    EXPECT_EQ(print.Letterhead1 + print.Letterhead2 + print.Letterhead3, "");
    EXPECT_EQ(print.Copies, 2);
    EXPECT_EQ(print.Pages, std::vector<int>{1});

    const auto fax = OnlyRecord<FaxRecord>(run.out, "FaxCommandList");
    EXPECT_EQ(fax.Number, "+31 20 1234567");
    EXPECT_EQ(fax.Company, "Acme\tLtd|[FF]\\");
    EXPECT_EQ(fax.Attention + fax.Subject, "");
    EXPECT_EQ(fax.Pages, (std::vector<RecordPage>{{1}}));

    const auto run1 = OnlyRecord<FormRunRecord>(run.out, "FormSwitchList");
    EXPECT_EQ(run1, (FormRunRecord{true, "01", "EN", {{1}}}));
  }
}

TEST_F(ZorvtoolAnalyseTest, RefusesWhatItCannotRead) {
  EXPECT_EQ(Analyse({"analyse"}).exit, 2);
  EXPECT_EQ(Analyse({"analyse", "x.pdf", "--form", "100"}).exit, 2);
  EXPECT_EQ(Analyse({"analyse", home.file("missing.pdf")}).exit, 1);
  WriteFile(home.file("records.xml"), "PAGE:1\r\nREC(1,x,3,4):RGB(0,0,0):a\r\n");
  const ToolRun bad = Analyse({"analyse", "--records", home.file("records.xml")});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_NE(bad.out.find("'x' is not a valid integer value"), std::string::npos) << bad.out;
}

}  // namespace
}  // namespace zorv::test
