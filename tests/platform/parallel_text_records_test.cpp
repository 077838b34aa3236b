// Text records read by several threads are the records one thread reads,
// warnings and damaged pages included. The PDFs are written here, object by
// object, so that each page holds exactly what a case needs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/pdftext/page_workers.h"
#include "platform/pdftext/text_records.h"
#include "platform/pdftext/text_tools.h"
#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv::pdftext {
namespace {

struct PageSpec {
  int rotate = 0;               // the page's /Rotate
  bool turnedLine = false;      // one line set at 90 degrees
  bool unknownFilter = false;   // an image at the end with a filter MuPDF lacks: its warning
  bool damaged = false;         // an image too wide to read ends the page after its third line
};

// A statement page: 12 lines in four colours, the page number in each.
std::string PageContent(int number, const PageSpec& spec) {
  static const char* const kColours[] = {"0 0 0", "1 0 0", "0 0.00784 0.00392", "0.2 0.4 0.6"};
  std::ostringstream c;
  for (int line = 0; line < 12; ++line) {
    if (spec.damaged && line == 3) c << "BI /W 100000 /H 100000 /BPC 8 /CS /DeviceGray ID x EI\n";
    c << "BT /F1 10 Tf " << kColours[line % 4] << " rg ";
    if (spec.turnedLine && line == 5) c << "0 1 -1 0 500 200 Tm ";
    else c << "1 0 0 1 50 " << 780 - line * 14 << " Tm ";
    c << "(Page " << number << " line " << line << " Gr\\374\\337e 12.50) Tj ET\n";
  }
  if (spec.unknownFilter) c << "BI /W 2 /H 2 /BPC 8 /CS /DeviceGray /F /Nope ID xxxx EI\n";
  return c.str();
}

// Writes a PDF of the pages, one content stream each; its page tree counts
// `counted` pages when that is given.
void WritePdf(const std::string& path, const std::vector<PageSpec>& pages, int counted = 0) {
  std::vector<std::string> objects;  // object n is objects[n - 1]
  const int count = static_cast<int>(pages.size());
  const int firstPage = 4;
  std::string kids;
  for (int p = 0; p < count; ++p) kids += std::to_string(firstPage + 2 * p) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(counted ? counted : count) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int p = 0; p < count; ++p) {
    const int contents = firstPage + 2 * p + 1;
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate " + std::to_string(pages[p].rotate) +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(contents) + " 0 R >>");
    const std::string content = PageContent(p + 1, pages[p]);
    objects.push_back(test::StreamObject("", content));
  }
  test::WriteFile(path, test::BuildPdf(objects));
}

struct Extraction {
  std::string records;  // the records file text
  std::string warnings;
};

Extraction Extract(const std::string& pdf, int threads) {
  Extraction e;
  e.records = FormatTextRecords(ExtractTextRecords(pdf, "", &e.warnings, threads));
  return e;
}

struct Case {
  const char* name;
  int pages;
  PageSpec (*page)(int number);  // 1-based
  const char* expectedWarning;   // a text the warnings must hold, or ""
};

const Case kCases[] = {
    {"plain statement", 40, [](int) { return PageSpec{}; }, ""},
    {"rotated pages and turned lines", 45,
     [](int n) {
       PageSpec s;
       s.rotate = (n % 7 == 0) ? 90 : (n % 11 == 0) ? 270 : 0;
       s.turnedLine = n % 5 == 0;
       return s;
     },
     ""},
    {"damaged pages keep what was read", 50,
     [](int n) {
       PageSpec s;
       s.damaged = n == 13 || n == 37;
       return s;
     },
     "page 13: image is too wide"},
    {"MuPDF warnings on some pages", 48,
     [](int n) {
       PageSpec s;
       s.unknownFilter = n % 9 == 4 || n % 9 == 5;
       s.damaged = n == 20;
       s.rotate = n % 6 == 0 ? 180 : 0;
       return s;
     },
     "unknown filter name (Nope)"},
};

TEST(ParallelTextRecords, SeveralThreadsReadWhatOneReads) {
  test::TempFolder work;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<PageSpec> pages;
    for (int n = 1; n <= c.pages; ++n) pages.push_back(c.page(n));
    const std::string pdf = work.file("case.pdf");
    WritePdf(pdf, pages);
    const Extraction one = Extract(pdf, 1);
    ASSERT_NE(one.records.find("PAGE:" + std::to_string(c.pages) + "\r\n"), std::string::npos);
    EXPECT_NE(one.records.find(":RGB(0,2,1):Page " + std::to_string(c.pages) + " line 2 Gr"), std::string::npos);
    EXPECT_NE(one.warnings.find(c.expectedWarning), std::string::npos) << one.warnings;
    for (int threads : {2, 3, 8, 0}) {
      const Extraction several = Extract(pdf, threads);
      EXPECT_EQ(several.records, one.records) << threads << " threads";
      EXPECT_EQ(several.warnings, one.warnings) << threads << " threads";
      // The records file as the readers format it, page by page.
      std::string warnings;
      EXPECT_EQ(ExtractTextRecordsText(pdf, "", &warnings, threads), one.records) << threads << " threads";
      EXPECT_EQ(warnings, one.warnings) << threads << " threads";
    }
    // The extractor hands its text back page by page, in the set asked for;
    // a page's piece takes no more room than its lines.
    for (const std::string charset : {"UTF-8", "iso-8859-1"}) {
      const TextToolPages byPage = RunTextExtractorPages({"-xml", "-enc", charset, "-c", pdf, "-"}, work.path());
      ASSERT_TRUE(byPage.Succeeded) << byPage.Messages;
      ASSERT_EQ(byPage.Pages.size(), static_cast<std::size_t>(c.pages)) << charset;
      EXPECT_EQ(JoinedPages(byPage.Pages), ConvertFromUtf8(one.records, charset)) << charset;
      for (std::size_t i = 0; i < byPage.Pages.size(); ++i) {
        const std::string& page = byPage.Pages[i];
        EXPECT_EQ(page.rfind("PAGE:" + std::to_string(i + 1) + "\r\n", 0), 0u) << charset << " page " << i + 1;
        if (charset == "UTF-8") {
          EXPECT_EQ(page.capacity(), page.size()) << "page " << i + 1;
        }
      }
    }
  }
}

TEST(ParallelTextRecords, DamagedPageKeepsItsFirstLinesInEveryThreadCount) {
  test::TempFolder work;
  std::vector<PageSpec> pages(40);
  pages[29].damaged = true;
  WritePdf(work.file("damaged.pdf"), pages);
  for (int threads : {1, 4}) {
    std::string warnings;
    const auto records = ExtractTextRecords(work.file("damaged.pdf"), "", &warnings, threads);
    ASSERT_EQ(records.size(), 40u);
    ASSERT_EQ(records[29].size(), 3u) << threads;  // the lines before the image
    EXPECT_EQ(records[29][2].Text, "Page 30 line 2 Gr\xC3\xBC\xC3\x9F" "e 12.50");
    EXPECT_EQ(records[30].size(), 12u);
    EXPECT_EQ(warnings.rfind("page 30: ", 0), 0u) << warnings;
  }
}

TEST(ParallelTextRecords, APageTheTreeCountsButLacksIsReportedMissing) {
  test::TempFolder work;
  WritePdf(work.file("short.pdf"), std::vector<PageSpec>(40), 42);
  for (int threads : {1, 4}) {
    for (bool formatted : {false, true}) {
      try {
        if (formatted) ExtractTextRecordsText(work.file("short.pdf"), "", nullptr, threads);
        else ExtractTextRecords(work.file("short.pdf"), "", nullptr, threads);
        ADD_FAILURE() << "read " << threads << (formatted ? " formatted" : "");
      } catch (const PdfTextError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot find page 41 in page tree"), std::string::npos) << e.what();
      }
    }
  }
}

// A page tree of `kids` under its root: a number n > 0 is the n-th page
// object, placed straight under the root; a list of them in a node of its
// own. Page object n holds plain statement page n.
using TreeKid = std::vector<int>;

void WriteTreePdf(const std::string& path, const std::vector<TreeKid>& kids, int pageObjects) {
  std::vector<std::string> objects(3);  // object n is objects[n - 1]
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  const auto pageRef = [](int n) { return std::to_string(4 + 2 * (n - 1)) + " 0 R "; };
  for (int n = 1; n <= pageObjects; ++n) {
    objects.push_back("<< /Type /Page /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(5 + 2 * (n - 1)) + " 0 R >>");
    objects.push_back(test::StreamObject("", PageContent(n, PageSpec{})));
  }
  std::string rootKids;
  int total = 0;
  for (const TreeKid& kid : kids) {
    total += static_cast<int>(kid.size());
    if (kid.size() == 1) {
      rootKids += pageRef(kid[0]);
      continue;
    }
    std::string refs;
    for (int n : kid) refs += pageRef(n);
    objects.push_back("<< /Type /Pages /Parent 2 0 R /Kids [" + refs + "] /Count " + std::to_string(kid.size()) + " >>");
    rootKids += std::to_string(objects.size()) + " 0 R ";
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[1] = "<< /Type /Pages /Kids [" + rootKids + "] /Count " + std::to_string(total) + " >>";
  test::WriteFile(path, test::BuildPdf(objects));
}

// Every thread finds each page where the tree puts it, however deep, and
// a page object the tree names twice is read twice.
TEST(ParallelTextRecords, PagesComeInTheOrderOfTheirTree) {
  test::TempFolder work;
  std::vector<int> first(7), second(12), third(21);
  for (int i = 0; i < 7; ++i) first[i] = 1 + i;
  for (int i = 0; i < 12; ++i) second[i] = 8 + i;
  for (int i = 0; i < 21; ++i) third[i] = 20 + i;
  const struct {
    const char* name;
    std::vector<TreeKid> kids;
    int pageObjects;
    std::vector<int> expected;  // the page object each page is
  } cases[] = {
      {"nodes of pages and a page beside them", {first, {41}, second, third}, 41,
       [] {
         std::vector<int> order;
         for (int n = 1; n <= 7; ++n) order.push_back(n);
         order.push_back(41);
         for (int n = 8; n <= 40; ++n) order.push_back(n);
         return order;
       }()},
      {"one page object twice", {{1}, {2}, {1}, {3}, {2}}, 3, {1, 2, 1, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTreePdf(work.file("tree.pdf"), c.kids, c.pageObjects);
    for (int threads : {1, 4}) {
      const auto pages = ExtractTextRecords(work.file("tree.pdf"), "", nullptr, threads);
      ASSERT_EQ(pages.size(), c.expected.size()) << threads;
      for (std::size_t i = 0; i < pages.size(); ++i) {
        ASSERT_EQ(pages[i].size(), 12u) << threads << " threads, page " << i + 1;
        EXPECT_EQ(pages[i][0].Text.rfind("Page " + std::to_string(c.expected[i]) + " line 0 ", 0), 0u)
            << threads << " threads, page " << i + 1 << ": " << pages[i][0].Text;
      }
    }
  }
}

TEST(ParallelTextRecords, SmallDocumentsStayOnOneThread) {
  for (int pages : {1, 2, 10, 15}) EXPECT_EQ(PageThreads(pages), 1) << pages;
  EXPECT_GE(PageThreads(500), 1);
  EXPECT_LE(PageThreads(500), 8);
}

}  // namespace
}  // namespace zorv::pdftext
