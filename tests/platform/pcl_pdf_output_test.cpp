// The zorvpcl program end to end: PCL jobs shaped like real business output
// become PDFs whose extracted text and positions match what was printed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "platform/pcl_test_support.h"
#include "test_support.h"

namespace zorv::test {
namespace {

// Runs the zorvpcl program on generated PCL jobs and inspects the PDFs it writes with external PDF
// tools. RunConversion stores a job in a test's own folder, passes the switches of the conversion
// step through RunZorvpcl and leaves temp.pdf beside it. The tests then read back page texts, word
// boxes, page sizes or the raw content. Logo and Invoice build the largest job, and FindWord looks
// up a word whose position is to be checked. The conversion has to succeed before the PDF is read,
// hence the assertions on its exit code.
void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Runs zorvpcl with the command line the conversion step gives it.
int RunZorvpcl(const std::vector<std::string>& arguments) {
  // The command goes through a shell, so each argument is put in single quotes: the PJL arguments
  // contain spaces, and one a semicolon.
  std::string command = "'" + BinPath("zorvpcl") + "'";
  for (const auto& a : arguments) command += " '" + a + "'";
  command += " 2>/dev/null";
  int status = std::system(command.c_str());
  // A run ended by a signal gives -1, which is no possible exit status, so a crash is never taken
  // for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunConversion(const TempFolder& dir, const std::string& pcl, const std::string& paper = "A4",
                  const std::string& orientation = "PORTRAIT") {
  WriteFile(dir.file("spoolfile.txt"), pcl);
  // This is the form of the switches with # in place of the equals sign; the equals form has its
  // own check further down.
  return RunZorvpcl({"-dCompatibilityLevel#1.4", "-dNOPAUSE", "-dBATCH", "-dPDFSETTINGS#/pcl6", "-sDEVICE#pdfwrite",
                     "-J@PJL SET PAPER=" + paper, "-J@PJL SET ORIENTATION=" + orientation,
                     "-sAutoRotatePages#All", "-sOutputFile#" + dir.file("temp.pdf"), dir.file("spoolfile.txt")});
}

// Gives the first match on the page, counted from 1, or null. The pointer leads into the vector,
// which must stay alive and unchanged while it is used.
const PdfWord* FindWord(const std::vector<PdfWord>& words, const std::string& text, int page) {
  for (const auto& w : words)
    if (w.text == text && w.page == page) return &w;
  return nullptr;
}

// A logo of 64 x 32 pixels at 300 dpi, sent compressed with mode 2.
std::string Logo() {
  std::string pcl = Esc("*t300R") + Esc("*r64S") + Esc("*p150x150Y") + Esc("*r1A") + Esc("*b2M");
  for (int row = 0; row < 32; ++row) {
    // Each row is 64 / 8 = 8 bytes. On odd rows F9 is -7 and repeats FF eight times; on even rows
    // 07 announces eight literal bytes. The explicit lengths give the exact size that the W below
    // announces.
    std::string packed = row % 2 ? std::string("\xf9\xff", 2) : std::string("\x07\xf0\x0f\xf0\x0f\xf0\x0f\xf0\x0f", 9);
    pcl += Esc("*b" + std::to_string(packed.size()) + "W") + packed;
  }
  return pcl + Esc("*rB");
}

std::string Invoice(int pages) {
  std::string pcl = "\x1b%-12345X@PJL JOB NAME=\"invoice\"\r\n@PJL ENTER LANGUAGE=PCL\r\n";
  for (int p = 1; p <= pages; ++p) {
    // The reset clears the fonts and line spacing left from the page before. A4 portrait with a
    // top margin of 0 makes vertical dots count from the paper's top edge, which the expected
    // baselines rely on.
    pcl += Esc("E") + Esc("&l26a0o0E") + Logo();
    pcl += Esc("(s1p14v0s3b16602T") + Esc("*p600x200Y") + "Scrivane Supplies Ltd";
    // Symbol set 19U reads DF and FC as the German letters, and 8U is set again after it. The
    // literal is split after \xdf because the e that follows would count as another hex digit.
    pcl += Esc("(19U") + Esc("(s1p10v0s0b16602T") + Esc("*p600x250Y") + "Hauptstra\xdf" "e 5, 8000 Z\xfcrich";
    pcl += Esc("(8U") + Esc("(s0p12h0s0b4099T") + Esc("*p150x500Y") + "~01|EN~";
    pcl += Esc("*p150x600Y") + "INVOICE 2024-" + std::to_string(1000 + p) + "   Page " + std::to_string(p);
    pcl += Esc("*p150x650Y") + Esc("*c2100a4b0P");  // rule under the heading
    // Eight lines per inch set the distance of the item lines, since these advance by line feeds
    // and not by positions of their own.
    pcl += Esc("&l8D") + Esc("*p150x700Y");
    for (int line = 1; line <= 20; ++line) {
      char buf[100];
      // Page 1 has the item numbers 0101 to 0120 and page 2 has 0201 to 0220, so a word tells
      // which page and line it came from.
      std::snprintf(buf, sizeof buf, "%3d  Item number %04d               %8.2f\r\n", line, p * 100 + line, line * 12.5);
      pcl += Esc("&a150H") + buf;
    }
    pcl += Esc("*r-3U") + Esc("*v1S") + Esc("*p150x2800Y") + "OVERDUE" + Esc("*v0S") + " Total due";
    pcl += "\f";
  }
  return pcl + Esc("E") + "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";
}

TEST(PclPdfOutput, InvoiceWithLogoKeepsTextLinesPagesAndPositions) {
  TempFolder dir;
  ASSERT_EQ(RunConversion(dir, Invoice(2)), 0);
  auto pages = PdfPageTexts(dir.file("temp.pdf"), "-layout");
  ASSERT_EQ(pages.size(), 2u);
  for (int p = 1; p <= 2; ++p) {
    const std::string& text = pages[p - 1];
    // The lines in printed order.
    const std::string expected[] = {"Scrivane Supplies Ltd", "Hauptstraße 5, 8000 Zürich", "~01|EN~",
                                    "INVOICE 2024-" + std::to_string(1000 + p), "Item number 0" + std::to_string(p * 100 + 1),
                                    "Item number 0" + std::to_string(p * 100 + 20), "OVERDUE Total due"};
    std::size_t at = 0;
    for (const auto& line : expected) {
      // The search goes on from the last match, so a line printed out of order is not found. A
      // missing line leaves the position as it was, and the later ones are still checked.
      std::size_t found = text.find(line, at);
      EXPECT_NE(found, std::string::npos) << "page " << p << ": " << line << "\n" << text;
      if (found != std::string::npos) at = found;
    }
  }
  // Positions: x = 17.04 pt logical offset + dots * 0.24; baselines below y from the top.
  auto words = PdfWords(dir.file("temp.pdf"));
  struct Expected {
    std::string word;
    int page;
    double xMin, baseline;
  };
  // Scrivane, for example, is expected at 17.04 + 144 = 161.04 points across with its baseline 48
  // points from the top.
  const Expected table[] = {
      {"Scrivane", 1, 17.04 + 600 * 0.24, 200 * 0.24},
      {"~01|EN~", 1, 17.04 + 150 * 0.24, 500 * 0.24},
      {"INVOICE", 2, 17.04 + 150 * 0.24, 600 * 0.24},
      {"OVERDUE", 2, 17.04 + 150 * 0.24, 2800 * 0.24},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.word);
    const PdfWord* w = FindWord(words, e.word, e.page);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->xMin, e.xMin, 0.6);
    // The tool gives word boxes and no baselines, so the baseline must lie inside the box and less
    // than 5 points above its lower edge.
    EXPECT_GT(w->yMax, e.baseline);           // the word stands on its baseline
    EXPECT_LT(w->yMin, e.baseline);
    EXPECT_LT(w->yMax - e.baseline, 5.0);
  }
  // Item lines are 9 pt apart at 8 lines per inch.
  const PdfWord* first = FindWord(words, "0101", 1);
  const PdfWord* second = FindWord(words, "0102", 1);
  ASSERT_TRUE(first && second);
  // 72 points divided by 8 lines is 9.
  EXPECT_NEAR(second->yMin - first->yMin, 9.0, 0.01);
}

TEST(PclPdfOutput, ColouredTextKeepsItsExactColourInThePdf) {
  TempFolder dir;
  // The block sets up a palette that can be changed, and entry 2 then gets the colour 254, 1, 1.
  // The length of 6 is given because the data begins with a zero byte.
  std::string pcl = Esc("E") + Esc("*v6W") + std::string("\x00\x01\x08\x08\x08\x08", 6) + Esc("*v254a1b1c2I") +
                    Esc("*v2S") + "COMMAND" + Esc("E");
  ASSERT_EQ(RunConversion(dir, pcl), 0);
  // The qdf form unpacks the content streams, so the colour operator can be found as text. 254 /
  // 255 is written as 0.996078 and 1 / 255 as 0.00392157.
  std::string content = CommandOutput("qpdf --qdf --object-streams=disable '" + dir.file("temp.pdf") + "' - 2>/dev/null");
  EXPECT_NE(content.find("0.996078 0.00392157 0.00392157 rg"), std::string::npos);
  auto words = PdfWords(dir.file("temp.pdf"));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "COMMAND");
}

TEST(PclPdfOutput, FormWithRulesAndBoxes) {
  TempFolder dir;
  std::string pcl = Esc("E") + Esc("&l2a0E");
  // A box of four rules with a shaded title bar and labels inside.
  pcl += Esc("*p300x300Y") + Esc("*c1800a6b0P") + Esc("*p300x1200Y") + Esc("*c1800a6b0P");
  // The upright rules are 906 dots high to reach the lower edge of the bottom rule, 1200 + 6. The
  // right one starts at 2094 to end at 2100, where the 1800 dot rules end.
  pcl += Esc("*p300x300Y") + Esc("*c6a906b0P") + Esc("*p2094x300Y") + Esc("*c6a906b0P");
  // The bar fits inside the frame: it starts 6 dots in, and 1800 - 2 * 6 = 1788.
  pcl += Esc("*p306x306Y") + Esc("*c1788a100b10g2P");
  pcl += Esc("(s1p11v3b16602T") + Esc("*p330x380Y") + "DELIVERY NOTE";
  pcl += Esc("(s0p10h0b4099T") + Esc("*p330x500Y") + "Customer:" + Esc("*p900x500Y") + "ACME Corp";
  pcl += "\f";
  ASSERT_EQ(RunConversion(dir, pcl, "LETTER"), 0);
  auto words = PdfWords(dir.file("temp.pdf"));
  const PdfWord* customer = FindWord(words, "Customer:", 1);
  const PdfWord* acme = FindWord(words, "ACME", 1);
  ASSERT_TRUE(customer && acme);
  // Letter paper has a left offset of 18 points, where A4 has 17.04.
  EXPECT_NEAR(customer->xMin, 18 + 330 * 0.24, 0.6);
  EXPECT_NEAR(acme->xMin, 18 + 900 * 0.24, 0.6);
  // Both words were placed at dot 500 in the same font, so their boxes must end at the same
  // height.
  EXPECT_NEAR(customer->yMax, acme->yMax, 0.01);
  auto pages = PdfPageTexts(dir.file("temp.pdf"), "-raw");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("DELIVERY NOTE"), std::string::npos);
  std::string info = CommandOutput("pdfinfo '" + dir.file("temp.pdf") + "'");
  EXPECT_NE(info.find("612 x 792"), std::string::npos);
}

TEST(PclPdfOutput, JobControlSwitchesSetPaperAndOrientation) {
  struct Case {
    std::string paper, orientation, size;
  };
  // The job itself names no paper, so the size comes from the switches. A4 is a whole number of
  // dots: 2480 * 0.24 = 595.2 and 3507 * 0.24 = 841.68. Landscape swaps the two sides.
  const Case cases[] = {
      {"A4", "PORTRAIT", "595.2 x 841.68"},
      {"LETTER", "LANDSCAPE", "792 x 612"},
      {"11x17", "PORTRAIT", "792 x 1224"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper + " " + c.orientation);
    TempFolder dir;
    ASSERT_EQ(RunConversion(dir, "Plain text line\r\n", c.paper, c.orientation), 0);
    std::string info = CommandOutput("pdfinfo '" + dir.file("temp.pdf") + "'");
    EXPECT_NE(info.find(c.size), std::string::npos) << info;
  }
  // The equals form of the switches and a separate -J argument.
  TempFolder dir;
  WriteFile(dir.file("in.pcl"), "x");
  // Here -J stands alone, and the next argument holds two PJL commands joined by a semicolon; both
  // must take effect for the A4 sides to come out swapped.
  ASSERT_EQ(RunZorvpcl({"-sDEVICE=pdfwrite", "-sOutputFile=" + dir.file("out.pdf"), "-J",
                        "@PJL SET PAPER=A4;@PJL SET ORIENTATION=LANDSCAPE", dir.file("in.pcl")}),
            0);
  EXPECT_NE(CommandOutput("pdfinfo '" + dir.file("out.pdf") + "'").find("841.68 x 595.2"), std::string::npos);
}

TEST(PclPdfOutput, FailuresLeaveNoPdf) {
  TempFolder dir;
  // A missing input, a device other than pdfwrite, an output folder that does not exist.
  EXPECT_NE(RunZorvpcl({"-sDEVICE#pdfwrite", "-sOutputFile#" + dir.file("a.pdf"), dir.file("missing.pcl")}), 0);
  WriteFile(dir.file("in.pcl"), "text");
  EXPECT_NE(RunZorvpcl({"-sDEVICE#tiffg4", "-sOutputFile#" + dir.file("b.pdf"), dir.file("in.pcl")}), 0);
  EXPECT_NE(RunZorvpcl({"-sDEVICE#pdfwrite", "-sOutputFile#" + dir.file("no/c.pdf"), dir.file("in.pcl")}), 0);
  // Only the input may be left in the folder, so a failed run must not leave a partial file under
  // another name either.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "in.pcl");
}

TEST(PclPdfOutput, BinaryGarbageStillGivesAValidPdf) {
  TempFolder dir;
  std::string garbage;
  unsigned seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    // A fixed seed and the defined wraparound of unsigned numbers give the same bytes on each run,
    // so a failure can be repeated. The shift takes bits 16 to 23 of the state.
    seed = seed * 1103515245 + 12345;
    garbage += static_cast<char>(seed >> 16);
  }
  // Random bytes count as a job like any other: the program must exit with 0 and write a PDF whose
  // structure holds up.
  ASSERT_EQ(RunConversion(dir, garbage), 0);
  std::string check = CommandOutput("qpdf --check '" + dir.file("temp.pdf") + "' 2>&1");
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
}

}  // namespace
}  // namespace zorv::test
