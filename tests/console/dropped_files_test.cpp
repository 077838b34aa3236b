/*
 * Drops files on the console and checks that the page showing decides what becomes of them: lines
 * in an attachment setting, one merged PDF in the user's output tray, a print, a copy in zorvscan,
 * or nothing at all. The sample files are written to a folder apart from the program's home, so
 * whatever turns up in the home was put there by the drop. Tests that open no page first drop on
 * the home page, where the console starts. A merge is judged by reading the page widths back from
 * the result.
 */
#include <filesystem>

#include "common/text/name_helpers.h"
#include "common/process/system_info.h"
#include "console/console_navigation.h"
#include "console/dropped_files.h"
#include "console_fixture.h"
#include "platform/pdf/page_geometry.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// A one-page PDF whose page is `width` points wide: the width tells the pages apart.
std::string BlankPdf(int width) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  // The objects refer to each other by number, and entry i is written as object i + 1, so their
  // order here has to stay: catalog 1, page list 2, page 3.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " 400] >>"};
  for (std::size_t i = 0; i < 3; ++i) {
    // The position is noted before the object is appended, because the table at the end has to
    // point at the object's first byte.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 4\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    // Each entry has a fixed length of 20 bytes, which fits the buffer with its closing zero. The
    // header line is 9 bytes long, so object 1 is listed as 0000000009.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  // The number after startxref is the size taken before the table was appended, which is where the
  // table begins. Size 4 counts the three objects and entry 0.
  pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Takes the path of a PDF, not its bytes, and gives the widths in page order, cut to whole points.
std::vector<int> PageWidths(const std::string& pdf) {
  std::vector<int> widths;
  for (const pdf::PageGeometry& page : pdf::PageGeometries(pdf::InputPdf{pdf, ""}))
    widths.push_back(static_cast<int>(page.Width));
  return widths;
}

class DroppedFilesTest : public ConsoleTest {
 protected:
  std::string Dropped(const std::string& name, const std::string& bytes) {
    WriteFile(drops_.file(name), bytes);
    return drops_.file(name);
  }
  // The user's name goes through StripFolderName because it serves as a folder name here; the test
  // has to build the same path as the job does.
  std::string OutputTray() const {
    return home_.path() + "/userdata/" + StripFolderName(CurrentUserName()) + "/Output Tray/Output.pdf";
  }
  TempFolder drops_;
};

TEST_F(DroppedFilesTest, AttachmentPagesTakeTheDropAsLines) {
  // The print page stands here twice because it has two attachment lists, and PrinterPage picks
  // the one that takes the drop.
  const struct {
    int page;
    PrinterSubPage printerPage;
    LinesSetting lines;
  } cases[] = {{PageMail, PrinterSubPage::MultiDrop, S::Attachments_Lines},
               {PageFax, PrinterSubPage::MultiDrop, S::FaxAttachments_Lines},
               {PagePrint, PrinterSubPage::MultiDrop, S::PrintAttachmentsMD_Lines},
               {PagePrint, PrinterSubPage::ReducedOutput, S::PrintAttachmentsRPO_Lines}};
  for (const auto& c : cases) {
    // One line is there beforehand, so the check shows that a drop adds to the list and does not
    // replace it. ApplyEnabled is cleared as well, since the row before left it set.
    settings().setLines(c.lines, {"/srv/first.pdf"});
    session().view.ApplyEnabled = false;
    OpenPage(session(), c.page);
    session().view.PrinterPage = c.printerPage;
    // The test creates none of these files: the paths are taken as text. The name with a blank has
    // to stay one line.
    DropFileTarget1Drop(session(), {"/srv/a b.pdf", "/srv/c.txt"});
    EXPECT_EQ(settings().lines(c.lines), (std::vector<std::string>{"/srv/first.pdf", "/srv/a b.pdf", "/srv/c.txt"}))
        << c.lines.name();
    EXPECT_TRUE(session().view.ApplyEnabled) << c.lines.name();
  }
  EXPECT_EQ(settings().lines(S::Attachments_Lines).size(), 3u);  // the other pages left it alone
}

TEST_F(DroppedFilesTest, OtherPagesTakeNothing) {
  // A real PDF, which the home page would merge and keep, so that it is the page and not the file
  // that explains why nothing happens.
  const std::string pdf = Dropped("a.pdf", BlankPdf(200));
  for (int page : {PageTranslations, PageVariables, PageSetup, PageHelp, PageTasks}) {
    OpenPage(session(), page);
    DropFileTarget1Drop(session(), {pdf});
  }
  EXPECT_FALSE(session().view.ApplyEnabled);
  EXPECT_FALSE(fs::exists(home("zorvscan/a.pdf")));
  EXPECT_FALSE(fs::exists(OutputTray()));
}

TEST_F(DroppedFilesTest, HomePageMergesPdfsInOrderIntoOneJobAndKeepsThemForScanning) {
  const std::string a = Dropped("a.pdf", BlankPdf(200)), b = Dropped("b.pdf", BlankPdf(300)),
                    c = Dropped("c.pdf", BlankPdf(400));
  // Read before the drop, so that the content can be compared once the job has run.
  const std::string busy = ReadFile(home("zorvtemp/busy.txt"));
  DropFileTarget1Drop(session(), {a, b, c});
  ASSERT_TRUE(fs::exists(OutputTray()));
  // Three widths in the order of the drop show that no page was lost, doubled or moved.
  EXPECT_EQ(PageWidths(OutputTray()), (std::vector<int>{200, 300, 400}));
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) EXPECT_TRUE(fs::exists(home("zorvscan/") + name)) << name;
  // The job ran in folders of its own: the console's lock and state are as before.
  EXPECT_EQ(ReadFile(home("zorvtemp/busy.txt")), busy);
  EXPECT_EQ(rt().job.identity.DocumentName, "");
  EXPECT_EQ(rt().job.identity.JobDataHead, "");
  EXPECT_TRUE(shell().printed.empty());
}

TEST_F(DroppedFilesTest, HomePageMergesTheFilesOfADroppedFolder) {
  // 2.pdf is written before 1.pdf, yet the page of 1.pdf, 210 wide, is expected first: the files
  // of a folder are merged by name. The text file adds no page and does not stop the merge.
  fs::create_directories(drops_.file("batch"));
  WriteFile(drops_.file("batch/2.pdf"), BlankPdf(320));
  WriteFile(drops_.file("batch/1.pdf"), BlankPdf(210));
  WriteFile(drops_.file("batch/notes.txt"), "not a pdf");
  DropFileTarget1Drop(session(), {drops_.file("batch")});
  EXPECT_EQ(PageWidths(OutputTray()), (std::vector<int>{210, 320}));
}

TEST_F(DroppedFilesTest, HomePagePrintsOnlyPrintableFilesAndRunsNoJobForThem) {
  const std::string text = Dropped("letter.txt", "Dear reader,\r\nline two\n");
  // The length is given because the bytes end in a zero, where a plain literal would be cut off.
  // The literal is split after 7F because the E that follows would be read as another hex digit;
  // the PCL line below is split for the same reason.
  const std::string binary = Dropped("tool.bin", std::string("\x7F" "ELF\x02\x01\x01\x00", 8));
  const std::string pcl = Dropped("page.pcl", "\x1B" "E text");
  // ".pdf" anywhere in the name counts for merging, not for the scan folder.
  DropFileTarget1Drop(session(), {text, binary, pcl});
  // The binary is left out because of its content, while the PCL file goes to the scan folder
  // instead of the printer.
  EXPECT_EQ(shell().printed, (std::vector<std::string>{text}));
  EXPECT_FALSE(fs::exists(OutputTray()));
  EXPECT_TRUE(fs::exists(home("zorvscan/page.pcl")));
  EXPECT_FALSE(fs::exists(home("zorvscan/letter.txt")));
}

TEST_F(DroppedFilesTest, LogPageOnlyKeepsPclAndPdfForScanning) {
  const std::string pdf = Dropped("scan.pdf", BlankPdf(200));
  // The name contains .pdf but ends in .txt, and for the scan folder only the ending counts.
  const std::string twice = Dropped("scan.pdf.txt", "text");
  OpenPage(session(), PageLog);
  DropFileTarget1Drop(session(), {pdf, twice});
  EXPECT_TRUE(fs::exists(home("zorvscan/scan.pdf")));
  EXPECT_FALSE(fs::exists(home("zorvscan/scan.pdf.txt")));
  EXPECT_FALSE(fs::exists(OutputTray()));
}

// Needs no console, so it runs without the fixture. Some names have no telling extension and the
// samples hold little more than a file's opening bytes, so the verdict has to come from the
// content. Text with UTF-8 letters still counts as printable, while an empty file does not.
TEST(PrintableDrop, JudgedByTheFirstBytes) {
  TempFolder folder;
  const struct {
    const char* name;
    std::string bytes;
    bool printable;
  } cases[] = {{"doc.pdf", "%PDF-1.4\n", true},
               {"page.ps", "%!PS-Adobe-3.0\n", true},
               {"photo.png", std::string("\x89PNG\r\n\x1A\n", 8), true},
               {"photo.jpg", std::string("\xFF\xD8\xFF\xE0", 4), true},
               {"scan.tif", std::string("II*\0", 4), true},
               {"notes.txt", "caf\xC3\xA9 au lait\n", true},
               {"program", std::string("\x7F" "ELF\x02", 5), false},
               {"data.zip", std::string("PK\x03\x04", 4), false},
               {"empty.txt", "", false}};
  for (const auto& c : cases) {
    WriteFile(folder.file(c.name), c.bytes);
    EXPECT_EQ(IsPrintableDrop(folder.file(c.name)), c.printable) << c.name;
  }
  // A folder has no bytes to judge and is refused.
  EXPECT_FALSE(IsPrintableDrop(folder.path()));
}

}  // namespace
}  // namespace zorv::test
