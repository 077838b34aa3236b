// OCR of scanned PDFs into searchable copies, and the rules around it.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/core_fixture.h"
#include "jobengine/analysis/ocr_document.h"
#include "jobengine/analysis/ocr_rules.h"
#include "pdf_fixtures.h"
#include "platform/pdf/page_geometry.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

TEST(OcrRules, LanguagePacks) {
  const std::pair<const char*, const char*> cases[] = {
      {"German", "deu"}, {"French", "fra"}, {"Chinese simplified", "chi_sim"}, {"English", "eng"},
      {"System Default", "eng"}, {"german", "eng"}, {"", "eng"}};
  for (const auto& [name, code] : cases) EXPECT_EQ(TessdataLanguageOf(name), code) << name;
}

TEST(OcrRules, TextFoundWhenFormFeedsAreFewerThanAThird) {
  const std::pair<std::string, bool> cases[] = {
      {"ab\f", false}, {"abcd\f", true}, {"", false}, {"\f\f\f", false}, {"Invoice\r\n\f", true}};
  for (const auto& [text, found] : cases) EXPECT_EQ(TextAlreadyFound(text), found) << text.size();
}

TEST(OcrRules, RotationLettersAndRanges) {
  struct Case {
    const char* autoRotate;
    int angle;
    char letter;
  } cases[] = {{"Yes", 0, ' '},          {"Yes", 90, 'L'},           {"Yes", 180, 'D'},
               {"Yes", 270, 'R'},        {"No", 180, ' '},           {"No", 90, ' '},
               {"Only vertical", 90, ' '}, {"Only vertical", 270, ' '}, {"Only vertical", 180, 'D'},
               {"Yes", 999, ' '}};
  for (const auto& c : cases) EXPECT_EQ(RotationLetter(c.autoRotate, c.angle), c.letter) << c.autoRotate << c.angle;

  const std::pair<const char*, const char*> ranges[] = {
      {" RR ", " 1 2-3R 4"}, {"    ", ""}, {"", ""}, {"DDD", " 1-3D"}, {"L D", " 1L 2 3D"}};
  for (const auto& [letters, text] : ranges) EXPECT_EQ(BuildRotationRanges(letters), text) << letters;
}

TEST(OcrRules, WordFixUps) {
  const std::pair<std::string, std::string> cases[] = {
      {"md.", "incl."},
      {"amd.", "amd."},
      {"mci.", "incl."},
      {"datlirn", "datum"},
      {"Stra\u00E7e", "Strase"},
      {"d\u00EEner", "diner"},
      {"f\u00F4rm", "f\u00F6rm"},
      {"r\u00EAve", "r\u00EBve"},
      {"m\u00FBr", "m\u00FCr"},
      {"illll", ""},
      {"III", ""},
      {"Ill", "Ill"},
      {"Invoice", "Invoice"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FixOcrWordText(in), out) << in;
}

// A page of text, upright or upside down, as a scanner would deliver it:
// one grey image a page, no text of its own.
bool MakeScan(const std::string& pdf, bool upsideDown) {
  const std::string text = pdf + ".text.pdf";
  std::string ps = "%!PS\n/Helvetica findfont 22 scalefont setfont\n";
  if (upsideDown) ps += "595 842 translate 180 rotate\n";
  ps += "72 700 moveto (Invoice number 4711 for the delivery) show\n"
        "72 660 moveto (Thank you for your order today) show\n";
  // Enough lines for the orientation to be told with confidence.
  for (int line = 0; line < 12; ++line)
    ps += "72 " + std::to_string(600 - 30 * line) + " moveto (Article " + std::to_string(100 + line) +
          " shipped from the central warehouse in good order) show\n";
  ps += "showpage\n";
  if (!MakePdf(ps, text)) return false;
  ProcessRequest request;
  request.Arguments = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfimage8", "-r300", "-o", pdf, text};
  request.Timeout = std::chrono::seconds(60);
  return RunProcess(request).ExitCode == 0;
}

class Ocr : public CoreTest {
 protected:
  Ocr() {
    rt.job.folders.PortTempFolder = home.file("ZORVTemp/port01");
    fs::create_directories(rt.job.folders.PortTempFolder);
    rt.settings.setValue(S::LogLevel_Value, 5);
  }
};

TEST_F(Ocr, ScanBecomesSearchableAndStrayImagesStay) {
  const std::string scan = home.file("ZORVTemp/port01/scrivanezorvtemp.pdf");
  ASSERT_TRUE(MakeScan(scan, false));
  ASSERT_EQ(PageTexts(scan)[0], "");
  WriteFile(home.file("ZORVTemp/port01/stray.jpg"), "not an image of this job");
  const std::string out = home.file("out/ocr.pdf");
  OcrDocument(rt, rt.job, scan, out);
  ASSERT_TRUE(fs::exists(out)) << LogText();
  const std::string text = PageTexts(out)[0];
  EXPECT_NE(text.find("Invoice number 4711 for the delivery"), std::string::npos) << text;
  EXPECT_NE(text.find("Thank you for your order today"), std::string::npos) << text;
  EXPECT_EQ(pdf::PageGeometries({out, ""})[0].Rotate, 0);
  EXPECT_TRUE(fs::exists(home.file("ZORVTemp/port01/stray.jpg")));
  EXPECT_FALSE(fs::exists(home.file("ZORVTemp/port01/scrivanezorvtempnew.pdf")));
  EXPECT_NE(LogText().find("words found on page 1"), std::string::npos);
}

TEST_F(Ocr, UpsideDownScanComesOutTurned) {
  const std::string scan = home.file("scan.pdf");
  ASSERT_TRUE(MakeScan(scan, true));
  const std::string out = home.file("ocr.pdf");
  OcrDocument(rt, rt.job, scan, out);
  ASSERT_TRUE(fs::exists(out)) << LogText();
  EXPECT_EQ(pdf::PageGeometries({out, ""})[0].Rotate, 180);
  const std::string text = PageTexts(out)[0];
  EXPECT_NE(text.find("Invoice number 4711 for the delivery"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(home.file("scanall.pdf")));

  // Without turns the page keeps its own.
  rt.settings.set(S::AutoRotate_Text, "No");
  fs::remove(out);
  OcrDocument(rt, rt.job, scan, out);
  EXPECT_EQ(pdf::PageGeometries({out, ""})[0].Rotate, 0);
}

TEST_F(Ocr, ATextPdfWritesNothing) {
  const std::string pdf = home.file("text.pdf");
  ASSERT_TRUE(MakePdf(NumberedPagesPostScript(2), pdf));
  OcrDocument(rt, rt.job, pdf, home.file("ocr.pdf"));
  EXPECT_FALSE(fs::exists(home.file("ocr.pdf")));
  EXPECT_NE(LogText().find("Text already found in document, OCR not needed"), std::string::npos);
}

TEST_F(Ocr, ADocumentThatCannotBeReadSaysWhyAtEachStep) {
  const std::string broken = home.file("broken.pdf");
  WriteFile(broken, "not a PDF");
  OcrDocument(rt, rt.job, broken, home.file("ocr.pdf"));
  EXPECT_FALSE(fs::exists(home.file("ocr.pdf")));
  const std::string log = LogText();
  EXPECT_NE(log.find("No text read before OCR: "), std::string::npos) << log;
  EXPECT_NE(log.find("OCR failed: "), std::string::npos) << log;
}

}  // namespace
}  // namespace zorv::test
