/*
 * Runs job data of several kinds through ConvertJobData and checks the PDF that comes out, or the
 * failure text and the absence of a PDF. The fixture sets up a Runtime in a temporary folder;
 * Spool puts the data in place and has to come before the conversion, which leaves its result at
 * JobPdfPath. Page counts, sizes and texts are then read back from that file with outside tools.
 * One test only compares the option lines built for Ghostscript and the PCL interpreter and runs
 * neither.
 */
#include "jobengine/conversion/conversion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/folder_names.h"
#include "common/process/process_runner.h"
#include "hostile_documents.h"
#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Width and height in points of each page, from pdfinfo.
std::vector<std::pair<int, int>> PageSizes(const std::string& pdf) {
  // With a page range pdfinfo prints a size line for each page in it; pages after 99 would be
  // missing from the result.
  std::string info = test::ProgramOutput({"pdfinfo", "-f", "1", "-l", "99", pdf});
  std::vector<std::pair<int, int>> sizes;
  std::istringstream in(info);
  std::string line;
  while (std::getline(in, line)) {
    // "Pages:" has no blank after "Page" and drops out, as do the rotation lines, which have no "
    // size:".
    if (!line.starts_with("Page ") || line.find(" size:") == std::string::npos) continue;
    double w = 0, h = 0;
    std::sscanf(line.substr(line.find(':') + 1).c_str(), " %lf x %lf", &w, &h);
    // Rounds to whole points: an A4 page reported as 595.28 x 841.89 becomes 595 x 842.
    sizes.emplace_back(static_cast<int>(w + 0.5), static_cast<int>(h + 0.5));
  }
  return sizes;
}

struct Conversion : ::testing::Test {
  test::TempFolder home;
  Runtime rt;
  void SetUp() override {
    rt.log.EchoLostRecordsToStderr = false;
    // These two folders end in a slash, while PortTempFolder does not; the tests add the slash
    // themselves when they build a path in it.
    rt.folders.ProgramFolder = rt.folders.DataRoot = home.path() + "/";
    rt.job.folders.PortTempFolder = home.path() + "/zorvtemp/P01";
    fs::create_directories(rt.job.folders.PortTempFolder);
    rt.job.identity.JobOrientation = "PORTRAIT";
    rt.settings.setChecked(S::PDFQuality3_Checked, true);
  }
  // Sets both forms of the job's data: the whole file, byte for byte, and the head of at most 1024
  // bytes, in which line feeds become carriage returns. A test that wrote only the file would
  // leave the head of an earlier job in place.
  void Spool(const std::string& data) {
    test::WriteFile(rt.job.folders.PortTempFolder + "/spoolfile.txt", data);
    rt.job.identity.JobDataHead = data.substr(0, 1024);
    for (char& c : rt.job.identity.JobDataHead)
      if (c == '\n') c = '\r';
  }
};

// Only strings are built here, so the paths need not exist.
TEST(ConversionLines, AsGhostscriptAndThePclInterpreterReadThem) {
  Runtime rt;
  rt.job.folders.PortTempFolder = "/z/zorvtemp/P01";
  rt.job.identity.JobOrientation = "LANDSCAPE";
  rt.job.identity.PaperOption = " -sPAPERSIZE=LETTER";
  rt.job.PdfQualityText = "printer";
  EXPECT_EQ(GhostscriptConversionLine(rt, rt.job, "/z/spool", false),
            "-q  -dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFSETTINGS#/printer -sDEVICE#pdfwrite  -sORIENTATION=landscape"
            "  -spapersize=letter -sOutputFile#\"/z/zorvtemp/P01/scrivanezorvtemp.pdf\" -sAutoRotatePages#All "
            "-dCompatibilityLevel#1.4 -dHaveTransparency=true -c .setpdfwrite -f \"/z/spool\"");
  // With these settings on and the last argument true, the line gains -dPDFA and
  // -dEmbedAllFonts=true, and the paper size moves ahead of the orientation.
  rt.settings.setChecked(S::pdfax_Checked, true);
  rt.settings.setChecked(S::PDFEmbed_Checked, true);
  EXPECT_EQ(GhostscriptConversionLine(rt, rt.job, "/z/spool", true),
            "-q -dPDFA -dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFSETTINGS#/printer -sDEVICE#pdfwrite  -spapersize=letter "
            " -sORIENTATION=landscape  -dEmbedAllFonts=true -sOutputFile#\"/z/zorvtemp/P01/scrivanezorvtemp.pdf\" "
            "-sAutoRotatePages#All -dCompatibilityLevel#1.4 -dHaveTransparency=true -c .setpdfwrite -f \"/z/spool\"");
  // The same paper option now appears as a PJL command, PAPER=LETTER, and the quality is pcl6
  // although PdfQualityText still says "printer". The two settings switched on above leave no
  // trace in this line.
  rt.job.identity.JobOrientation = "PORTRAIT";
  EXPECT_EQ(PclConversionLine(rt, rt.job, "/z/spool"),
            "-dCompatibilityLevel#1.4 -dNOPAUSE -dBATCH -dPDFSETTINGS#/pcl6 -sDEVICE#pdfwrite \"-J@PJL SET PAPER=LETTER\" "
            "\"-J@PJL SET ORIENTATION=PORTRAIT\" -sAutoRotatePages#All "
            "-sOutputFile#\"/z/zorvtemp/P01/scrivanezorvtemp.pdf\" \"/z/spool\"");
}

// Three different page sizes in one job show that pages are neither scaled to a common size nor
// turned.
TEST_F(Conversion, PostScriptKeepsPagesAndPageSizes) {
  Spool("%!PS-Adobe-3.0\n%%Title: Two sizes\n%%EndComments\n"
        "<< /PageSize [595 842] >> setpagedevice /Helvetica findfont 20 scalefont setfont\n"
        "72 700 moveto (Portrait page) show showpage\n"
        "<< /PageSize [842 595] >> setpagedevice 72 500 moveto (Landscape page) show showpage\n"
        "<< /PageSize [612 792] >> setpagedevice 72 700 moveto (Letter page) show showpage\n");
  ConvertJobData(rt, false);
  ASSERT_TRUE(fs::exists(JobPdfPath(rt, rt.job)));
  EXPECT_EQ(test::QpdfPageCount(JobPdfPath(rt, rt.job)), 3);
  auto sizes = PageSizes(JobPdfPath(rt, rt.job));
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0], std::make_pair(595, 842));
  EXPECT_EQ(sizes[1], std::make_pair(842, 595));
  EXPECT_EQ(sizes[2], std::make_pair(612, 792));
  EXPECT_EQ(rt.job.identity.Title, "Two sizes");
  // Follows from PDFQuality3_Checked, which the fixture switches on.
  EXPECT_EQ(rt.job.PdfQualityText, "prepress");
  EXPECT_FALSE(rt.job.identity.PclData);
}

TEST_F(Conversion, PdfDataBecomesTheJobPdf) {
  const std::string source = home.file("in.pdf");
  ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(4), source));
  // The PDF is spooled under the same spoolfile.txt name as any other data, so the file name gives
  // no hint of its kind.
  Spool(test::ReadFile(source));
  ConvertJobData(rt, false);
  ASSERT_TRUE(fs::exists(JobPdfPath(rt, rt.job)));
  EXPECT_EQ(test::QpdfPageCount(JobPdfPath(rt, rt.job)), 4);
  EXPECT_EQ(test::PageTexts(JobPdfPath(rt, rt.job))[3], "Page 4");
}

// The text before the error is valid and already drawn; even so, no partial PDF may stay behind.
TEST_F(Conversion, BrokenPostScriptLeavesNoJobPdf) {
  Spool("%!PS-Adobe-3.0\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (half a page) show\n"
        "this is not postscript } } showpage\n");
  ConvertJobData(rt, false);
  EXPECT_FALSE(fs::exists(JobPdfPath(rt, rt.job)));
}

TEST_F(Conversion, PclGoesThroughThePclInterpreter) {
  // The last argument 0 keeps a value that the environment already has.
  setenv("ZORV_BIN_DIR", ZORV_BIN_DIR, 0);
  // The interpreter is found beside the running program: point the setting at it.
  rt.settings.set(S::PclInterpreter_Text, test::BinPath("zorvpcl"));
  // The literal is split before E because E is a hex digit and would be read as part of \x1b; & is
  // not, so that escape needs no split. The data has no form feed: the closing reset, ESC E, is
  // what ends the page.
  Spool("\x1b" "E\x1b&l0OInvoice 42\r\nTotal 9.95\r\n\x1b" "E");
  ConvertJobData(rt, false);
  ASSERT_TRUE(fs::exists(JobPdfPath(rt, rt.job)));
  EXPECT_EQ(rt.job.PdfQualityText, "pcl6");
  auto pages = test::PageTexts(JobPdfPath(rt, rt.job));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], "Invoice 42 Total 9.95");
}

TEST_F(Conversion, ScannedPdfComesFromTheScanFolderOnly) {
  fs::create_directories(home.path() + "/zorvscan");
  ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(2), home.path() + "/zorvscan/letter.spl"));
  rt.settings.set(S::DefaultLanguage_Text, "NL");
  rt.job.identity.DocumentName = "Scan (PDF) | letter";
  // One page of print data against two in the scan: the page count tells which of them was used.
  Spool("%!PS-Adobe-3.0\nshowpage\n");
  ConvertJobData(rt, false);
  EXPECT_EQ(test::QpdfPageCount(JobPdfPath(rt, rt.job)), 2);
  // The scan file is used up by the job.
  EXPECT_FALSE(fs::exists(home.path() + "/zorvscan/letter.spl"));
  EXPECT_EQ(rt.job.identity.JobForm, "99");
  EXPECT_EQ(rt.job.CurrentLanguage, "NL");

  ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(3), home.path() + "/outside.spl"));
  // Without this the page count below could come from the first conversion's file.
  fs::remove(JobPdfPath(rt, rt.job));
  // Joined to the scan folder, this name would lead to outside.spl one level up. Its three pages
  // against the one page of print data show that it was not taken, and it must still exist
  // afterwards.
  rt.job.identity.DocumentName = "Scan (PDF) | ../outside";
  ConvertJobData(rt, false);  // converted from the print data instead
  EXPECT_EQ(test::QpdfPageCount(JobPdfPath(rt, rt.job)), 1);
  EXPECT_TRUE(fs::exists(home.path() + "/outside.spl"));
}

// A PDF already lying in the port folder as old.pdf is taken in place of the print data: five
// pages come out, not one.
TEST_F(Conversion, EmfPdfIsNeverConverted) {
  ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(5), rt.job.folders.PortTempFolder + "/old.pdf"));
  Spool("%!PS-Adobe-3.0\nshowpage\n");
  ConvertJobData(rt, false);
  EXPECT_EQ(test::QpdfPageCount(JobPdfPath(rt, rt.job)), 5);
  EXPECT_FALSE(rt.job.identity.PclData);
  // If old.pdf stayed, the next job in this folder would get its pages.
  RemoveStaleJobFiles(rt, rt.job);
  EXPECT_FALSE(fs::exists(rt.job.folders.PortTempFolder + "/old.pdf"));
  EXPECT_FALSE(fs::exists(JobPdfPath(rt, rt.job)));
}

// Data that yields no page, or not all of its pages, leaves no JobPdf and
// says why.
TEST_F(Conversion, DataWithoutItsPagesLeavesNoJobPdfAndSaysWhy) {
  setenv("ZORV_BIN_DIR", ZORV_BIN_DIR, 0);
  rt.settings.set(S::PclInterpreter_Text, test::BinPath("zorvpcl"));
  const struct {
    const char* name;
    std::string data;
    std::string failure;
  } cases[] = {
      {"empty", "", "no page in the job's data"},
      {"one escape byte", "\x1b", "no page in the job's data"},
      {"PostScript without a page", "%!PS-Adobe-3.0\n/x 1 def\n", "no page in the job's data"},
      {"truncated PDF", test::TruncatedPdf(home.path()), "no page in the job's data"},
      {"self-referencing PDF", test::SelfReferencingPdf(), "no page in the job's data"},
      {"PDF with an unreadable page", test::PdfWithUnreadablePage2(), "the converter could not read page 2"},
      {"PostScript for the PCL renderer", "%!PS\n%%garbage\n/a { a } def\n", "no page in the job's data"},
  };
  for (const auto& c : cases) {
    // Stops when a helper returned no data: most of these cases expect the same failure as the
    // empty one and would pass without testing their own input.
    ASSERT_FALSE(c.data.empty() && std::string(c.name) != "empty") << c.name;
    Spool(c.data);
    // A file planted beforehand makes the check below mean that the failed conversion removed it,
    // not just that it wrote none.
    test::WriteFile(JobPdfPath(rt, rt.job), "from an earlier step");
    const Outcome outcome = ConvertJobData(rt, false);
    EXPECT_EQ(outcome.Failure, c.failure) << c.name;
    EXPECT_FALSE(fs::exists(JobPdfPath(rt, rt.job))) << c.name;
  }
}

TEST_F(Conversion, ALimitThatStopsTheConverterIsNamed) {
  rt.settings.setValue(S::ConverterCPUSeconds_Value, 1);
  // The loop never ends by itself, so only the CPU limit can stop it.
  Spool("%!PS-Adobe-3.0\n{ } loop\n");
  EXPECT_EQ(ConvertJobData(rt, false).Failure, "gs stopped: CPU time limit of 1 s reached");
  EXPECT_FALSE(fs::exists(JobPdfPath(rt, rt.job)));

  // With AddressSanitizer the build's converter runs without an address-space
  // limit: a memory bomb would take the machine's memory.
  if (!BuiltWithAddressSanitizer()) {
    // Filling 300 MB takes about a second of CPU time where each fresh page
    // costs a trip to the hypervisor: the memory limit must come first.
    rt.settings.setValue(S::ConverterCPUSeconds_Value, 60);
    rt.settings.setValue(S::ConverterMemoryMB_Value, 300);
    // The strings stay on the operand stack and cannot be freed. At 10,000,000 bytes each, about
    // 30 of them reach the 300 MB.
    Spool("%!PS-Adobe-3.0\n/a [ 0 1 100000 { pop 10000000 string } for ] def showpage\n");
    EXPECT_EQ(ConvertJobData(rt, false).Failure, "gs stopped: memory limit of 300 MB reached");
    EXPECT_FALSE(fs::exists(JobPdfPath(rt, rt.job)));
  }

  // Within the limits the job converts as before, and no temporary folder stays.
  Spool("%!PS-Adobe-3.0\nshowpage\n");
  EXPECT_FALSE(ConvertJobData(rt, false).failed());
  EXPECT_EQ(test::QpdfPageCount(JobPdfPath(rt, rt.job)), 1);
  // The folder has also served the stopped conversions above, so this covers their leftovers too.
  for (const auto& e : fs::directory_iterator(rt.job.folders.PortTempFolder))
    EXPECT_FALSE(e.path().filename().string().starts_with("converter.")) << e.path();
}

}  // namespace
}  // namespace zorv
