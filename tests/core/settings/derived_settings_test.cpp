#include "core/settings/derived_settings.h"

#include <gtest/gtest.h>

#include <functional>

namespace zorv {
namespace {

TEST(DerivedSettings, OptionTextsFollowTheirSettings) {
  struct Case {
    const char* what;
    std::function<void(Settings&)> edit;
    std::function<std::string(const Settings&)> option;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"letterhead", [](Settings& s) { s.setChecked(S::LHBG_Checked, true); }, LetterheadMode, "stamp", "background"},
      {"transparent letterhead", [](Settings& s) { s.setChecked(S::LHBGTrans_Checked, true); }, LetterheadMode,
       "stamp", "background"},
      {"watermark", [](Settings& s) { s.setChecked(S::WMBG_Checked, true); }, WatermarkMode, "stamp", "background"},
      {"character table", [](Settings& s) { s.set(S::CharacterTable_Text, "ISO-8859-2 (Latin 2)"); },
       XmlTextEncoding, "iso-8859-1", "iso-8859-2"},
      {"fit page", [](Settings& s) { s.setChecked(S::PDFFitPage_Checked, true); }, GhostscriptFitOption, "",
       "-dPDFFitPage "},
      {"PDF/X", [](Settings& s) { s.setChecked(S::pdfxx_Checked, true); }, PdfxOption, "", "-dPDFX=true"},
      // PDF/A wins when both are checked.
      {"PDF/A", [](Settings& s) { s.setChecked(S::pdfxx_Checked, true), s.setChecked(S::pdfax_Checked, true); },
       PdfxOption, "", "-dPDFA"},
      {"embed fonts", [](Settings& s) { s.setChecked(S::PDFEmbed_Checked, true); }, PDFEmbedX, "",
       " -dEmbedAllFonts=true "},
      {"PDF quality", [](Settings& s) { s.setChecked(S::PDFQuality3_Checked, true); }, PdfQuality, "printer",
       "prepress"},
      {"no PDF quality", [](Settings& s) { s.setChecked(S::PDFQuality2_Checked, false); }, PdfQuality, "printer",
       "printer"},
      {"mail-to-fax gateway", [](Settings& s) { s.set(S::Mail2Fax_Text, "@fax.example.com"); }, MailToFaxDomain, "",
       "@fax.example.com"},
      {"barcode types", [](Settings& s) { s.set(S::BarCodesToRecognize_Checked, "0100000000000"); },
       [](const Settings& s) { return std::string(ReadsBarcodes(s) ? "reads" : "none"); }, "none", "reads"},
  };
  for (const Case& c : cases) {
    Settings s;
    EXPECT_EQ(c.option(s), c.before) << c.what;
    // An edit made after the first read shows at the next read.
    c.edit(s);
    EXPECT_EQ(c.option(s), c.after) << c.what;
  }
}

// The gateway's domain is used only when it is one ("@...") and fax numbers
// are not sent through the mail-to-fax service instead.
TEST(DerivedSettings, MailToFaxDomainFollowsTheServiceChoice) {
  Settings s;
  s.set(S::Mail2Fax_Text, "@fax.example.com");
  s.setChecked(S::UseMailToFaxService_Checked, true);
  EXPECT_EQ(MailToFaxDomain(s), "");
  s.setChecked(S::UseMailToFaxService_Checked, false);
  EXPECT_EQ(MailToFaxDomain(s), "@fax.example.com");
  s.set(S::Mail2Fax_Text, "fax.example.com");
  EXPECT_EQ(MailToFaxDomain(s), "");
}

}  // namespace
}  // namespace zorv
