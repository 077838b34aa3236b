// The job's own PDF steps: requests handed to the PDF library, behaving as
// the pdftk lines they stand for.
#include "core/tools/pdf_steps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tool_test_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::PageTexts;
using Texts = std::vector<std::string>;

class PdfSteps : public test::FivePagesToolTest {
 protected:
  // A copy of the five pages that opens only with `password`.
  std::string Locked(const std::string& password) {
    pdf::PdftkRequest lock = CatRequest({Five()}, {}, Home("locked.pdf"));
    lock.Options.encryption = pdf::Encryption::Rc4Bits128;
    // The owner password differs from the user password, so a test that opens the file with
    // `password` does so through the user password.
    lock.Options.OwnerPassword = "owner";
    lock.Options.UserPassword = password;
    EXPECT_TRUE(RunPdfStep(rt, rt.job, lock).Succeeded());
    return Home("locked.pdf");
  }
};

TEST_F(PdfSteps, CatJoinsOverlaysAndBurstsAsTheToolLinesDid) {
  EXPECT_TRUE(RunPdfStep(rt, rt.job, CatRequest({Five()}, {PageSpan(2, 3), OnePage(5)}, Home("r.pdf"))).Succeeded());
  EXPECT_EQ(PageTexts(Home("r.pdf")), (Texts{"Page 2", "Page 3", "Page 5"}));
  // An empty page list takes whole documents: three pages of r.pdf and the five originals make
  // eight.
  RunPdfStep(rt, rt.job, CatRequest({Home("r.pdf"), Five()}, {}, Home("both.pdf")));
  EXPECT_EQ(PageTexts(Home("both.pdf")).size(), 8u);
  // From page 4 to the last of five pages leaves two. The turn does not alter the extracted text,
  // so this checks the choice of pages.
  RunPdfStep(rt, rt.job, CatRequest({Five()}, {PagesToEnd(4, pdf::Turn::East)}, Home("end.pdf")));
  EXPECT_EQ(PageTexts(Home("end.pdf")), (Texts{"Page 4", "Page 5"}));
  // The stamped document sets the length: end.pdf has two pages and keeps two, although the stamp
  // has five.
  RunPdfStep(rt, rt.job, OverlayRequest(Home("end.pdf"), pdf::PdftkOperation::Stamp, Five(), Home("stamped.pdf")));
  EXPECT_EQ(test::QpdfPageCount(Home("stamped.pdf")), 2);
  // Burst files are numbered from 1 by position, not by the page's old number. The third page of
  // r.pdf is the original page 5, so p_3.pdf reads "Page 5".
  RunPdfStep(rt, rt.job, BurstRequest(Home("r.pdf"), Temp("p_%01d.pdf")));
  EXPECT_EQ(PageTexts(Temp("p_3.pdf")), Texts{"Page 5"});
  // A relative name counts from the program folder.
  rt.folders.ProgramFolder = Home("");
  RunPdfStep(rt, rt.job, CatRequest({Five()}, {OnePage(1)}, "rel.pdf"));
  EXPECT_EQ(PageTexts(Home("rel.pdf")), Texts{"Page 1"});
  // What fails leaves no output and says why.
  const ToolResult missing = RunPdfStep(rt, rt.job, CatRequest({Home("missing.pdf")}, {}, Home("none.pdf")));
  EXPECT_FALSE(missing.Succeeded());
  EXPECT_NE(missing.Output.find("missing.pdf"), std::string::npos) << missing.Output;
  EXPECT_FALSE(fs::exists(Home("none.pdf")));
}

TEST_F(PdfSteps, OnePageOfTheJobPdfIsCopiedFromThePageSplit) {
  fs::copy_file(Five(), JobPdf());
  // The split page is deliberately not a PDF: finding this text in the output proves that the file
  // was copied and not produced by the library.
  test::WriteFile(Temp("page_3.pdf"), "page three");
  rt.settings.setChecked(S::Debugging_Checked, true);
  RunPdfStep(rt, rt.job, CatRequest({JobPdf()}, {OnePage(3)}, Home("p3.pdf")));
  EXPECT_EQ(test::ReadFile(Home("p3.pdf")), "page three");
  EXPECT_EQ(LogLines(), Texts{"copyfile('" + Temp("page_3.pdf") + "','" + Home("p3.pdf") + "')"});
  // A span, a page read from the document itself, another document: the library reads them.
  RunPdfStep(rt, rt.job, CatRequest({JobPdf()}, {PageSpan(3, 4)}, Home("r.pdf")));
  EXPECT_EQ(PageTexts(Home("r.pdf")), (Texts{"Page 3", "Page 4"}));
  // page_3.pdf still holds plain text here, so getting "Page 3" shows that SplitPage::Read
  // bypasses the split file.
  RunPdfStep(rt, rt.job, CatRequest({JobPdf()}, {PageSpan(3, 3)}, Home("own.pdf")), InputPasswords::Default,
             SplitPage::Read);
  EXPECT_EQ(PageTexts(Home("own.pdf")), Texts{"Page 3"});
  // Same content as the job PDF but under another path, so the split page must not stand in for
  // it.
  RunPdfStep(rt, rt.job, CatRequest({Five()}, {OnePage(3)}, Home("other.pdf")));
  EXPECT_EQ(PageTexts(Home("other.pdf")), Texts{"Page 3"});
}

TEST_F(PdfSteps, DefaultOwnerPasswordOpensInputsThatNameNone) {
  const std::string locked = Locked("se cret");
  // The blanks around the setting are trimmed and the one inside is kept, or "se cret" would not
  // match.
  rt.settings.set(S::DefaultOwnerPassword_Text, " se cret ");
  RunPdfStep(rt, rt.job, CatRequest({locked, Five()}, {}, Home("joined.pdf")));
  EXPECT_EQ(test::QpdfPageCount(Home("joined.pdf")), 10);
  // Passwords the step gives itself stay as given, an empty one too.
  pdf::PdftkRequest given = CatRequest({locked}, {OnePage(1)}, Home("given.pdf"));
  // The default password is still set and would open the file. The failure shows that AsGiven does
  // not fill in the empty password.
  EXPECT_FALSE(RunPdfStep(rt, rt.job, given, InputPasswords::AsGiven).Succeeded());
  EXPECT_FALSE(fs::exists(Home("given.pdf")));
  given.Inputs[0].Password = "se cret";
  // With the setting emptied, only the password in the request itself can open the file.
  rt.settings.set(S::DefaultOwnerPassword_Text, "");
  EXPECT_TRUE(RunPdfStep(rt, rt.job, given, InputPasswords::AsGiven).Succeeded());
  EXPECT_EQ(PageTexts(Home("given.pdf")), Texts{"Page 1"});
}

TEST_F(PdfSteps, TracingShowsTheStepsLineWithoutPasswords) {
  rt.settings.setChecked(S::Debugging_Checked, true);
  rt.settings.set(S::DefaultOwnerPassword_Text, "s3cret");
  // The missing input makes the step log its error too. The blank in its name shows that such
  // names are quoted in the traced line, while o.pdf stays bare.
  pdf::PdftkRequest request = CatRequest({Home("missing file.pdf")}, {PageSpan(1, 2)}, Home("o.pdf"));
  request.Options.encryption = pdf::Encryption::Rc4Bits128;
  request.Options.OwnerPassword = "0wner";
  RunPdfStep(rt, rt.job, request);
  const std::vector<std::string> lines = LogLines();
  // Fatal on a mismatch, because the checks below index into the lines.
  ASSERT_EQ(lines.size(), 3u) << LogText();
  EXPECT_EQ(lines[0], "zorvgs/pdftk \"" + Home("missing file.pdf") + "\" input_pw **** cat 1-2 output " +
                          Home("o.pdf") + " encrypt_128bit owner_pw **** dont_ask");
  // rfind with position 0 matches only at the start of the line, so text after the file name may
  // vary.
  EXPECT_TRUE(lines[1].rfind(" - Error: Failed to open PDF file: " + Home("missing file.pdf"), 0) == 0) << lines[1];
  for (const char* secret : {"s3cret", "0wner"}) EXPECT_EQ(LogText().find(secret), std::string::npos);
  // Without tracing the step logs nothing.
  fs::remove(Home("zorvlog/log.txt"));
  rt.settings.setChecked(S::Debugging_Checked, false);
  RunPdfStep(rt, rt.job, request);
  EXPECT_FALSE(fs::exists(Home("zorvlog/log.txt")));
}

TEST_F(PdfSteps, UncInputsAndOutputsAreStagedInTheJobFolder) {
  // "//" + an absolute path names the same file on Linux.
  fs::create_directories(Home("share"));
  fs::copy_file(Five(), Home("share/a.pdf"));
  const std::string unc = "/" + Home("share");
  rt.settings.setChecked(S::Debugging_Checked, true);
  RunPdfStep(rt, rt.job, CatRequest({unc + "/a.pdf", Five()}, {}, unc + "/both.pdf"));
  EXPECT_EQ(test::QpdfPageCount(Home("share/both.pdf")), 10);
  // Only the UNC names are replaced by staged files. The local second input appears in the line
  // under its own path.
  EXPECT_NE(LogText().find(Temp("inp1.pdf") + " " + Five() + " cat output " + Temp("outp1.pdf")), std::string::npos)
      << LogText();
  for (const char* left : {"inp1.pdf", "outp1.pdf"}) EXPECT_FALSE(fs::exists(Temp(left))) << left;
}

}  // namespace
}  // namespace zorv
