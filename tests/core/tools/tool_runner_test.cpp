#include "core/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/program_folder.h"
#include "core/tools/tool_mapping.h"
#include "core/tools/tool_names.h"
#include "tool_test_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::PageTexts;
using Texts = std::vector<std::string>;

using ToolRunner = test::FivePagesToolTest;

TEST(ToolNames, AcceptTheWindowsSpellingAndMapToTheirKinds) {
  Runtime rt;
  rt.folders.ProgramFolder = "/opt/zorv/";
  struct Case {
    const char* name;
    std::string_view normalised;
    ToolKind kind;
  };
  const Case cases[] = {
      {"zorvgs\\pdftk.exe", tools::Pdftk, ToolKind::Pdftk},
      {"zorvgs/pdftk", tools::Pdftk, ToolKind::Pdftk},
      {"pdftk.exe", tools::PdftkDirect, ToolKind::Pdftk},
      {"zorvgs\\pd146n.exe", tools::TextExtractor, ToolKind::TextExtractor},
      {"pdftotext.exe", tools::PdfToText, ToolKind::PdfToText},
      {"zorvgs\\gsar.EXE", tools::ByteReplace, ToolKind::ByteReplace},
      {"zorvgs\\pdfp.exe", tools::PdfPrint, ToolKind::PdfPrint},
      {"gswin32x.exe", tools::Ghostscript, ToolKind::Ghostscript},
      {"pcl6.exe", tools::PclInterpreter, ToolKind::PclInterpreter},
      {"cmd.exe", tools::CommandShell, ToolKind::CommandShell},
      {"/usr/bin/true", "/usr/bin/true", ToolKind::Program},
  };
  for (const Case& c : cases) {
    std::string n = tools::NormaliseToolName(c.name);
    EXPECT_EQ(n, c.normalised) << c.name;
    EXPECT_EQ(MapTool(rt, rt.job, n).Kind, c.kind) << c.name;
  }
  EXPECT_EQ(MapTool(rt, rt.job, "gswin32x").Program, "gs");
  EXPECT_EQ(MapTool(rt, rt.job, "pcl6").Program, ExecutableFolder() + "zorvpcl");
  rt.settings.set(S::PclInterpreter_Text, " /opt/site/pcl6 ");
  EXPECT_EQ(MapTool(rt, rt.job, "pcl6").Program, "/opt/site/pcl6");
  EXPECT_EQ(MapTool(rt, rt.job, "zorvgs/pdftk").WorkingFolder, "/opt/zorv/");
}

TEST_F(ToolRunner, PageOfTheJobPdfIsCopiedFromThePageSplit) {
  // No job PDF exists: only the copy can give the result.
  test::WriteFile(Temp("page_3.pdf"), "page three");
  rt.settings.setChecked(S::Debugging_Checked, true);
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe", "\"" + JobPdf() + "\" cat 3 output \"" + Home("p3.pdf") + "\" dont_ask");
  EXPECT_EQ(test::ReadFile(Home("p3.pdf")), "page three");
  EXPECT_EQ(LogLines(), Texts{"copyfile('" + Temp("page_3.pdf") + "','" + Home("p3.pdf") + "')"});
}

TEST_F(ToolRunner, OtherPageRequestsRunPdftk) {
  fs::copy_file(Five(), JobPdf());
  test::WriteFile(Temp("page_2.pdf"), "not a pdf");
  // A range, and a page whose split file is missing, both go to pdftk.
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe", "\"" + JobPdf() + "\" cat 2-4 output \"" + Home("r.pdf") + "\" dont_ask");
  EXPECT_EQ(PageTexts(Home("r.pdf")), (Texts{"Page 2", "Page 3", "Page 4"}));
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe", "\"" + JobPdf() + "\" cat 4 output \"" + Home("p4.pdf") + "\" dont_ask");
  EXPECT_EQ(PageTexts(Home("p4.pdf")), Texts{"Page 4"});
  // pdftk's own page numbers of the same job (the shortcut is for the job PDF only).
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe", "\"" + Five() + "\" cat 2 output \"" + Home("other.pdf") + "\" dont_ask");
  EXPECT_EQ(PageTexts(Home("other.pdf")), Texts{"Page 2"});
}

TEST_F(ToolRunner, AddOwnerPasswordInsertsTheDefaultPassword) {
  struct Case {
    const char* password;
    std::string params;
    std::string expected;
  };
  const Case cases[] = {
      {"", "\"a.pdf\" dump_data output \"t.txt\" dont_ask", "\"a.pdf\" dump_data output \"t.txt\" dont_ask"},
      {"  pw  ", "\"a.pdf\" dump_data output \"t.txt\" dont_ask",
       "\"a.pdf\" input_pw \"pw\"  dump_data output \"t.txt\" dont_ask"},
      {"pw", "\"a.pdf\" input_pw \"x\" cat output \"o.pdf\"", "\"a.pdf\" input_pw \"x\" cat output \"o.pdf\""},
      // Several inputs: after the last, one for each (else an input would be read as a password).
      {"pw", "\"a.pdf\" \"b.pdf\" cat output \"o.pdf\" dont_ask",
       "\"a.pdf\" \"b.pdf\" input_pw \"pw\" \"pw\" cat output \"o.pdf\" dont_ask"},
      {"pw", "x.pdf cat output \"o.pdf\"", "x.pdf input_pw \"pw\" cat output \"o.pdf\""},
      {"p\"w", "\"a.pdf\" cat 1 output \"o.pdf\"", "\"a.pdf\" input_pw \"p\\\"w\"  cat 1 output \"o.pdf\""},
  };
  for (const Case& c : cases) {
    rt.settings.set(S::DefaultOwnerPassword_Text, c.password);
    EXPECT_EQ(AddOwnerPassword(rt, c.params), c.expected) << c.params;
  }
}

TEST_F(ToolRunner, DefaultOwnerPasswordOpensProtectedInputsAndKeepsEveryInput) {
  rt.settings.set(S::DefaultOwnerPassword_Text, "se cret");
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe",
          "\"" + Five() + "\" cat 1-2 output \"" + Home("locked.pdf") + "\" encrypt_128bit owner_pw \"x\" user_pw \"se cret\"");
  ASSERT_EQ(test::QpdfPageCount(Home("locked.pdf"), "se cret"), 2);
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe",
          "\"" + Home("locked.pdf") + "\" \"" + Five() + "\" cat output \"" + Home("joined.pdf") + "\" dont_ask");
  EXPECT_EQ(test::QpdfPageCount(Home("joined.pdf")), 7);
}

TEST_F(ToolRunner, UncInputsAndOutputsAreStagedInTheJobFolder) {
  // "//" + an absolute path names the same file on Linux.
  fs::create_directories(Home("share"));
  fs::copy_file(Five(), Home("share/a.pdf"));
  fs::copy_file(Five(), Home("share/b.pdf"));
  const std::string unc = "/" + Home("share");
  rt.settings.setChecked(S::Debugging_Checked, true);
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe",
          "\"" + unc + "/a.pdf\" \"" + unc + "/b.pdf\" cat output \"" + Home("both.pdf") + "\" dont_ask");
  EXPECT_EQ(test::QpdfPageCount(Home("both.pdf")), 10);
  EXPECT_NE(LogText().find("\"" + Temp("inp1.pdf") + "\" \"" + Temp("inp2.pdf") + "\""), std::string::npos) << LogText();
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe", "\"" + Five() + "\" cat 5 output \"" + unc + "/out.pdf\" dont_ask");
  EXPECT_EQ(PageTexts(Home("share/out.pdf")), Texts{"Page 5"});
  for (const char* left : {"inp1.pdf", "inp2.pdf", "outp1.pdf"}) EXPECT_FALSE(fs::exists(Temp(left))) << left;
  EXPECT_FALSE(StageUncPdfFiles(rt, rt.job, "\"" + Five() + "\" cat output \"x.pdf\""));
}

TEST_F(ToolRunner, TracingCopiesTheToolsReportIntoTheLogWithoutPasswords) {
  rt.settings.setChecked(S::Debugging_Checked, true);
  rt.settings.set(S::DefaultOwnerPassword_Text, "s3cret");
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe", "\"" + Home("missing.pdf") + "\" cat output \"" + Home("o.pdf") +
                                       "\" owner_pw \"0wner\" user_pw \"us3r\" dont_ask");
  RunTool(rt, rt.job, "gswin32x.exe", "-q -dSAFER -dNOPAUSE -dBATCH -sDEVICE#pdfwrite -sOutputFile#\"" + Home("g.pdf") +
                                  "\" -sPDFPassword=gspass \"" + Home("missing.ps") + "\"");
  std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 4u) << LogText();
  EXPECT_EQ(lines[0], "zorvgs/pdftk \"" + Home("missing.pdf") + "\" input_pw ****  cat output \"" + Home("o.pdf") +
                          "\" owner_pw **** user_pw **** dont_ask");
  EXPECT_TRUE(lines[1].rfind(" - Error: Failed to open PDF file: " + Home("missing.pdf"), 0) == 0) << lines[1];
  auto gs = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("gs ", 0) == 0; });
  ASSERT_NE(gs, lines.end());
  EXPECT_NE(gs->find("-sPDFPassword=****"), std::string::npos);
  ASSERT_NE(gs + 1, lines.end());
  EXPECT_TRUE((gs + 1)->rfind(" - ", 0) == 0);  // Ghostscript's complaint about the missing file
  for (const char* secret : {"s3cret", "0wner", "us3r", "gspass"}) EXPECT_EQ(LogText().find(secret), std::string::npos);
  EXPECT_FALSE(fs::exists(Home("o.pdf")));
  EXPECT_FALSE(fs::exists(Home("g.pdf")));
}

TEST_F(ToolRunner, WithoutTracingNothingIsLogged) {
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe", "\"" + Home("missing.pdf") + "\" cat output \"" + Home("o.pdf") + "\"");
  EXPECT_FALSE(fs::exists(Home("zorvlog/log.txt")));
}

TEST_F(ToolRunner, GhostscriptRunsTheSpecifiedLineWithoutSetpdfwrite) {
  test::WriteFile(Home("job.ps"), test::NumberedPagesPostScript(2));
  RunTool(rt, rt.job, "gswin32x.exe",
          "-q -dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFSETTINGS#/prepress -sDEVICE#pdfwrite  -sPAPERSIZE=a4 "
          " -sORIENTATION=portrait -sOutputFile#\"" + Home("job.pdf") +
          "\" -sAutoRotatePages#All -dCompatibilityLevel#1.4 -dHaveTransparency=true -c .setpdfwrite -f \"" +
          Home("job.ps") + "\"");
  EXPECT_EQ(PageTexts(Home("job.pdf")), (Texts{"Page 1", "Page 2"}));
}

TEST_F(ToolRunner, PclInterpreterGetsTheSwitchesAsArguments) {
  std::string args = Home("args.txt");
  rt.settings.set(S::PclInterpreter_Text, Script("pcl", "for a in \"$@\"; do echo \"$a\"; done > " + args +
                                                           "; pwd >> " + args));
  RunTool(rt, rt.job, "pcl6.exe",
          "-dCompatibilityLevel#1.4 -dNOPAUSE -dBATCH -dPDFSETTINGS#/pcl6 -sDEVICE#pdfwrite \"-J@PJL SET PAPER=A4\" "
          "\"-J@PJL SET ORIENTATION=PORTRAIT\" -sAutoRotatePages#All -sOutputFile#\"" + Temp("out.pdf") + "\" \"" +
          Temp("spool file.txt") + "\"");
  EXPECT_EQ(test::ReadFile(args),
            "-dCompatibilityLevel#1.4\n-dNOPAUSE\n-dBATCH\n-dPDFSETTINGS#/pcl6\n-sDEVICE#pdfwrite\n"
            "-J@PJL SET PAPER=A4\n-J@PJL SET ORIENTATION=PORTRAIT\n-sAutoRotatePages#All\n-sOutputFile#" +
                Temp("out.pdf") + "\n" + Temp("spool file.txt") + "\n" + fs::canonical(home.path()).string() + "\n");
}

TEST_F(ToolRunner, AToolThatHangsIsStoppedAndLeavesNoOutput) {
  rt.ToolTimeout = std::chrono::seconds(1);
  // The tool writes part of its output, starts a helper and waits for it;
  // both would finish (leaving the output) only long after the timeout.
  const std::string pids = Temp("pids.txt");
  rt.settings.set(S::PclInterpreter_Text, Script("hang", "echo partial > \"${1#-sOutputFile#}\"\n"
                                                        "sleep 30 & echo $$ $! > \"" + pids + "\"; wait"));
  RunTool(rt, rt.job, "pcl6.exe", "-sOutputFile#\"" + Temp("out.pdf") + "\" \"" + Temp("in.pcl") + "\"");
  EXPECT_FALSE(fs::exists(Temp("out.pdf")));
  std::ifstream in(pids);
  pid_t tool = 0, helper = 0;
  ASSERT_TRUE(in >> tool >> helper);
  EXPECT_TRUE(test::ProcessEnds(tool));
  EXPECT_TRUE(test::ProcessEnds(helper));
}

TEST_F(ToolRunner, AMissingOrSilentToolLeavesNoOutput) {
  rt.settings.set(S::PclInterpreter_Text, Home("no-such-interpreter"));
  RunTool(rt, rt.job, "pcl6.exe", "-sOutputFile#\"" + Temp("out.pdf") + "\" \"" + Temp("in.pcl") + "\"");
  EXPECT_FALSE(fs::exists(Temp("out.pdf")));
  // An empty output counts as none.
  rt.settings.set(S::PclInterpreter_Text, Script("empty", ": > \"${1#-sOutputFile#}\""));
  RunTool(rt, rt.job, "pcl6.exe", "-sOutputFile#\"" + Temp("out.pdf") + "\" \"" + Temp("in.pcl") + "\"");
  EXPECT_FALSE(fs::exists(Temp("out.pdf")));
  RunTool(rt, rt.job, "/nonexistent/program", "x");
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe", "");
  SUCCEED();
}

// What a run came to: the missing program named, the limit reached, the
// output that is not there. A tool that did not start is logged without tracing.
TEST_F(ToolRunner, TheResultSaysWhatHappened) {
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", Home("no programs here").c_str(), 1);
  const ToolResult missing =
      RunTool(rt, rt.job, "gswin32x.exe", "-q -sDEVICE#pdfwrite -sOutputFile#\"" + Temp("out.pdf") + "\" \"x.ps\"");
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(missing.Started);
  EXPECT_EQ(missing.Problem(), "gs could not be started (No such file or directory)");
  EXPECT_TRUE(missing.OutputMissing);
  EXPECT_NE(LogText().find(" - gs could not be started (No such file or directory)"), std::string::npos);

  rt.ToolTimeout = std::chrono::seconds(1);
  rt.settings.set(S::PclInterpreter_Text, Script("hang", "sleep 30"));
  const ToolResult hung = RunTool(rt, rt.job, "pcl6.exe", "-sOutputFile#\"" + Temp("out.pdf") + "\" in.pcl");
  EXPECT_EQ(hung.Limit, ToolLimit::Time);
  EXPECT_EQ(hung.Problem(), "hang stopped: time limit of 1 s reached");

  rt.settings.set(S::PclInterpreter_Text, Script("fails", "echo broken >&2; exit 3"));
  const ToolResult failed = RunTool(rt, rt.job, "pcl6.exe", "-sOutputFile#\"" + Temp("out.pdf") + "\" in.pcl");
  EXPECT_TRUE(failed.Started);
  EXPECT_EQ(failed.ExitCode, 3);
  EXPECT_EQ(failed.Output, "broken\n");
  EXPECT_EQ(failed.Problem(), "fails failed (exit status 3)");

  // A real conversion under load may take longer than the hang's second.
  rt.ToolTimeout = Runtime().ToolTimeout;
  test::WriteFile(Home("job.ps"), test::NumberedPagesPostScript(2));
  const ToolResult made = RunTool(rt, rt.job, "gswin32x.exe",
                                  "-q -dSAFER -dNOPAUSE -dBATCH -sDEVICE#pdfwrite -sOutputFile#\"" + Temp("job.pdf") +
                                      "\" \"" + Home("job.ps") + "\"");
  EXPECT_TRUE(made.Succeeded()) << made.Output;
  EXPECT_EQ(made.Pages, 2);
  EXPECT_EQ(made.Problem(), "");
}

TEST_F(ToolRunner, CommandShellDeletesOnlyTheNamedFiles) {
  for (const char* name : {"page_1.pdf", "page_12.pdf", "page_1.txt", "keep.pdf"}) test::WriteFile(Temp(name), "x");
  RunTool(rt, rt.job, "cmd.exe", "/c del \"" + Temp("page_*.pdf") + "\"");
  EXPECT_FALSE(fs::exists(Temp("page_1.pdf")));
  EXPECT_FALSE(fs::exists(Temp("page_12.pdf")));
  EXPECT_TRUE(fs::exists(Temp("page_1.txt")));
  EXPECT_TRUE(fs::exists(Temp("keep.pdf")));
  RunTool(rt, rt.job, "cmd.exe", "/c rd /s /q \"" + home.path() + "\"");
  EXPECT_TRUE(fs::exists(Temp("keep.pdf")));
}

TEST_F(ToolRunner, RunToolInFolderTakesNamesInThatFolder) {
  fs::create_directories(Home("drop"));
  fs::copy_file(Five(), Home("drop/b.pdf"));
  ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(1), Home("drop/a.pdf")));
  RunToolInFolder(rt, rt.job, "zorvgs\\pdftk.exe", "*.pdf cat output \"" + JobPdf() + "\" dont_ask", Home("drop"));
  EXPECT_EQ(test::QpdfPageCount(JobPdf()), 6);
  EXPECT_EQ(PageTexts(JobPdf()).front(), "Page 1");
}

}  // namespace
}  // namespace zorv

namespace zorv {
namespace {

TEST(MaskToolSecrets, HidesEveryPasswordAndKeepsTheRest) {
  struct Case {
    const char* params;
    const char* shown;
  };
  const Case cases[] = {
      {R"("a.pdf" input_pw "pw"  dump_data output "t.txt")", R"("a.pdf" input_pw ****  dump_data output "t.txt")"},
      {R"(A="a.pdf" B="b b.pdf" input_pw A=one B="t w o" cat A1 B1 output o.pdf)",
       R"(A="a.pdf" B="b b.pdf" input_pw A=**** B=**** cat A1 B1 output o.pdf)"},
      {R"("a" "b" input_pw x y cat output "o" encrypt_40bit owner_pw "o w" user_pw "" allow Printing)",
       R"("a" "b" input_pw **** **** cat output "o" encrypt_40bit owner_pw **** user_pw **** allow Printing)"},
      {R"(-q -sPDFPassword#"g s" -sOutputFile#"x.pdf" in.pdf)", R"(-q -sPDFPassword#**** -sOutputFile#"x.pdf" in.pdf)"},
      {"-xml -enc UTF-8 -c \"in.pdf\" \"out\"", "-xml -enc UTF-8 -c \"in.pdf\" \"out\""},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskToolSecrets(c.params), c.shown) << c.params;
}

}  // namespace
}  // namespace zorv
