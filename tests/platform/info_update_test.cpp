// Document information written behind a document's own bytes reads as the
// document rewritten with that information; documents that do not suit an
// update are rewritten as before; data dumps answered from memory follow the
// bytes, never the name.
#include "platform/pdf/info_update.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "pdf_fixtures.h"
#include "platform/pdf/incremental_append.h"
#include "platform/pdf/pdf_operations.h"
#include "platform/pdf/pdftk_request.h"
#include "platform/pdftext/mupdf_document.h"
#include "test_support.h"

namespace zorv::pdf {
namespace {

namespace fs = std::filesystem;
using test::PdfinfoPages;
using test::ProgramOutput;
using test::QpdfProblems;
using test::ReadFile;
using Entries = std::vector<std::pair<std::string, std::string>>;
using InfoMap = std::map<std::string, std::string>;

// The document information as a reader finds it (strings as UTF-8, other
// values written out), from the data dump.
InfoMap InfoOf(const InputPdf& pdf) {
  InfoMap read;
  const std::vector<std::pair<std::string, std::string>> pairs = ParseInfoFile(DumpData(pdf));
  for (const auto& [key, value] : pairs) read[DecodeInfoEntities(key)] = DecodeInfoEntities(value);
  return read;
}

// The whole rewrite as it always was: asking for security leaves no
// document to an incremental update.
void RewriteWithInfo(const InputPdf& input, const Entries& entries, const std::string& output) {
  OutputOptions secured;
  secured.encryption = Encryption::Rc4Bits128;
  secured.OwnerPassword = "owner";
  secured.Allow = Permissions::All();
  UpdateInfo(input, entries, output, secured);
}

// Empty pages with the extra objects; `trailerInfo` goes into the trailer.
std::string BuiltPdf(int pages, const std::vector<std::string>& extra = {}, const std::string& trailerInfo = "") {
  std::string pdf = test::EmptyPagesPdf(pages, extra);
  if (!trailerInfo.empty()) pdf.insert(pdf.rfind("/Root 1 0 R") + 11, " /Info " + trailerInfo);
  return pdf;
}

class InfoUpdate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures_ = new test::TempFolder;
    ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(3), Fixture("ghostscript")));
    test::WriteFile(Fixture("no information"), BuiltPdf(2));
    // Objects 1 and 2 are the catalog and the page tree, 3 and 4 the pages.
    test::WriteFile(Fixture("indirect information"),
                    BuiltPdf(2, {"<< /Author (Old author) /Company 6 0 R /Tags [ (a) (b) ] >>", "(Old company)"},
                             "5 0 R"));
    test::WriteFile(Fixture("direct information"), BuiltPdf(1, {}, "<< /Author (Direct) /Subject (Kept) >>"));
    test::WriteFile(Fixture("information no dictionary"), BuiltPdf(1, {"[ 1 2 ]"}, "4 0 R"));
    for (const auto& [name, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"cross-reference stream", {"--object-streams=generate"}},
             {"encrypted", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--"}}}) {
      std::vector<std::string> command = {"qpdf"};
      command.insert(command.end(), args.begin(), args.end());
      command.insert(command.end(), {Fixture("ghostscript"), Fixture(name)});
      ProcessRequest make;
      make.Arguments = command;
      ASSERT_EQ(RunProcess(make).ExitCode, 0) << name;
    }
    // A cross-reference that is not where the file says: readers rebuild it.
    std::string damaged = ReadFile(Fixture("ghostscript"));
    const std::size_t offset = damaged.rfind("startxref") + 10;
    damaged.replace(offset, damaged.find('\n', offset) - offset, "12");
    test::WriteFile(Fixture("damaged"), damaged);
  }
  static void TearDownTestSuite() {
    delete fixtures_;
    fixtures_ = nullptr;
  }
  static std::string Fixture(const std::string& name) { return fixtures_->file(name + ".pdf"); }

  static test::TempFolder* fixtures_;
  test::TempFolder temp_;
};
test::TempFolder* InfoUpdate::fixtures_ = nullptr;

TEST_F(InfoUpdate, ReadsAsTheWholeRewriteAndKeepsTheDocumentsBytesWhereItSuits) {
  const Entries entries = {{"Creator", "Scrivane ZORV"},   {"Producer", "Scrivane ZORV"}, {"Title", "Rechnung M\xc3\xbcller"},
                           {"Author", ""},                 {"", "no key"},                {"Keywords", "(a) <b> \\c"},
                           {"Title", "Zweite Rechnung"},   {"Own Key", "x"}};
  struct Case {
    const char* name;
    std::string password;
    int pages;
    bool incremental;  // written behind the document's own bytes
  };
  const Case cases[] = {
      {"ghostscript", "", 3, true},
      {"no information", "", 2, true},
      {"indirect information", "", 2, true},
      {"direct information", "", 1, true},
      {"information no dictionary", "", 1, true},
      {"cross-reference stream", "", 3, false},
      {"encrypted", "user", 3, false},
      {"damaged", "", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InputPdf source{Fixture(c.name), c.password};
    const std::string updated = temp_.file(std::string(c.name) + " updated.pdf");
    const std::string rewritten = temp_.file(std::string(c.name) + " rewritten.pdf");
    UpdateInfo(source, entries, updated, OutputOptions{});
    RewriteWithInfo(source, entries, rewritten);

    const std::string bytes = ReadFile(source.Path), written = ReadFile(updated);
    EXPECT_EQ(written.compare(0, bytes.size(), bytes) == 0, c.incremental);
    EXPECT_EQ(InfoOf({updated, ""}), InfoOf({rewritten, "owner"}));
    EXPECT_EQ(InfoOf({updated, ""})["Title"], "Zweite Rechnung");
    EXPECT_EQ(PageCount({updated, ""}), c.pages);
    const std::string dump = DumpData({updated, ""});
    EXPECT_NE(dump.find("NumberOfPages: " + std::to_string(c.pages) + "\n"), std::string::npos) << dump;
    EXPECT_EQ(QpdfProblems(updated), "");
    EXPECT_EQ(PdfinfoPages(updated), c.pages);
    pdftext::MupdfDocument mupdf(updated, "");
    EXPECT_EQ(mupdf.pageCount(), c.pages);
    EXPECT_EQ(mupdf.warnings(), "");
  }
  // The values the reader finds, references of the document followed.
  const InfoMap indirect = InfoOf({temp_.file("indirect information updated.pdf"), ""});
  EXPECT_EQ(indirect.at("Author"), "");
  EXPECT_EQ(indirect.at("Company"), "Old company");
  EXPECT_EQ(indirect.at("Tags"), "[ (a) (b) ]");
  EXPECT_EQ(indirect.at("Keywords"), "(a) <b> \\c");
  const InfoMap direct = InfoOf({temp_.file("direct information updated.pdf"), ""});
  EXPECT_EQ(direct.at("Subject"), "Kept");
  EXPECT_EQ(direct.at("Own Key"), "x");
  // Nothing but the outputs is left in their folder.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(temp_.path())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2 * std::size(cases));
}

TEST_F(InfoUpdate, TheDocumentItselfCanBeTheOutputAndAnUnwritableOneIsNoUpdate) {
  const std::string doc = temp_.file("doc.pdf");
  fs::copy_file(Fixture("indirect information"), doc);
  const std::string before = ReadFile(doc);
  ASSERT_TRUE(WriteWithInfoUpdate({doc, ""}, {{"Title", "New"}}, doc));
  EXPECT_EQ(ReadFile(doc).compare(0, before.size(), before), 0);
  EXPECT_EQ(InfoOf({doc, ""}).at("Title"), "New");
  EXPECT_EQ(InfoOf({doc, ""}).at("Author"), "Old author");
  EXPECT_FALSE(WriteWithInfoUpdate({doc, ""}, {{"Title", "New"}}, temp_.file("missing/out.pdf")));
  EXPECT_FALSE(WriteWithInfoUpdate({temp_.file("missing.pdf"), ""}, {{"Title", "New"}}, temp_.file("out.pdf")));
  EXPECT_FALSE(fs::exists(temp_.file("out.pdf")));
}

// The output tray's life: its first job written with the information behind
// the job's bytes, then jobs appended behind it.
TEST_F(InfoUpdate, AFirstWriteTakesAppendsBehindIt) {
  const std::string tray = temp_.file("Output.pdf");
  const Entries info = {{"Creator", "Scrivane ZORV"}, {"Producer", "Scrivane ZORV"}};
  UpdateInfo({Fixture("ghostscript"), ""}, info, tray, OutputOptions{});
  ASSERT_EQ(ReadFile(tray).compare(0, fs::file_size(Fixture("ghostscript")), ReadFile(Fixture("ghostscript"))), 0);
  int pages = 3;
  for (const char* added : {"ghostscript", "no information", "ghostscript"}) {
    SCOPED_TRACE(added);
    const AppendOutcome r = AppendPagesInPlace(tray, {Fixture(added), ""}, info);
    ASSERT_TRUE(r.Appended) << r.Why;
    pages += PageCount({Fixture(added), ""});
    EXPECT_EQ(r.PageCount, pages);
  }
  EXPECT_EQ(QpdfProblems(tray), "");
  EXPECT_EQ(PdfinfoPages(tray), pages);
  EXPECT_EQ(test::PageTexts(tray).front(), "Page 1");
  pdftext::MupdfDocument mupdf(tray, "");
  EXPECT_EQ(mupdf.pageCount(), pages);
  EXPECT_EQ(mupdf.warnings(), "");
  EXPECT_EQ(InfoOf({tray, ""}), (InfoMap{{"Creator", "Scrivane ZORV"}, {"Producer", "Scrivane ZORV"}}));
}

// Two documents of one size but other pages, written in turn under one name
// with one modification time: every dump counts the bytes it reads.
TEST_F(InfoUpdate, DumpsFollowTheBytesNotTheName) {
  const std::string one = test::EmptyPagesPdf(1, {}, 1000), three = test::EmptyPagesPdf(3, {}, 1000);
  ASSERT_EQ(one.size(), three.size());
  const std::string doc = temp_.file("job.pdf");
  const timespec when[2] = {{1700000000, 0}, {1700000000, 0}};
  const std::vector<std::pair<std::string, int>> versions = {{one, 1}, {three, 3}, {one, 1}, {three, 3}};
  for (const auto& [bytes, pages] : versions) {
    test::WriteFile(doc, bytes);
    ASSERT_EQ(::utimensat(AT_FDCWD, doc.c_str(), when, 0), 0);
    EXPECT_NE(DumpData({doc, ""}).find("NumberOfPages: " + std::to_string(pages) + "\n"), std::string::npos);
  }
  // A password that does not open the document fails every time.
  const InputPdf locked{Fixture("encrypted"), "wrong"};
  EXPECT_THROW(DumpData(locked), PdfPasswordError);
  EXPECT_NE(DumpData({Fixture("encrypted"), "user"}).find("NumberOfPages: 3\n"), std::string::npos);
  EXPECT_THROW(DumpData(locked), PdfPasswordError);
  EXPECT_THROW(DumpData({Fixture("encrypted"), ""}), PdfPasswordError);
}

}  // namespace
}  // namespace zorv::pdf
