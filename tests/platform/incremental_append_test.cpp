// Pages added behind a PDF as an incremental update: every page there after
// many appends, the file valid for qpdf, poppler, MuPDF and Ghostscript, the earlier bytes never
// rewritten, files that do not suit left alone, and a writer killed at any
// point leaving the earlier pages readable.
#include "platform/pdf/incremental_append.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "pdf_fixtures.h"
#include "platform/pdf/pdf_operations.h"
#include "platform/pdftext/mupdf_document.h"
#include "test_support.h"

namespace zorv::pdf {
namespace {

namespace fs = std::filesystem;
using test::PageTexts;
using test::PdfinfoPages;
using test::ProgramOutput;
using test::QpdfProblems;
using test::ReadFile;
using Texts = std::vector<std::string>;

// The note a writer leaves while its update is written: the length before
// it and the file's inode.
void WriteNote(const std::string& tray, std::size_t length) {
  struct stat st {};
  ASSERT_EQ(::stat(tray.c_str(), &st), 0);
  test::WriteFile(AppendNotePath(tray), std::to_string(length) + " " + std::to_string(st.st_ino) + "\n");
}

const std::vector<std::pair<std::string, std::string>> kInfo = {{"Creator", "Scrivane ZORV"},
                                                                {"Producer", "Scrivane ZORV"}};

// "<name> 1" .. "<name> n", one line per page.
std::string Pages(const std::string& name, int count) {
  std::string ps = "%!PS\n/Helvetica findfont 20 scalefont setfont\n";
  for (int p = 1; p <= count; ++p) ps += "72 700 moveto (" + name + " " + std::to_string(p) + ") show showpage\n";
  return ps;
}

Texts Expected(const std::string& name, int count) {
  Texts t;
  for (int p = 1; p <= count; ++p) t.push_back(name + " " + std::to_string(p));
  return t;
}

// The page lines Ghostscript's own PDF reader finds, one per page.
Texts GhostscriptLines(const std::string& pdf) {
  std::istringstream text(ProgramOutput({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite", "-o", "-", pdf}));
  Texts lines;
  for (std::string line; std::getline(text, line);) {
    const std::size_t from = line.find_first_not_of(' ');
    if (from != std::string::npos) lines.push_back(line.substr(from, line.find_last_not_of(" \r") + 1 - from));
  }
  return lines;
}

class IncrementalAppend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures_ = new test::TempFolder;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) ASSERT_TRUE(test::MakePdf(Pages(name, 2), Fixture(name)));
    ASSERT_TRUE(test::MakePdf(Pages("Long", 40), Fixture("Long")));
  }
  static void TearDownTestSuite() {
    delete fixtures_;
    fixtures_ = nullptr;
  }
  static std::string Fixture(const std::string& name) { return fixtures_->file(name + ".pdf"); }

  // A tray as the job writes it: the first job's pages through the
  // pdftk-compatible writer.
  std::string NewTray(const std::string& first) {
    const std::string tray = temp_.file("Output.pdf");
    UpdateInfo({Fixture(first), ""}, kInfo, tray, OutputOptions{});
    return tray;
  }

  static test::TempFolder* fixtures_;
  test::TempFolder temp_;
};
test::TempFolder* IncrementalAppend::fixtures_ = nullptr;

TEST_F(IncrementalAppend, FiftyAppendsKeepEveryPageAndOnlyAddBytes) {
  const std::string tray = NewTray("Alpha");
  Texts expected = Expected("Alpha", 2);
  const char* names[] = {"Beta", "Gamma", "Alpha"};
  for (int i = 0; i < 50; ++i) {
    const std::string before = ReadFile(tray);
    const AppendOutcome r = AppendPagesInPlace(tray, {Fixture(names[i % 3]), ""}, kInfo);
    ASSERT_TRUE(r.Appended) << i << ": " << r.Why;
    const Texts added = Expected(names[i % 3], 2);
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(r.PageCount, static_cast<int>(expected.size()));
    // The earlier bytes stay as they were; the update is small.
    const std::string after = ReadFile(tray);
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << i;
    EXPECT_LT(after.size() - before.size(), 4 * fs::file_size(Fixture(names[i % 3])) + 8192) << i;
  }
  EXPECT_EQ(PageTexts(tray), expected);
  EXPECT_EQ(QpdfProblems(tray), "");
  EXPECT_EQ(PdfinfoPages(tray), 102);
  EXPECT_EQ(PageCount({tray, ""}), 102);
  EXPECT_EQ(GhostscriptLines(tray), expected);
  {
    pdftext::MupdfDocument mupdf(tray, "");
    EXPECT_EQ(mupdf.pageCount(), 102);
    EXPECT_EQ(mupdf.warnings(), "");
  }
  EXPECT_NE(ProgramOutput({"pdfinfo", tray}).find("Creator:         Scrivane ZORV"), std::string::npos);
  EXPECT_FALSE(fs::exists(AppendNotePath(tray)));
  // The pdftk-compatible tools go on with the file: a full rewrite keeps it whole.
  const std::string rewritten = temp_.file("rewritten.pdf");
  Cat({{tray, ""}}, {}, rewritten, OutputOptions{});
  EXPECT_EQ(PageTexts(rewritten), expected);
}

TEST_F(IncrementalAppend, NewDocumentInformationIsWrittenWithTheUpdate) {
  const std::string tray = NewTray("Alpha");
  const auto titled = std::vector<std::pair<std::string, std::string>>{{"Creator", "Scrivane ZORV"},
                                                                       {"Title", "Rechnung M\xc3\xbcller"}};
  ASSERT_TRUE(AppendPagesInPlace(tray, {Fixture("Beta"), ""}, titled).Appended);
  const std::string dump = DumpData({tray, ""});
  EXPECT_NE(dump.find("InfoKey: Title\nInfoValue: Rechnung M&#252;ller"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("Producer"), std::string::npos) << dump;
  EXPECT_EQ(QpdfProblems(tray), "");
}

// Ghostscript's job conversion writes grey and colour text with ICC-based
// colour spaces: arrays held as objects of their own, which the update must
// copy as arrays.
TEST_F(IncrementalAppend, ColourSpacesHeldAsObjectsOfTheirOwnAreCopiedWhole) {
  const std::string ps = temp_.file("colours.ps"), coloured = temp_.file("colours.pdf");
  test::WriteFile(ps, "%!PS\n/Helvetica findfont 20 scalefont setfont 0.75 setgray 72 700 moveto (Grey 1) show\n"
                      "1 0 0 setrgbcolor 72 600 moveto (Red 1) show showpage\n");
  ProgramOutput({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/printer", "-o",
                 coloured, ps});
  ASSERT_NE(ReadFile(coloured).find("/ICCBased"), std::string::npos) << "the fixture has no ICC-based colour space";
  const std::string tray = NewTray("Alpha");
  ASSERT_TRUE(AppendPagesInPlace(tray, {coloured, ""}, kInfo).Appended);
  EXPECT_EQ(QpdfProblems(tray), "");
  // The appended page's ink as Ghostscript reads it: grey and red, as in the source.
  const auto inkOfLastPage = [](const std::string& pdf) {
    std::istringstream lines(ProgramOutput({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=inkcov", "-o", "-", pdf}));
    std::string line, last;
    while (std::getline(lines, line))
      if (line.find("CMYK") != std::string::npos) last = line;
    return last;
  };
  EXPECT_EQ(inkOfLastPage(tray), inkOfLastPage(coloured));
  EXPECT_EQ(PageTexts(tray), (Texts{"Alpha 1", "Alpha 2", "Grey 1 Red 1"}));
}

TEST_F(IncrementalAppend, FilesThatDoNotSuitAnUpdateAreLeftAlone) {
  const std::string plain = NewTray("Alpha");
  struct Case {
    const char* name;
    std::vector<std::string> qpdf;  // how the target is made from the plain tray
    const char* why;
  };
  const Case cases[] = {
      {"encrypted", {"--allow-weak-crypto", "--encrypt", "", "owner", "40", "--"}, "encrypted"},
      {"cross-reference stream", {"--object-streams=generate"}, "cross-reference stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = temp_.file(std::string(c.name) + ".pdf");
    std::vector<std::string> args = {"qpdf"};
    args.insert(args.end(), c.qpdf.begin(), c.qpdf.end());
    args.insert(args.end(), {plain, target});
    ProcessRequest make;
    make.Arguments = args;
    ASSERT_EQ(RunProcess(make).ExitCode, 0);
    const std::string before = ReadFile(target);
    const AppendOutcome r = AppendPagesInPlace(target, {Fixture("Beta"), ""}, kInfo);
    EXPECT_FALSE(r.Appended);
    EXPECT_NE(r.Why.find(c.why), std::string::npos) << r.Why;
    EXPECT_TRUE(ReadFile(target) == before) << "the file is not as it was";
  }
  const std::string damaged = temp_.file("damaged.pdf");
  test::WriteFile(damaged, ReadFile(plain).substr(0, fs::file_size(plain) - 40));
  EXPECT_FALSE(AppendPagesInPlace(damaged, {Fixture("Beta"), ""}, kInfo).Appended);

  // A root that counts pages its kids do not hold: new pages under that count
  // would leave a tray that shows another number than the job logged.
  std::string miscounted = ReadFile(plain);
  const std::size_t count = miscounted.find("/Count 2");
  ASSERT_NE(count, std::string::npos);
  miscounted[count + 7] = '3';
  const std::string target = temp_.file("miscounted.pdf");
  test::WriteFile(target, miscounted);
  const AppendOutcome r = AppendPagesInPlace(target, {Fixture("Beta"), ""}, kInfo);
  EXPECT_FALSE(r.Appended);
  EXPECT_NE(r.Why.find("damaged page tree"), std::string::npos) << r.Why;
  EXPECT_TRUE(ReadFile(target) == miscounted);
}

// The kids of the tray's root are read from its bytes where they are
// plain and left to the PDF library where they are not: either way each
// kid counts what the library reads in it.
TEST_F(IncrementalAppend, EveryWayOfWritingTheRootsKidsCountsAsThePdfLibraryReadsIt) {
  const auto tray = [](const std::string& node, const std::string& page, const std::string& extra = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>", node,
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] >>", page};
    if (!extra.empty()) objects.push_back(extra);
    // The new pages' version: a tray of an older one is written whole.
    return "%PDF-1.7" + test::BuildPdf(objects).substr(8);
  };
  const std::string node = "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
  const struct {
    const char* name;
    std::string pdf;
    bool appended;
  } cases[] = {
      {"plain", tray(node, page), true},
      {"count by reference", tray("<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 7 0 R >>", page, "2"),
       true},
      {"escaped type names",
       tray("<< /Type /Pag#65s /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>",
            "<< /Type /Pag#65 /Parent 2 0 R /MediaBox [0 0 200 200] >>"),
       true},
      {"strings, comments and nested values",
       tray("<< /Title (a >> b) % a note /Count 9\n/Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 "
            "/Extra << /A [1 2.5 /B null] >> >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Name <414243> >>"),
       true},
      {"a node that counts too many", tray("<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 3 >>", page),
       false},
      {"too many by reference",
       tray("<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 7 0 R >>", page, "3"), false},
      {"a kid that is no dictionary", tray("[4 0 R 5 0 R]", page), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = temp_.file("kids.pdf");
    test::WriteFile(target, c.pdf);
    const AppendOutcome r = AppendPagesInPlace(target, {Fixture("Beta"), ""}, kInfo);
    EXPECT_EQ(r.Appended, c.appended) << r.Why;
    if (c.appended) {
      EXPECT_EQ(r.PageCount, 5);
      EXPECT_EQ(PdfinfoPages(target), 5);
    } else {
      EXPECT_NE(r.Why.find("damaged page tree"), std::string::npos) << r.Why;
      EXPECT_TRUE(ReadFile(target) == c.pdf);
    }
  }
}

// A tray is read from its own bytes where it is written to the letter, and
// by qpdf otherwise: either way it is taken, or declined, as qpdf reads it.
TEST_F(IncrementalAppend, ATrayIsTakenAsThePdfLibraryReadsItHoweverItIsRead) {
  const auto tray = [](const std::string& catalog, const std::string& root, const std::string& extra = "") {
    std::vector<std::string> objects = {catalog, root, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                                        "(spare)"};
    if (!extra.empty()) objects.push_back(extra);
    return "%PDF-1.7" + test::BuildPdf(objects).substr(8);
  };
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>", root = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  // The same tray with one piece of its text replaced.
  const auto edited = [&](std::string from, std::string to) {
    std::string pdf = tray(catalog, root);
    const std::size_t at = pdf.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? pdf : pdf.replace(at, from.size(), to);
  };
  // The same tray with the entry of object `number` marked free.
  const auto freed = [&](int number) {
    std::string pdf = tray(catalog, root);
    pdf[pdf.find("xref\n0 5\n") + 9 + static_cast<std::size_t>(number) * 20 + 17] = 'f';
    return pdf;
  };
  const struct {
    const char* name;
    std::string pdf;
    const char* why;  // empty when the pages are added
  } cases[] = {
      {"plain", tray(catalog, root), ""},
      {"a value of the root held as an object", tray(catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Note 4 0 R >>"),
       ""},
      {"resources passed down from an object",
       tray(catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources 5 0 R >>", "<< >>"), "passes attributes down"},
      {"a catalog without its type", tray("<< /Pages 2 0 R >>", root), ""},
      {"a size past the highest object", edited("/Size 5", "/Size 6"), "needs repair"},
      {"an entry a byte short", edited("00000 n \n0000000", "00000 n\n0000000"), ""},
      {"the catalog's entry free", edited("00000 n \n0000000", "00000 f \n0000000"), "unreadable"},
      {"the kid's entry free", freed(3), "damaged page tree"},
      {"information values held as objects",
       [&] {
         std::string pdf = tray(catalog, root, "<< /Creator 4 0 R >>");
         return pdf.replace(pdf.find("/Root 1 0 R >>"), 14, "/Root 1 0 R /Info 5 0 R >>");
       }(),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = temp_.file("tray.pdf");
    test::WriteFile(target, c.pdf);
    const AppendOutcome r = AppendPagesInPlace(target, {Fixture("Beta"), ""}, kInfo);
    if (*c.why) {
      EXPECT_FALSE(r.Appended);
      EXPECT_NE(r.Why.find(c.why), std::string::npos) << r.Why;
      EXPECT_TRUE(ReadFile(target) == c.pdf);
      continue;
    }
    ASSERT_TRUE(r.Appended) << r.Why;
    EXPECT_EQ(r.PageCount, 3);
    EXPECT_EQ(PdfinfoPages(target), 3);
    EXPECT_EQ(QpdfProblems(target), "");
    // The root's own values go into the update as they were.
    if (c.pdf.find("/Note 4 0 R") != std::string::npos) {
      EXPECT_NE(ProgramOutput({"qpdf", "--show-object=2", target}).find("/Note 4 0 R"), std::string::npos);
    }
  }
}

// The trailers of earlier updates are read only for where the one before
// them is: any way of writing one takes the tray as the PDF library takes it.
TEST_F(IncrementalAppend, EarlierTrailersAreTakenAsThePdfLibraryReadsThem) {
  // A tray of one update, its first trailer with room for the cases below.
  std::string first = test::EmptyPagesPdf(1);
  first = "%PDF-1.7" + first.substr(8);
  const std::string plainTrailer = "<< /Size 4 /Root 1 0 R >>", padded = "<< /Size 4 /Root 1 0 R /Z (0123456789abcdefghijklmn) >>";
  ASSERT_NE(first.find(plainTrailer), std::string::npos);
  first.replace(first.find(plainTrailer), plainTrailer.size(), padded);
  const std::string tray = temp_.file("two.pdf");
  test::WriteFile(tray, first);
  ASSERT_TRUE(AppendPagesInPlace(tray, {Fixture("Alpha"), ""}, kInfo).Appended);
  const std::string updated = ReadFile(tray);
  const struct {
    const char* name;
    std::string trailer;  // in place of the first one, no longer than it
    const char* why;      // empty when the pages are added
  } cases[] = {
      {"as written", padded, ""},
      {"strings within strings", "<< /Size 4 /Root 1 0 R /Z (a(b)\\)c) /Y <0A 1b> >>", ""},
      {"a comment", "<< /Size 4 /Root 1 0 R % note\n>>", ""},
      {"nested values", "<</Size 4/Root 1 0 R/Z[1 -2.5 /N<</A 3 0 R>>]>>", ""},
      {"a key given twice", "<< /Size 4 /Root 1 0 R /Size 4 >>", "needs repair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(c.trailer.size(), padded.size());
    std::string pdf = updated;
    pdf.replace(pdf.find(padded), padded.size(), c.trailer + std::string(padded.size() - c.trailer.size(), ' '));
    const std::string target = temp_.file("earlier.pdf");
    test::WriteFile(target, pdf);
    const AppendOutcome r = AppendPagesInPlace(target, {Fixture("Beta"), ""}, kInfo);
    if (*c.why) {
      EXPECT_FALSE(r.Appended);
      EXPECT_NE(r.Why.find(c.why), std::string::npos) << r.Why;
      EXPECT_TRUE(ReadFile(target) == pdf);
      continue;
    }
    ASSERT_TRUE(r.Appended) << r.Why;
    EXPECT_EQ(r.PageCount, 5);
    EXPECT_EQ(PdfinfoPages(target), 5);
    EXPECT_EQ(QpdfProblems(target), "");
  }
}

// A kill stops a write only between pages of the file's cache: every
// unfinished update is a cut at such a boundary. Until the next writer cuts
// it off, readers rebuild the file and find the earlier pages.
TEST_F(IncrementalAppend, AnUpdateCutAtAnyFilePageLeavesTheEarlierPagesReadable) {
  const std::string tray = NewTray("Alpha");
  ASSERT_TRUE(AppendPagesInPlace(tray, {Fixture("Beta"), ""}, kInfo).Appended);
  const std::string earlier = ReadFile(tray);
  Texts earlierPages = Expected("Alpha", 2);
  const Texts beta = Expected("Beta", 2);
  earlierPages.insert(earlierPages.end(), beta.begin(), beta.end());
  ASSERT_TRUE(AppendPagesInPlace(tray, {Fixture("Long"), ""}, kInfo).Appended);
  const std::string finished = ReadFile(tray);
  ASSERT_GT(finished.size(), earlier.size() + 3 * 4096);

  std::vector<std::size_t> cuts = {earlier.size() + 1};
  for (std::size_t at = (earlier.size() / 4096 + 1) * 4096; at < finished.size(); at += 4096) cuts.push_back(at);
  cuts.push_back(finished.size() - 3);  // inside the closing %%EOF
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    test::WriteFile(tray, finished.substr(0, cut));
    WriteNote(tray, earlier.size());
    const Texts read = PageTexts(tray);
    ASSERT_GE(read.size(), earlierPages.size());
    EXPECT_EQ(Texts(read.begin(), read.begin() + static_cast<long>(earlierPages.size())), earlierPages);
    EXPECT_TRUE(RecoverInterruptedAppend(tray));
    EXPECT_TRUE(ReadFile(tray) == earlier) << "the file is not as it was";
    EXPECT_FALSE(fs::exists(AppendNotePath(tray)));
  }
  // A finished update whose writer died before it took its note away stays.
  test::WriteFile(tray, finished);
  WriteNote(tray, earlier.size());
  EXPECT_FALSE(RecoverInterruptedAppend(tray));
  // A note about a file that was replaced since (the tray emptied) is no
  // reason to cut the new file.
  const std::string replaced = ReadFile(Fixture("Gamma"));
  WriteNote(tray, 10);
  fs::remove(tray);
  test::WriteFile(tray, replaced);
  EXPECT_FALSE(RecoverInterruptedAppend(tray));
  EXPECT_TRUE(ReadFile(tray) == replaced) << "the file is not as it was";
  EXPECT_FALSE(fs::exists(AppendNotePath(tray)));
  test::WriteFile(tray, finished);
  EXPECT_TRUE(ReadFile(tray) == finished) << "the file is not as it was";
  EXPECT_EQ(QpdfProblems(tray), "");
}

TEST_F(IncrementalAppend, AWriterKilledDuringAnAppendLeavesTheEarlierPages) {
  const std::string tray = NewTray("Alpha");
  Texts pages = Expected("Alpha", 2);
  const Texts added = Expected("Long", 40);
  std::mt19937 random(20261213);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const std::string before = ReadFile(tray);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      AppendPagesInPlace(tray, {Fixture("Long"), ""}, kInfo);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Readable as it was left, before anyone repairs it.
    const Texts read = PageTexts(tray);
    ASSERT_GE(read.size(), pages.size());
    EXPECT_EQ(Texts(read.begin(), read.begin() + static_cast<long>(pages.size())), pages);
    // The next writer finds either the earlier file or the finished update.
    RecoverInterruptedAppend(tray);
    const std::string now = ReadFile(tray);
    if (now != before) pages.insert(pages.end(), added.begin(), added.end());
    EXPECT_EQ(PageTexts(tray), pages);
    EXPECT_EQ(QpdfProblems(tray), "");
  }
  ASSERT_TRUE(AppendPagesInPlace(tray, {Fixture("Beta"), ""}, kInfo).Appended);
  const Texts beta = Expected("Beta", 2);
  pages.insert(pages.end(), beta.begin(), beta.end());
  EXPECT_EQ(PageTexts(tray), pages);
  EXPECT_EQ(QpdfProblems(tray), "");
}

}  // namespace
}  // namespace zorv::pdf
