/*
 * Tests how a print request becomes the printing tool's command line, or is handed on instead. A
 * request arrives as text or as PrintJob fields, and both ways must give the same line. The
 * returned line means that the job is printed here; nullopt means that a client viewer, the
 * destination or the service has taken it. Handing over copies the PDF and passes the line on, in
 * a .txt file beside the copy or directly to the destination. The hand-over callbacks supply the
 * file names.
 */
#include "core/tools/print_request.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tool_test_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

class PrintRequest : public test::ToolRuntimeTest {
 protected:
  void SetUp() override {
    ToolRuntimeTest::SetUp();
    pdf = Home("job.pdf");
    test::WriteFile(pdf, "%PDF-1.4 job");
    fs::create_directories(Home("user/Print"));
    fs::create_directories(Home("zorvprint"));
    // The callbacks read the fixture's fields when they are called, so a test may change the names
    // or destinationTakesIt after SetUp.
    handOver.NextUserPrintJobName = [this] { return userName; };
    handOver.NextPortPrintJobName = [this] { return portName; };
    handOver.CopyToDestination = [this](std::string_view p) {
      handedToDestination = std::string(p);
      return destinationTakesIt;
    };
  }
  std::optional<std::string> Prepare(const std::string& printer, const std::string& copiesAndTitle = "-title \"T\" -copies 1") {
    return PreparePrintRequest(rt, rt.job, "-p \"" + printer + "\" " + copiesAndTitle + " \"" + pdf + "\"", handOver);
  }
  // The line expected for printing on this machine. printerPart carries the options up to the
  // printer name, including -landscape, and tray brings its own leading blank.
  std::string Local(const std::string& printerPart, const std::string& tray = "", const std::string& title = "T",
                    const std::string& copies = "1") {
    return "-ghostscript \"/usr/gswin32x.exe\" -color " + printerPart + tray + " -title \"" + title + "\" -copies " +
           copies + " \"" + pdf + "\"";
  }

  std::string pdf;
  // Names without an extension: the hand-over adds .pdf for the document and .txt for the line.
  std::string userName = Home("user/Print/000007");
  std::string portName = Home("zorvprint/port01000001");
  bool destinationTakesIt = false;
  std::string handedToDestination;
  PrintHandOver handOver;
};

TEST(TrayOption, TakesTheFirstFieldOfTheLastParentheses) {
  struct Case {
    const char* tray;
    const char* option;
  };
  // In "Manual (Front) (260)" the last pair counts, and in "(7,2)" the field before the comma.
  // Zero and text that is no number give no option at all.
  const Case cases[] = {{"Tray 3 (15)", " -tray 15"}, {"Manual (Front) (260)", " -tray 260"}, {"Upper (0)", ""},
                        {"Lower (x)", ""},            {"Bin (7,2)", " -tray 7"},           {"No number", ""},
                        {"Tray 2 - Landscape (260)", " -tray 260"}};
  for (const Case& c : cases) EXPECT_EQ(TrayOption(c.tray), c.option) << c.tray;
}

TEST_F(PrintRequest, BuildsThePrintingToolsLine) {
  struct Case {
    std::string printer;
    bool landscapeJob;
    std::string expected;
  };
  // An orientation in the tray name overrules the job's: "Tray 2 - Portrait (261)" drops
  // -landscape from a landscape job. Bracketed L and C marks are cut from the end of the name,
  // several in a row too, while "HP [ux] [up][1]" stays whole.
  const Case cases[] = {
      {"HP LaserJet", false, Local("-printer  \"HP LaserJet\"")},
      {"HP~TTray 3 (15)~", false, Local("-printer  \"HP\"", " -tray 15")},
      {"HP~TUpper (0)~", false, Local("-printer  \"HP\"")},
      {"HP~TTray 2 - Landscape (260)~", false, Local("-landscape -printer  \"HP\"", " -tray 260")},
      {"HP~TTray 2 - Portrait (261)~", true, Local("-printer  \"HP\"", " -tray 261")},
      {"HP", true, Local("-landscape -printer  \"HP\"")},
      {"HP [L1C2]~A~~g~", false, Local("-printer  \"HP\"")},
      {"Front [C0][C2]~TTray 2 (3)~", false, Local("-printer  \"Front\"", " -tray 3")},
      {"Front [C2L1][L0]", false, Local("-printer  \"Front\"")},
      {"HP [ux] [up][1]", false, Local("-printer  \"HP [ux] [up][1]\"")},
  };
  for (const Case& c : cases) {
    // A job counts as landscape when this string is not empty; other tests here use " x " to the
    // same effect.
    rt.job.LandscapeSetPageDevice = c.landscapeJob ? " -c \"<</Orientation 3>> setpagedevice\" " : "";
    EXPECT_EQ(Prepare(c.printer), c.expected) << c.printer;
  }
  // The last case left the job in portrait, so the expected line has no -landscape.
  rt.settings.setChecked(S::PDFFitPage_Checked, true);
  EXPECT_EQ(Prepare("HP"), "-dPDFFitPage " + Local("-printer  \"HP\""));
}

TEST_F(PrintRequest, LogsTheRequestsParts) {
  Prepare("HP~TTray 3 (15)~", "-title \"Invoice 12\" -copies 3");
  std::vector<std::string> lines = LogLines();
  // The tray line has two blanks because the option text starts with one itself.
  EXPECT_EQ(lines, (std::vector<std::string>{" - Printer : \"HP\"", " - Subject : \"Invoice 12\"", " - Copies : 3",
                                             " - Tray :  -tray 15"}));
}

TEST_F(PrintRequest, UserPrinterGoesToTheClientViewer) {
  // The [up] mark sends the job to the viewer, and the number after it stays with the printer name
  // as "HP[2]". The line names the PDF relative to the user's folder.
  EXPECT_EQ(Prepare("HP [up][2]~TTray 3 (15)~"), std::nullopt);
  EXPECT_EQ(test::ReadFile(userName + ".pdf"), "%PDF-1.4 job");
  EXPECT_EQ(test::ReadFile(userName + ".txt"),
            "-ghostscript \"../common/gswin32x.exe\" -color -printer \"HP[2]\" -tray 15 -title \"T\" -copies 1 "
            "\"Print/000007.pdf\"\r\n");
  EXPECT_NE(LogText().find(" - To : " + userName + ".pdf"), std::string::npos);
  // A landscape job, and a destination that takes the request itself.
  rt.job.LandscapeSetPageDevice = " x ";
  // A destination that takes the request gets the line without the closing line break, and no .txt
  // is written, though the PDF is still copied.
  destinationTakesIt = true;
  fs::remove(userName + ".txt");
  EXPECT_EQ(Prepare("Label [up]"), std::nullopt);
  EXPECT_EQ(handedToDestination,
            "-ghostscript \"../common/gswin32x.exe\" -color -landscape -printer \"Label\" -title \"T\" -copies 1 "
            "\"Print/000007.pdf\"");
  EXPECT_FALSE(fs::exists(userName + ".txt"));
}

// A print of the job's own steps, given as fields, makes the line the
// request text of the same printer entry makes.
TEST_F(PrintRequest, FieldsMakeTheLineTheRequestTextMakes) {
  struct Case {
    std::string entry;  // as a print list writes it
    std::string printer;
    int userPrinter;
    std::string tray;
  };
  // The fields hold what remains of an entry once its marks are split off. "HP  [L1]" has two
  // blanks, of which only the last goes with the mark, so the printer is "HP ". In the last case
  // [up][1] becomes userPrinter 1.
  const Case cases[] = {
      {"HP [L0]~TTray 3 (15)~", "HP", 0, "Tray 3 (15)"},
      {"HP LaserJet [L1C2]~TTray 2 - Landscape (260)~~A~~G~", "HP LaserJet", 0, "Tray 2 - Landscape (260)"},
      {"Front [C0][C2]~TBin (7,2)~", "Front [C0][C2]", 0, "Bin (7,2)"},
      {"Front [C2L1][L0]", "Front [C2L1][L0]", 0, ""},
      {"HP  [L1]", "HP ", 0, ""},
      {"Desk [ux] [up][1][L0]", "Desk [ux]", 1, ""},
  };
  for (bool landscapeJob : {false, true}) {
    rt.job.LandscapeSetPageDevice = landscapeJob ? " x " : "";
    for (const Case& c : cases) {
      const PrintJob job{c.printer, c.userPrinter, c.tray, "T", 2, pdf, ""};
      EXPECT_EQ(PreparePrintJob(rt, rt.job, job, handOver), Prepare(c.entry, "-title \"T\" -copies 2")) << c.entry;
    }
  }
  // A double quote cannot end the printer's or the title's field.
  PrintJob quoted{"HP\" -x \"", 0, "", "Say \"hi\"\\", 0, pdf, ""};
  EXPECT_EQ(PreparePrintJob(rt, rt.job, quoted, handOver),
            "-ghostscript \"/usr/gswin32x.exe\" -color -landscape -printer  \"HP' -x '\" -title \"Say 'hi'\" -copies 1 \"" +
                pdf + "\"");
  // The client viewer and the service get what a request would give them.
  const PrintJob viewer{"HP", 2, "Tray 3 (15)", "T", 1, pdf, ""};
  rt.job.LandscapeSetPageDevice.clear();
  EXPECT_EQ(PreparePrintJob(rt, rt.job, viewer, handOver), std::nullopt);
  EXPECT_EQ(test::ReadFile(userName + ".txt"),
            "-ghostscript \"../common/gswin32x.exe\" -color -printer \"HP[2]\" -tray 15 -title \"T\" -copies 1 "
            "\"Print/000007.pdf\"\r\n");
  // With the service installed the same kind of job is left under the port name, and the line
  // names the copy instead of the original PDF.
  rt.ServiceInstalled = true;
  EXPECT_EQ(PreparePrintJob(rt, rt.job, {"HP", 0, "Tray 3 (15)", "T", 1, pdf, ""}, handOver), std::nullopt);
  EXPECT_EQ(test::ReadFile(portName + ".txt"),
            "-ghostscript \"/usr/gswin32x.exe\" -color -printer  \"HP\" -tray 15 -title \"T\" -copies 1 \"" + portName +
                ".pdf\"\r\n");
}

TEST_F(PrintRequest, ServiceModeLeavesTheJobForTheService) {
  rt.ServiceInstalled = true;
  EXPECT_EQ(Prepare("HP~TTray 3 (15)~"), std::nullopt);
  EXPECT_EQ(test::ReadFile(portName + ".pdf"), "%PDF-1.4 job");
  EXPECT_EQ(test::ReadFile(portName + ".txt"),
            "-ghostscript \"/usr/gswin32x.exe\" -color -printer  \"HP\" -tray 15 -title \"T\" -copies 1 \"" + portName +
                ".pdf\"\r\n");
  // A viewer copy that fails falls back to the service.
  userName.clear();
  fs::remove(portName + ".txt");
  EXPECT_EQ(Prepare("HP [up][1]"), std::nullopt);
  EXPECT_TRUE(fs::exists(portName + ".txt"));
}

TEST_F(PrintRequest, FailedServiceCopyIsLoggedAndPrintedHere) {
  rt.ServiceInstalled = true;
  // The folder does not exist, so the copy fails. The request must then come back as a local line
  // that names the original PDF, or the print would be lost.
  portName = Home("no-such-folder/port01000001");
  EXPECT_EQ(Prepare("HP~TTray 3 (15)~"), Local("-printer  \"HP\"", " -tray 15"));
  EXPECT_NE(LogText().find("cannot copy \"" + pdf + "\" to \"" + portName + ".pdf\""), std::string::npos) << LogText();
}

}  // namespace
}  // namespace zorv
