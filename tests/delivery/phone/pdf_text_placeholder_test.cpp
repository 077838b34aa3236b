// "%pdftext%" in a message: the PDF's visible text, read without touching
// the mail's files beside the PDF.
#include "delivery/phone/pdf_text_placeholder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/tool_test_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

using PdfTextPlaceholder = ToolRuntimeTest;

TEST_F(PdfTextPlaceholder, TheDocumentsTextReplacesEachPlaceholder) {
  rt.settings.setValue(S::commandred_Value, 255);
  rt.settings.setValue(S::CommandGreen_Value, 0);
  rt.settings.setValue(S::CommandBlue_Value, 0);
  const std::string pdf = Home("mail/Invoice.pdf");
  fs::create_directories(Home("mail"));
  ASSERT_TRUE(MakePdf("%!PS\n/Helvetica findfont 14 scalefont setfont\n1 0 0 setrgbcolor 72 720 moveto (01) show\n"
                      "0 setgray 72 700 moveto (Amount 42 EUR) show showpage\n",
                      pdf));
  // The mail's exported data lies where the extractor writes its own XML.
  WriteFile(Home("mail/Invoice.xml"), "<export/>");
  const std::string bytes = ReadFile(pdf);

  EXPECT_EQ(ApplyPdfText(rt, rt.job, pdf, "Due: %PdfText%. Again: %pdftext%"),
            "Due: Amount 42 EUR. Again: Amount 42 EUR");
  EXPECT_EQ(ReadFile(Home("mail/Invoice.xml")), "<export/>");
  EXPECT_EQ(ReadFile(pdf), bytes);
  EXPECT_TRUE(fs::is_empty(rt.job.folders.PortTempFolder));

  EXPECT_EQ(ApplyPdfText(rt, rt.job, pdf, "No placeholder 100%"), "No placeholder 100%");
  EXPECT_EQ(ApplyPdfText(rt, rt.job, Home("mail/missing.pdf"), "[%pdftext%]"), "[]");
}

}  // namespace
}  // namespace zorv::test
