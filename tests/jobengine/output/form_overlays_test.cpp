/*
 * Covers the work on the job's PDF and its values: laying overlays under chosen pages, splitting
 * the document into page files, and loading variable values for form switches. The plan that mixes
 * overlaid and plain pages is checked by itself as short text; the other PDF tests use real files,
 * whose page texts tell which overlay lies where. Those tests set DocumentPageCount together with
 * the PDF they copy in, so the two have to agree.
 */
#include "jobengine/output/form_overlays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "output_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// A span as the join takes it: A the job's PDF, B the overlaid copy.
std::string SpanText(const pdf::PageRange& span) {
  std::string text = (span.Input == 1 ? "B" : "A") + std::to_string(span.From.n);
  // An open end is recognised by its kind, before page numbers are compared. A closed span of one
  // page is written without a second number, so 6 to 6 becomes "A6".
  if (span.To.kind == pdf::PageRef::End) text += "-end";
  else if (span.To.n != span.From.n) text += "-" + std::to_string(span.To.n);
  return text;
}

TEST(OverlayRanges, JoinsOverlaidAndPlainPages) {
  struct Case {
    const char* ranges;
    int pages;
    std::vector<std::string> spans;
  };
  // Both inputs have the same page numbers, so the spans run through the document without gaps:
  // "3-5 7" of 10 pages takes 1-2 plain, 3-5 overlaid, 6 plain, 7 overlaid and the rest plain.
  // Nothing follows when the last page is overlaid, and one remaining page is named by number, as
  // in "A4".
  const Case cases[] = {
      {"3-5 7", 10, {"A1-2", "B3-5", "A6", "B7", "A8-end"}},
      {"1-2 ", 2, {"B1-2"}},
      {"4", 4, {"A1-3", "B4"}},
      {"1-3 ", 4, {"B1-3", "A4"}},
      {"2", 5, {"A1", "B2", "A3-end"}},
      {"1 3", 3, {"B1", "A2", "B3"}},
      {"", 3, {"A1-end"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> spans;
    for (const pdf::PageRange& span : OverlayRanges(c.ranges, c.pages)) spans.push_back(SpanText(span));
    EXPECT_EQ(spans, c.spans) << c.ranges;
  }
}

class Overlays : public test::OutputTest {
 protected:
  std::string Overlay(const std::string& fixture, const std::string& name) {
    return CopyOf(fixture, JoinPath(JoinPath(rt.folders.DataRoot, names::ZorvOverlays), name));
  }
};

TEST_F(Overlays, OverlaysLieUnderTheirPagesInOrder) {
  CopyOf("ten.pdf", JobPdf());
  rt.job.DocumentPageCount = 10;
  Overlay("overlay1.pdf", "one.pdf");
  Overlay("overlay2.pdf", "forms/two.pdf");
  // Listed out of order: the 4-digit numbers decide.
  rt.job.lists.OverlayCommandList = {{2, "forms/two.pdf", {2}}, {1, "one.pdf", {2, 3, 4, 5, 7}}};
  ApplyOverlays(rt, rt.job);
  const std::vector<std::string> pages = test::PageTexts(JobPdf());
  ASSERT_EQ(pages.size(), 10u);
  EXPECT_EQ(test::PagesWith(pages, "OVERLAYONE"),
            (std::vector<bool>{false, true, true, true, true, false, true, false, false, false}));
  EXPECT_EQ(test::PagesWith(pages, "OVERLAYTWO"),
            (std::vector<bool>{false, true, false, false, false, false, false, false, false, false}));
  for (std::size_t p = 0; p < pages.size(); ++p)
    EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1)), std::string::npos) << pages[p];
  // The 0002 overlay lies under the page that already carries 0001's.
  EXPECT_LT(pages[1].find("OVERLAYTWO"), pages[1].find("OVERLAYONE")) << pages[1];
  // The working files of the overlay step must be gone afterwards, as the port folder is used on
  // by the later steps of the job.
  EXPECT_FALSE(fs::exists(Temp("tempoverlay.pdf")));
  EXPECT_FALSE(fs::exists(Temp("tempnew.pdf")));
}

TEST_F(Overlays, AFailedOverlayKeepsTheJobPdf) {
  CopyOf("three.pdf", JobPdf());
  rt.job.DocumentPageCount = 3;
  const std::string before = test::ReadFile(JobPdf());
  test::WriteFile(JoinPath(JoinPath(rt.folders.DataRoot, names::ZorvOverlays), "broken.pdf"), "garbage");
  // One overlay does not exist and the other is no PDF. The job's PDF has to stay identical to the
  // byte, so a failed result must not replace it.
  rt.job.lists.OverlayCommandList = {{1, "missing.pdf", {1}}, {2, "broken.pdf", {2}}};
  ApplyOverlays(rt, rt.job);
  EXPECT_EQ(test::ReadFile(JobPdf()), before);
  EXPECT_TRUE(LogHas("Overlay not applied, the document stays as it was: "));
  EXPECT_FALSE(fs::exists(Temp("tempoverlay.pdf")));
}

TEST_F(Overlays, OverlayNamesStayInTheOverlayFolder) {
  CopyOf("three.pdf", JobPdf());
  rt.job.DocumentPageCount = 3;
  CopyOf("overlay1.pdf", Home("secret/outside.pdf"));
  const std::string before = test::ReadFile(JobPdf());
  // Three ways out of the folder: parent steps, a full path, and parent steps with backslashes.
  // The file exists in the first two cases, so an unchanged PDF is not owed to a missing file.
  rt.job.lists.OverlayCommandList = {
      {1, "../secret/outside.pdf", {1}}, {2, Home("secret/outside.pdf"), {2}}, {3, "..\\secret\\outside.pdf", {3}}};
  ApplyOverlays(rt, rt.job);
  EXPECT_EQ(test::ReadFile(JobPdf()), before);
  EXPECT_TRUE(LogHas("Overlay refused, outside the overlay folder: ../secret/outside.pdf"));
  EXPECT_TRUE(LogHas("Overlay refused, outside the overlay folder: " + Home("secret/outside.pdf")));
}

TEST_F(Overlays, TheInvoiceBrandAppliesNoOverlay) {
  CopyOf("two.pdf", JobPdf());
  rt.job.DocumentPageCount = 2;
  Overlay("overlay1.pdf", "one.pdf");
  rt.brand.BrandMode = BrandKind::Invoice;
  rt.job.lists.OverlayCommandList = {{1, "one.pdf", {1}}};
  ApplyOverlays(rt, rt.job);
  // The list itself is emptied, so code that reads it later finds no overlays either.
  EXPECT_TRUE(rt.job.lists.OverlayCommandList.empty());
  EXPECT_EQ(test::PagesWith(test::PageTexts(JobPdf()), "OVERLAYONE"), (std::vector<bool>{false, false}));
}

TEST_F(Overlays, TheJobPdfIsSplitIntoPageFiles) {
  CopyOf("ten.pdf", JobPdf());
  rt.job.DocumentPageCount = 10;
  BurstJobPdf(rt, rt.job);
  for (int p = 1; p <= 10; ++p) {
    EXPECT_EQ(test::PageTexts(PageFilePath(rt, rt.job, p)), (std::vector<std::string>{"Page " + std::to_string(p)})) << p;
  }
  EXPECT_FALSE(fs::exists(PageFilePath(rt, rt.job, 11)));

  // One page is copied as it is.
  CopyOf("one.pdf", JobPdf());
  rt.job.DocumentPageCount = 1;
  BurstJobPdf(rt, rt.job);
  // Equal bytes show a plain copy; a page file written anew by a PDF tool could differ even with
  // the same content.
  EXPECT_EQ(test::ReadFile(PageFilePath(rt, rt.job, 1)), test::ReadFile(JobPdf()));
}

TEST_F(Overlays, FormSwitchesLoadTheValuesOfTheirPages) {
  // One string per page, with pairs of variable number and value. Number 500 lies beyond the 202
  // entries, 0 to 201, and is passed over.
  rt.job.lists.PageVariableValues = {"1\tA1\t2\tB1\t", "1\tA2\t", "3\tC3\t201\tlast\t500\tignored\t", "1\tA4\t"};
  // The second entry also names page 9, for which there are no values; it has to be skipped
  // without harm.
  rt.job.lists.FormSwitchList = {{true, "01", "NL", {{1}, {2, true}}}, {false, "02", "EN", {{3}, {4}, {9}}}};
  ApplyFormSwitches(rt, rt.job);
  ASSERT_EQ(rt.job.CapturedVariables.size(), 202u);
  // The last entry's pages: 3 then 4; the first entry's values are gone.
  EXPECT_EQ(rt.job.CapturedVariables[1], "A4");
  EXPECT_EQ(rt.job.CapturedVariables[2], "");
  EXPECT_EQ(rt.job.CapturedVariables[3], "C3");
  EXPECT_EQ(rt.job.CapturedVariables[201], "last");

  rt.job.lists.FormSwitchList = {{true, "01", "NL", {{1}, {2, true}, {3}}}};
  ApplyFormSwitches(rt, rt.job);
  // Pages are applied in order and change just the variables they name: page 2 replaces A1 by A2,
  // while B1 from page 1 stays.
  EXPECT_EQ(rt.job.CapturedVariables[1], "A2");
  EXPECT_EQ(rt.job.CapturedVariables[2], "B1");
  EXPECT_EQ(rt.job.CapturedVariables[3], "C3");
}

}  // namespace
}  // namespace zorv
