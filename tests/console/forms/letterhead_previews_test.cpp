/*
 * Checks the letterhead fields of the paper page, from the name in a field to the file behind it.
 * A name is filled in with its variables and looked up on disk; the preview panes show the file
 * found, or the blank page. Rotating works out a new name from the one held, makes the turned file
 * if needed and puts its name into the field, which brings the pane up to date. The remaining
 * tests cover the file pickers and openers and the PDF options, with the fixture's prompter and
 * shell recording what was asked and opened.
 */
#include <filesystem>

#include "common/files/whole_file.h"
#include "console/console_navigation.h"
#include "console/forms/letterhead_previews.h"
#include "console_fixture.h"
#include "pdf_fixtures.h"

namespace zorv::test {
namespace {

// Panes are counted from 0, so pane(0) belongs to Watermark1. program() adds the name directly,
// which relies on ProgramFolder ending in its separator.
struct LetterheadTest : ConsoleTest {
  std::string program(const std::string& name) { return rt().folders.ProgramFolder + name; }
  // A failed assertion here ends only this helper; the test that called it goes on and is marked
  // as failed.
  void Make(const std::string& path) { ASSERT_TRUE(WriteWholeFile(path, EmptyPagesPdf(1))); }
  const PreviewPane& pane(int i) { return session().view.Forms.Letterheads.Panes[static_cast<std::size_t>(i)]; }
};

TEST_F(LetterheadTest, NamesAreFilledInAndFoundWithoutRegardToCase) {
  Make(program("letter.pdf"));
  std::filesystem::create_directories(home("docs/NL"));
  Make(home("docs/NL/Head.pdf"));
  settings().set(S::DocumentRoot_Text, home("docs"));
  settings().set(S::DefaultLanguage_Text, "NL");
  const struct {
    std::string text, file;
  } cases[] = {
      {"\"%programroot%\\letter.pdf\"", program("letter.pdf")},
      {"%PROGRAMROOT%LETTER.PDF", program("letter.pdf")},
      {"%documentroot%\\%language%\\head.pdf", home("docs/NL/Head.pdf")},
      {"%documentroot%%language%/Head.pdf", home("docs/NL/Head.pdf")},
      {"%programroot%\\missing.pdf", ""},
      {"  ", ""},
  };
  // The result is the name as it stands on disk: LETTER.PDF finds letter.pdf, and head.pdf finds
  // Head.pdf. Backslashes, a doubled separator and a missing one between two variables all lead to
  // the file. A blank name or a missing file gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(LetterheadFile(rt(), c.text), c.file) << c.text;
}

TEST_F(LetterheadTest, PanesLoadOnlyWhenWhatTheyShowChanged) {
  Make(program("letter.pdf"));
  WriteWholeFile(program("scan.tif"), "II*");
  settings().set(S::Watermark1_Text, "\"%programroot%\\letter.pdf\"");
  settings().set(S::Watermark2_Text, "%programroot%\\scan.tif");
  settings().set(S::Watermark3_Text, "%programroot%\\gone.pdf");
  RefreshPdfPreviews(session());
  EXPECT_EQ(pane(0).Shown, program("letter.pdf"));
  // The scan exists but is no PDF, so its pane is blank just like the third, whose file is
  // missing.
  EXPECT_EQ(pane(1).Shown, kBlankPreview);
  EXPECT_EQ(pane(2).Shown, kBlankPreview);
  const int loads = pane(0).Loads + pane(1).Loads + pane(2).Loads;
  RefreshPdfPreviews(session());
  // Nothing changed between the two refreshes, so no pane may load again.
  EXPECT_EQ(pane(0).Loads + pane(1).Loads + pane(2).Loads, loads);
  // An edit of the field, and opening the paper page, bring the pane up to date.
  settings().set(S::Watermark1_Text, "nothing.pdf", SettingOrigin::User);
  // The user's edit alone updates the pane, without a call to RefreshPdfPreviews.
  EXPECT_EQ(pane(0).Shown, kBlankPreview);
  Make(program("gone.pdf"));
  OpenPage(session(), PagePaper);
  // The third field was not touched; only its file has appeared. Opening the page therefore has to
  // look at the disk again and not just compare the names.
  EXPECT_EQ(pane(2).Shown, program("gone.pdf"));
}

TEST(LetterheadRotation, NamesFollowTheButtonAndTheNameHeld) {
  const struct {
    std::string name;
    Rotation rotation;
    std::string base, target;
    pdf::Turn turn;
  } cases[] = {
      {"letter.pdf", Rotation::Left, "letter.pdf", "letter-left.pdf", pdf::Turn::West},
      {"\"letter-left.pdf\"", Rotation::Right, "letter.pdf", "letter-right.pdf", pdf::Turn::East},
      {"letter.pdf", Rotation::UpsideDown, "letter.pdf", "letter-upsidedown.pdf", pdf::Turn::South},
      {"letter-right.pdf", Rotation::UpsideDown, "letter.pdf", "letter.pdf", pdf::Turn::None},
      {"letter-upsidedown.pdf", Rotation::UpsideDown, "letter.pdf", "letter.pdf", pdf::Turn::None},
  };
  for (const auto& c : cases) {
    // Quotes and an earlier turn are taken off first, so turns replace each other and do not add
    // up: "letter-left.pdf" turned right is "letter-right.pdf". Upside down on a name that is
    // already turned leads back to "letter.pdf" with no turn at all.
    const RotatedName r = RotatedLetterheadName(c.name, c.rotation);
    EXPECT_EQ(r.Base, c.base) << c.name;
    EXPECT_EQ(r.Target, c.target) << c.name;
    EXPECT_TRUE(r.Turn == c.turn) << c.name;
  }
}

TEST_F(LetterheadTest, RotatingMakesTheTurnedFileOnceAndSelectsIt) {
  Make(program("letter.pdf"));
  settings().set(S::Watermark1_Text, "%programroot%\\letter.pdf");
  RotateLetterhead(session(), Rotation::Left);
  ASSERT_TRUE(FileExists(program("letter-left.pdf")));
  // Only the file's own name changes; the variable and the backslash in front stay as they were
  // written.
  EXPECT_EQ(settings().text(S::Watermark1_Text), "%programroot%\\letter-left.pdf");
  EXPECT_EQ(pane(0).Shown, program("letter-left.pdf"));
  EXPECT_TRUE(session().view.ApplyEnabled);
  // qpdf writes the file out in plain form, so that the page's entry can be found as text. PDF
  // counts its rotation clockwise, which makes a turn to the left 270.
  EXPECT_NE(ProgramOutput({"qpdf", "--qdf", "--object-streams=disable", program("letter-left.pdf"), "-"}).find("/Rotate 270"),
            std::string::npos);
  // Back to the unrotated file without pdftk; a missing letterhead keeps its name.
  settings().set(S::Watermark1_Text, "%programroot%\\letter-right.pdf");
  RotateLetterhead(session(), Rotation::UpsideDown);
  // letter-right.pdf was never made here. Going back needs only the unrotated file, which exists.
  EXPECT_EQ(settings().text(S::Watermark1_Text), "%programroot%\\letter.pdf");
  settings().set(S::Watermark1_Text, "%programroot%\\none.pdf");
  RotateLetterhead(session(), Rotation::Left);
  EXPECT_EQ(settings().text(S::Watermark1_Text), "%programroot%\\none.pdf");
  // With no source to turn, no file may be made and the field must not name one.
  EXPECT_FALSE(FileExists(program("none-left.pdf")));
}

TEST_F(LetterheadTest, PickersStartInTheFieldsFolderAndOpenersOpenOnlyWhatExists) {
  Make(home("letter.pdf"));
  settings().set(S::Copy2_Text, "\"" + home("old.pdf") + "\"");
  // This answers the next file dialog. The second picker below finds no answer waiting, which
  // counts as cancelling.
  prompter().files.push_back(home("letter.pdf"));
  PickLetterheadFile(session(), FileField::Copy2);
  ASSERT_EQ(prompter().chosen.size(), 1u);
  EXPECT_EQ(prompter().chosen[0].Title, "Select the second copy watermark");
  // The folder comes from the name in the field, without its quotes, although old.pdf itself was
  // never made. An empty field starts in the program folder instead, as the next picker shows.
  EXPECT_EQ(prompter().chosen[0].Folder, home_.path());
  EXPECT_NE(prompter().chosen[0].Filter.find("*.pdf"), std::string::npos);
  EXPECT_EQ(settings().text(S::Copy2_Text), home("letter.pdf"));
  // Cancelled: the field keeps its name.
  PickLetterheadFile(session(), FileField::Watermark3);
  EXPECT_EQ(prompter().chosen.back().Title, "Select the last page watermark");
  EXPECT_EQ(prompter().chosen.back().Folder, rt().folders.ProgramFolder);
  EXPECT_TRUE(settings().text(S::Watermark3_Text).empty());
  OpenLetterheadFile(session(), FileField::Copy2);
  OpenLetterheadFile(session(), FileField::Watermark3);
  // Opening the empty third field must do nothing, so the list holds one file.
  EXPECT_EQ(shell().opened, std::vector<std::string>{home("letter.pdf")});
}

TEST_F(LetterheadTest, TheInvoiceTemplateIsStoredWithoutDoubleQuotes) {
  // A chosen name holding quotes would never be found: the mail job strips
  // them from the setting before it looks for the file.
  prompter().files.push_back("\"" + home("ubl \"1\".xml") + "\"");
  PickLetterheadFile(session(), FileField::XMLEmailTemplate);
  ASSERT_EQ(prompter().chosen.size(), 1u);
  EXPECT_NE(prompter().chosen[0].Filter.find("*.xml"), std::string::npos);
  // Both the outer quotes and those within the name are removed, and the text and the file name
  // setting must hold the same result.
  EXPECT_EQ(settings().text(S::XMLEmailTemplate_Text), home("ubl 1.xml"));
  EXPECT_EQ(settings().text(S::XMLEmailTemplate_FileName), home("ubl 1.xml"));
  EXPECT_TRUE(settings().dirty());
}

TEST_F(LetterheadTest, PdfStandardsExcludeEachOtherAndPasswordPairsMustDiffer) {
  settings().setChecked(S::pdfxx_Checked, true, SettingOrigin::User);
  settings().setChecked(S::pdfax_Checked, true, SettingOrigin::User);
  // The exclusion works in both directions: whichever of the two is ticked last stays.
  EXPECT_FALSE(settings().checked(S::pdfxx_Checked));
  settings().setChecked(S::pdfxx_Checked, true, SettingOrigin::User);
  EXPECT_FALSE(settings().checked(S::pdfax_Checked));
  const struct {
    std::string open, owner;
    bool archive, warned;
  } cases[] = {{"", "", false, false},       {" a ", "a", false, true}, {"a", "b", false, false},
               {"x", "x", true, true},       {"", " ", true, false}};
  // Blanks around a password do not count, so " a " equals "a" and is warned about, while "" and "
  // " are both empty and may match.
  for (const auto& c : cases) {
    prompter().asked.clear();
    // The archive has its own pair of settings, so the passwords left by the first three cases
    // cannot affect the last two.
    settings().set(c.archive ? S::PDFOpenPassWord1_Text : S::PDFOpenPassword_Text, c.open);
    settings().set(c.archive ? S::PDFOwnerPassword1_Text : S::PDFOwnerPassword_Text, c.owner);
    CheckPdfPasswords(session(), c.archive);
    EXPECT_EQ(prompter().asked.size(), c.warned ? 1u : 0u) << c.open << "/" << c.owner;
    if (c.warned) {
      EXPECT_EQ(prompter().asked[0].Text, "Open Password and Owner Password cannot be the same!");
    }
  }
}

}  // namespace
}  // namespace zorv::test
