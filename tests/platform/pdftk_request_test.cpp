// The pdftk-compatible operations, checked with poppler and qpdf against the
// results pdftk itself gives for the same requests.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text/windows_arguments.h"
#include "pdf_fixtures.h"
#include "platform/pdf/pdftk_request.h"
#include "test_support.h"

namespace zorv::pdf {
namespace {

namespace fs = std::filesystem;
using test::PageTexts;
using Texts = std::vector<std::string>;

TEST(ParsePageRange, ReadsPdftkRangeWords) {
  // The position of a handle in this list is the input index expected for it: A is 0, B is 1, and
  // a word without a handle means input 0.
  const std::vector<std::string> handles = {"A", "B"};
  // Expected parts of one parsed word. The page references are not compared when whole is set, and
  // a number beside PageRef::End is only a filler.
  struct Case {
    const char* word;
    std::size_t input;
    bool whole;
    PageRef::Kind fromKind;
    int from;
    PageRef::Kind toKind;
    int to;
    Parity parity;
    Turn turn;
  };
  // A word is read as handle, page or span, parity, then turn: B2east is input 1, page 2, turned
  // east, and 1-endoddsouth is the odd pages of the full span turned south. The first page may be
  // the later one, as in end-1, and r2 counts from the end. A handle or parity without pages
  // stands for the whole document.
  const Case cases[] = {
      {"3", 0, false, PageRef::Number, 3, PageRef::Number, 3, Parity::All, Turn::None},
      {"2-4", 0, false, PageRef::Number, 2, PageRef::Number, 4, Parity::All, Turn::None},
      {"1-endN", 0, false, PageRef::Number, 1, PageRef::End, 0, Parity::All, Turn::North},
      {"1-endE", 0, false, PageRef::Number, 1, PageRef::End, 0, Parity::All, Turn::East},
      {"4R", 0, false, PageRef::Number, 4, PageRef::Number, 4, Parity::All, Turn::Right},
      {"2-3L", 0, false, PageRef::Number, 2, PageRef::Number, 3, Parity::All, Turn::Left},
      {"5D", 0, false, PageRef::Number, 5, PageRef::Number, 5, Parity::All, Turn::Down},
      {"end-1", 0, false, PageRef::End, 0, PageRef::Number, 1, Parity::All, Turn::None},
      {"r2-r1", 0, false, PageRef::FromEnd, 2, PageRef::FromEnd, 1, Parity::All, Turn::None},
      {"1-endeven", 0, false, PageRef::Number, 1, PageRef::End, 0, Parity::Even, Turn::None},
      {"1-endoddsouth", 0, false, PageRef::Number, 1, PageRef::End, 0, Parity::Odd, Turn::South},
      {"B2east", 1, false, PageRef::Number, 2, PageRef::Number, 2, Parity::All, Turn::East},
      {"B", 1, true, PageRef::Number, 1, PageRef::Number, 1, Parity::All, Turn::None},
      {"A1-2W", 0, false, PageRef::Number, 1, PageRef::Number, 2, Parity::All, Turn::West},
      {"even", 0, true, PageRef::Number, 1, PageRef::Number, 1, Parity::Even, Turn::None},
      {"Bodd", 1, true, PageRef::Number, 1, PageRef::Number, 1, Parity::Odd, Turn::None},
  };
  for (const Case& c : cases) {
    PageRange r = ParsePageRange(c.word, handles);
    EXPECT_EQ(r.Input, c.input) << c.word;
    EXPECT_EQ(r.WholeDocument, c.whole) << c.word;
    if (!c.whole) {
      EXPECT_EQ(r.From.kind, c.fromKind) << c.word;
      EXPECT_EQ(r.To.kind, c.toKind) << c.word;
      if (c.fromKind != PageRef::End) {
        EXPECT_EQ(r.From.n, c.from) << c.word;
      }
      if (c.toKind != PageRef::End) {
        EXPECT_EQ(r.To.n, c.to) << c.word;
      }
    }
    EXPECT_EQ(r.parity, c.parity) << c.word;
    EXPECT_EQ(r.turn, c.turn) << c.word;
  }
  // C is not among the handles, evenodd has two parities, 1RR two turns, 1-2-3 two dashes, and 1-
  // lacks its end. A parity may stand alone, but a turn such as R may not.
  for (const char* bad : {"x", "1-", "1Q", "C1", "evenodd", "1-2-3", "1RR", "", "R"})
    EXPECT_THROW(ParsePageRange(bad, handles), PdfError) << bad;
}

TEST(ParseInfoFile, TakesPairsWithOrWithoutInfoBegin) {
  // Lines may end in CR LF or LF, and a key with an empty value still counts as a pair. Entities
  // stay as written here; decoding them is the separate step of DecodeInfoEntities.
  auto pairs = ParseInfoFile("InfoKey: Creator\r\nInfoValue: Z\xC2\xAE - Build 12\r\nInfoKey: Title\r\n"
                             "InfoValue: A &amp; B\r\nInfoBegin\nInfoKey: Keywords\nInfoValue:\n\r\n");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0], std::make_pair(std::string("Creator"), std::string("Z\xC2\xAE - Build 12")));
  EXPECT_EQ(pairs[1], std::make_pair(std::string("Title"), std::string("A &amp; B")));
  EXPECT_EQ(pairs[2], std::make_pair(std::string("Keywords"), std::string()));
  EXPECT_EQ(DecodeInfoEntities("A &amp; B &#937; &lt;x&gt; &bogus; &"), "A & B \xCE\xA9 <x> &bogus; &");
  // References that name no character stay as written: the result is UTF-8.
  EXPECT_EQ(DecodeInfoEntities("&#128512; &#55296; &#0; &#1114112; &#12ab; &# 65;"),
            "\xF0\x9F\x98\x80 &#55296; &#0; &#1114112; &#12ab; &# 65;");
}

TEST(PageFileName, FormatsTheBurstPattern) {
  // The pattern works like printf with the page number as its argument: %04d pads 7 to 0007, and
  // %% gives a single percent sign. %s is refused because it does not take an integer.
  EXPECT_EQ(PageFileName("/t/page_%01d.pdf", 12), "/t/page_12.pdf");
  EXPECT_EQ(PageFileName("pg_%04d.pdf", 7), "pg_0007.pdf");
  EXPECT_EQ(PageFileName("100%% p%d", 3), "100% p3");
  EXPECT_THROW(PageFileName("p%s.pdf", 1), PdfError);
}

// Runs whole parameter lines through RunPdftk and reads the results back with other tools. The
// three-page document and two-page letterhead are made once in folder_ and only read by the tests;
// work_ is new for each test, because googletest builds a fixture object per test, and is the
// directory in which relative names such as out.pdf resolve.
class PdftkOperations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(3), Doc()));
    ASSERT_TRUE(test::MakePdf("%!PS\n/Times-Roman findfont 18 scalefont setfont\n"
                              "72 760 moveto (LETTERHEAD ONE) show showpage\n"
                              "72 760 moveto (LETTERHEAD TWO) show showpage\n",
                              Letterhead()));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Doc() { return folder_->file("doc.pdf"); }
  static std::string Letterhead() { return folder_->file("lh.pdf"); }

  // Runs a parameter text as the job engine writes it.
  PdftkOutcome Run(const std::string& text) { return RunPdftk(SplitWindowsArguments(text), work_.path()); }
  std::string Out(const std::string& name) { return work_.file(name); }

  static test::TempFolder* folder_;
  test::TempFolder work_;
};
test::TempFolder* PdftkOperations::folder_ = nullptr;

TEST_F(PdftkOperations, CatSelectsAndOrdersPagesAsPdftkDoes) {
  struct Case {
    std::string params;
    Texts pages;
  };
  // The paths are quoted so that SplitWindowsArguments keeps each as one argument even if the
  // folder name holds a space.
  const std::string d = "\"" + Doc() + "\"", l = "\"" + Letterhead() + "\"";
  // Without ranges the pages of all inputs are taken in order; a range without a handle means the
  // first input, so cat 2 gives nothing of the letterhead. In r1 end-2 even the three words give
  // page 3, then 3 and 2, then 2. A3-1 runs backwards, and a page may be taken more than once.
  const Case cases[] = {
      {d + " cat 3 1 output out.pdf dont_ask", {"Page 3", "Page 1"}},
      {d + " cat output out.pdf", {"Page 1", "Page 2", "Page 3"}},
      {d + " " + l + " cat output out.pdf", {"Page 1", "Page 2", "Page 3", "LETTERHEAD ONE", "LETTERHEAD TWO"}},
      {d + " " + l + " cat 2 output out.pdf", {"Page 2"}},
      {"A=" + d + " B=" + l + " cat A1 B2 A3-1 output out.pdf", {"Page 1", "LETTERHEAD TWO", "Page 3", "Page 2", "Page 1"}},
      {d + " cat r1 end-2 even output out.pdf", {"Page 3", "Page 3", "Page 2", "Page 2"}},
      {d + " cat 1-endeven output out.pdf", {"Page 2"}},
      {d + " cat 2-end output out.pdf", {"Page 2", "Page 3"}},
      {d + " cat 1-2 2 output out.pdf", {"Page 1", "Page 2", "Page 2"}},
  };
  for (const Case& c : cases) {
    // An output left from the case before would let a run that wrote nothing pass the page check.
    fs::remove(Out("out.pdf"));
    PdftkOutcome r = Run(c.params);
    EXPECT_TRUE(r.Succeeded) << c.params << "\n" << r.Messages;
    EXPECT_EQ(PageTexts(Out("out.pdf")), c.pages) << c.params;
  }
}

TEST_F(PdftkOperations, CatTurnsPagesByLetterAndWord) {
  ASSERT_TRUE(Run("\"" + Doc() + "\" cat 1-endE output turned.pdf").Succeeded);
  EXPECT_EQ(test::PageRotations(Out("turned.pdf")), (std::vector<int>{90, 90, 90}));
  // Relative turns add to the page's own; absolute ones replace it; a page
  // taken twice keeps each turn to itself.
  ASSERT_TRUE(Run("turned.pdf cat 1R 2N 3left 3 1D output again.pdf").Succeeded);
  // The pages of turned.pdf stand at 90: 1R gives 90 + 90 = 180, 2N is 0, 3left gives 90 - 90 = 0,
  // plain 3 stays at 90, and 1D gives 90 + 180 = 270.
  EXPECT_EQ(test::PageRotations(Out("again.pdf")), (std::vector<int>{180, 0, 0, 90, 270}));
  ASSERT_TRUE(Run("\"" + Doc() + "\" cat 1-endN 2W output w.pdf").Succeeded);
  EXPECT_EQ(test::PageRotations(Out("w.pdf")), (std::vector<int>{0, 0, 0, 270}));
}

TEST_F(PdftkOperations, RefusesWhatPdftkRefusesAndLeavesNoOutput) {
  const std::string d = "\"" + Doc() + "\"";
  // In order: pages past the third, a handle that was not given, an unknown suffix, an operation
  // that is not accepted, a missing output, and a background file that does not exist.
  const char* tails[] = {" cat 4-5 output out.pdf", " cat B1 output out.pdf", " cat 1x output out.pdf",
                         " shuffle 1 output out.pdf", " cat 1", " background nothing.pdf output out.pdf"};
  for (const char* tail : tails) {
    PdftkOutcome r = Run(d + tail);
    EXPECT_FALSE(r.Succeeded) << tail;
    EXPECT_NE(r.Messages.find("Error: "), std::string::npos) << tail;
    EXPECT_FALSE(fs::exists(Out("out.pdf"))) << tail;
  }
  EXPECT_FALSE(Run("missing.pdf cat output out.pdf").Succeeded);
  EXPECT_FALSE(fs::exists(Out("out.pdf")));
  // Nothing is left beside the output either.
  EXPECT_TRUE(fs::is_empty(work_.path()));
}

TEST_F(PdftkOperations, BurstWritesOneFilePerPage) {
  PdftkOutcome r = Run("\"" + Doc() + "\" burst output \"" + work_.path() + "/page_%01d.pdf\" dont_ask");
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  for (int p = 1; p <= 3; ++p) {
    std::string file = Out("page_" + std::to_string(p) + ".pdf");
    EXPECT_EQ(test::QpdfPageCount(file), 1);
    EXPECT_EQ(PageTexts(file), Texts{"Page " + std::to_string(p)});
  }
  EXPECT_FALSE(fs::exists(Out("page_4.pdf")));
}

TEST_F(PdftkOperations, BackgroundsAndStampsUseTheOverlayPagesAsPdftkDoes) {
  // Content order tells under from over: a background is drawn first.
  struct Case {
    const char* op;
    Texts pages;
  };
  // The plain operations put the first letterhead page on each page. The multi ones pair page 1
  // with ONE and page 2 with TWO, and when the letterhead runs out its last page is repeated, so
  // page 3 gets TWO.
  const Case cases[] = {
      {"background", {"LETTERHEAD ONE Page 1", "LETTERHEAD ONE Page 2", "LETTERHEAD ONE Page 3"}},
      {"stamp", {"Page 1 LETTERHEAD ONE", "Page 2 LETTERHEAD ONE", "Page 3 LETTERHEAD ONE"}},
      {"multibackground", {"LETTERHEAD ONE Page 1", "LETTERHEAD TWO Page 2", "LETTERHEAD TWO Page 3"}},
      {"multistamp", {"Page 1 LETTERHEAD ONE", "Page 2 LETTERHEAD TWO", "Page 3 LETTERHEAD TWO"}},
  };
  for (const Case& c : cases) {
    fs::remove(Out("o.pdf"));
    PdftkOutcome r = Run("\"" + Doc() + "\" " + c.op + " \"" + Letterhead() + "\" output o.pdf dont_ask");
    ASSERT_TRUE(r.Succeeded) << c.op << r.Messages;
    EXPECT_EQ(PageTexts(Out("o.pdf")), c.pages) << c.op;
  }
}

TEST_F(PdftkOperations, OverlayIsScaledToThePageAndCentred) {
  // An A5 overlay on A4 pages grows by 842/595 and is centred, as with pdftk.
  ASSERT_TRUE(test::MakePdf("%!PS\n<< /PageSize [420 595] >> setpagedevice\n"
                            "/Times-Roman findfont 18 scalefont setfont 10 10 moveto (CORNER) show showpage\n",
                            Out("a5.pdf")));
  // The smaller of 842/595 = 1.415 and 595/420 = 1.417 is used, so the whole overlay fits. Its
  // width becomes 594.3, which leaves about 0.3 pt at the left: 10 * 1.415 + 0.3 is about 14.5.
  ASSERT_TRUE(Run("\"" + Doc() + "\" background a5.pdf output o.pdf").Succeeded);
  std::string bbox = test::ProgramOutput({"pdftotext", "-bbox", "-f", "1", "-l", "1", Out("o.pdf"), "-"});
  std::size_t at = bbox.find(">CORNER<");
  ASSERT_NE(at, std::string::npos) << bbox;
  // rfind steps back from the text to the tag that opens it, so the attributes belong to CORNER
  // and not to another word on the page.
  std::string word = bbox.substr(bbox.rfind("<word", at), at - bbox.rfind("<word", at));
  double xMin = std::stod(word.substr(word.find("xMin=\"") + 6));
  double yMax = std::stod(word.substr(word.find("yMax=\"") + 6));
  EXPECT_NEAR(xMin, 14.5, 1.0);   // pdftk: 14.52
  // pdftotext measures y downwards from the top of the page, so a word near the foot has a large
  // yMax.
  EXPECT_NEAR(yMax, 828.2, 1.0);  // pdftk: 828.16
}

TEST_F(PdftkOperations, EncryptsWithPdftksPermissionBits) {
  // R and P as pdftk 3.3.2 writes them for the same words.
  struct Case {
    std::string options;
    std::string summary;
  };
  // P is a signed 32-bit mask to which each allowed right adds its bits. For 128 bits, nothing
  // allowed is -3904; Printing adds 4 + 2048 for -1852, DegradedPrinting only the 4.
  // ModifyContents takes in Assembly (8 + 1024), CopyContents ScreenReaders (16 + 512), and
  // ModifyAnnotations Fillin (32 + 256). With 40 bits the base is -64 and Assembly, ScreenReaders
  // and FillIn change nothing. The word allow without an encrypt word encrypts nothing.
  const Case cases[] = {
      {"encrypt_40bit owner_pw own user_pw usr allow Printing", "R = 2 P = -60"},
      {"encrypt_40bit owner_pw own", "R = 2 P = -64"},
      {"encrypt_40bit owner_pw own allow ModifyContents", "R = 2 P = -56"},
      {"encrypt_40bit owner_pw own allow CopyContents", "R = 2 P = -48"},
      {"encrypt_40bit owner_pw own allow ModifyAnnotations", "R = 2 P = -32"},
      {"encrypt_40bit owner_pw own allow Assembly ScreenReaders FillIn", "R = 2 P = -64"},
      {"encrypt_40bit owner_pw own allow AllFeatures", "R = 2 P = -4"},
      {"encrypt_128bit owner_pw own", "R = 3 P = -3904"},
      {"encrypt_128bit owner_pw own allow Printing", "R = 3 P = -1852"},
      {"encrypt_128bit owner_pw own allow DegradedPrinting", "R = 3 P = -3900"},
      {"encrypt_128bit owner_pw own allow ModifyContents", "R = 3 P = -2872"},
      {"encrypt_128bit owner_pw own allow Assembly", "R = 3 P = -2880"},
      {"encrypt_128bit owner_pw own allow CopyContents", "R = 3 P = -3376"},
      {"encrypt_128bit owner_pw own allow ScreenReaders", "R = 3 P = -3392"},
      {"encrypt_128bit owner_pw own allow ModifyAnnotations", "R = 3 P = -3616"},
      {"encrypt_128bit owner_pw own allow Fillin", "R = 3 P = -3648"},
      {"encrypt_128bit owner_pw own allow Printing CopyContents", "R = 3 P = -1324"},
      {"encrypt_128bit owner_pw own allow AllFeatures", "R = 3 P = -4"},
      {" encrypt_128bit  owner_pw \"own\" user_pw \"\" allow  Printing  CopyContents ", "R = 3 P = -1324"},
      {"allow AllFeatures", "not encrypted"},
  };
  for (const Case& c : cases) {
    fs::remove(Out("e.pdf"));
    PdftkOutcome r = Run("\"" + Doc() + "\" output e.pdf " + c.options);
    ASSERT_TRUE(r.Succeeded) << c.options << r.Messages;
    EXPECT_EQ(test::EncryptionSummary(Out("e.pdf"), "own"), c.summary) << c.options;
  }
}

TEST_F(PdftkOperations, PasswordsOpenAndProtect) {
  ASSERT_TRUE(Run("\"" + Doc() + "\" cat 1-2 output locked.pdf encrypt_40bit owner_pw \"own er\" user_pw usr").Succeeded);
  std::string extra;
  EXPECT_EQ(test::EncryptionSummary(Out("locked.pdf"), "usr", &extra), "R = 2 P = -64");
  EXPECT_NE(extra.find("Supplied password is user password"), std::string::npos) << extra;
  // Emptied so that the next search cannot match text left from the user password.
  extra.clear();
  test::EncryptionSummary(Out("locked.pdf"), "own er", &extra);
  EXPECT_NE(extra.find("Supplied password is owner password"), std::string::npos) << extra;
  EXPECT_EQ(PageTexts(Out("locked.pdf"), "usr"), (Texts{"Page 1", "Page 2"}));

  // Without the password the document does not open; with either it does,
  // and the output is not encrypted unless asked for.
  EXPECT_FALSE(Run("locked.pdf dump_data output d.txt").Succeeded);
  EXPECT_FALSE(fs::exists(Out("d.txt")));
  // The user password is enough to read the document, although no right was allowed when it was
  // locked.
  ASSERT_TRUE(Run("locked.pdf input_pw usr dump_data output d.txt").Succeeded);
  EXPECT_NE(test::ReadFile(Out("d.txt")).find("NumberOfPages: 2\n"), std::string::npos);
  // Passwords without a handle go to the inputs in order: the empty one to the plain document, the
  // owner password to locked.pdf. The result has 3 + 2 pages.
  ASSERT_TRUE(Run("\"" + Doc() + "\" locked.pdf input_pw \"\" \"own er\" cat output open.pdf").Succeeded);
  EXPECT_EQ(test::EncryptionSummary(Out("open.pdf"), ""), "not encrypted");
  EXPECT_EQ(test::QpdfPageCount(Out("open.pdf")), 5);
  // Here the handle ties the password to its input, so the first input needs no empty placeholder.
  ASSERT_TRUE(Run("A=" + Doc() + " B=locked.pdf input_pw B=usr cat B2 A1 output open2.pdf").Succeeded);
  EXPECT_EQ(PageTexts(Out("open2.pdf")), (Texts{"Page 2", "Page 1"}));
  // A password for a document that has none is ignored, as pdftk does.
  EXPECT_TRUE(Run("\"" + Doc() + "\" input_pw foo dump_data output d2.txt").Succeeded);
}

TEST_F(PdftkOperations, DumpDataAndUpdateInfo) {
  test::WriteFile(Out("info.txt"), "InfoKey: Creator\r\nInfoValue: Scrivane ZORV\xC2\xAE - Build 12\r\n"
                                       "InfoKey: Title\r\nInfoValue: Rechnung M\xC3\xBCller & Co \xCE\xA9\r\n\r\n");
  PdftkOutcome r = Run("\"" + Doc() + "\" input_pw \"\" update_info_utf8 info.txt output \"" + Out("i.pdf") +
                       "\"  encrypt_128bit  owner_pw \"own\" user_pw \"\" allow Printing dont_ask");
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  std::string info = test::ProgramOutput({"pdfinfo", Out("i.pdf")});
  // pdfinfo pads its labels to a fixed column, so the spaces are part of the match.
  EXPECT_NE(info.find("Title:           Rechnung M\xC3\xBCller & Co \xCE\xA9\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Scrivane ZORV\xC2\xAE - Build 12\n"), std::string::npos) << info;
  EXPECT_EQ(test::EncryptionSummary(Out("i.pdf"), "own"), "R = 3 P = -1852");

  PdftkOutcome dump = Run("i.pdf input_pw own dump_data");
  ASSERT_TRUE(dump.Succeeded) << dump.Messages;
  // Without an output word the dump goes to StandardOutput. It writes non-ASCII characters as
  // numeric references and escapes the ampersand: U+00FC is 252 and U+03A9 is 937.
  EXPECT_NE(dump.StandardOutput.find("InfoBegin\nInfoKey: Title\nInfoValue: Rechnung M&#252;ller &amp; Co &#937;\n"),
            std::string::npos)
      << dump.StandardOutput;
  EXPECT_NE(dump.StandardOutput.find("\nNumberOfPages: 3\n"), std::string::npos);
  EXPECT_NE(dump.StandardOutput.find("PdfID0: "), std::string::npos);
}

TEST_F(PdftkOperations, WildcardInputsAreTakenInNameOrder) {
  // The copies are made in the reverse of name order, so the expected result comes from sorting
  // and not from the order of creation.
  fs::copy_file(Letterhead(), Out("b.pdf"));
  fs::copy_file(Doc(), Out("A.pdf"));
  // The result goes to the other folder, so it is not itself a file that the wildcard matches.
  ASSERT_TRUE(Run("*.pdf cat output \"" + folder_->file("merged.pdf") + "\" dont_ask").Succeeded);
  EXPECT_EQ(PageTexts(folder_->file("merged.pdf")),
            (Texts{"Page 1", "Page 2", "Page 3", "LETTERHEAD ONE", "LETTERHEAD TWO"}));
}

}  // namespace
}  // namespace zorv::pdf
