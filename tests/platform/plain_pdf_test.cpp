// The qpdf-free reader and appender of plain PDF files: whatever it takes it
// appends as the PDF library does, whatever is not plain it leaves untouched
// for the library, and its page counts are qpdf's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/text/utf8_text.h"
#include "pdf_fixtures.h"
#include "platform/pdf/pdf_module.h"
#include "platform/pdf/pdf_operations.h"
#include "platform/pdf/plain/pdf_value.h"
#include "platform/pdf/info_update.h"
#include "platform/pdf/plain/plain_append.h"
#include "platform/pdf/plain/plain_info.h"
#include "platform/pdf/plain/plain_pdf.h"
#include "test_support.h"

namespace zorv::pdf {
namespace {

namespace fs = std::filesystem;
using test::PageTexts;
using test::ProgramOutput;
using test::QpdfPageCount;
using test::QpdfProblems;
using test::ReadFile;
using Texts = std::vector<std::string>;
using Info = std::vector<std::pair<std::string, std::string>>;

const Info kInfo = {{"Creator", "Scrivane ZORV"}, {"Producer", "Scrivane ZORV"}};

// One of the standard fonts: hand-written pages show text without embedding one.
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// Content that shows a literal string (written with its parentheses).
std::string Shown(const std::string& literal) { return "BT /F1 20 Tf 40 200 Td " + literal + " Tj ET"; }

// A page under `parent` with the shared resources (object 3) and `contents`.
std::string Page(const std::string& contents, const std::string& extra = "", int parent = 2) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 300 300] /Resources 3 0 R" +
         " /Contents " + contents + extra + " >>";
}

// A hand-written document: the catalog (1), the page tree's root (2) with
// `kids`, resources every page shares (3), its font (4), then `objects`
// from 5 on.
std::string Written(const std::string& kids, int count, const std::vector<std::string>& objects,
                    const std::string& font = kFont) {
  std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>",
                                  "<< /Font << /F1 4 0 R >> /ProcSet [/PDF /Text] >>", font};
  all.insert(all.end(), objects.begin(), objects.end());
  return test::BuildPdf(all);
}

// The same bytes with another header: offsets stay as they are.
std::string WithVersion(std::string pdf, const std::string& version) {
  return pdf.replace(0, 8, "%PDF-" + version);
}

// The same bytes with `from` (which must be there) replaced by `to`.
std::string Edited(std::string pdf, const std::string& from, const std::string& to) {
  const std::size_t at = pdf.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? pdf : pdf.replace(at, from.size(), to);
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool Qpdf(std::vector<std::string> args) {
  args.insert(args.begin(), "qpdf");
  return test::RunProgram(args).ExitCode == 0;
}

// The document as qpdf writes it afresh: documents of the same objects,
// however numbered and in whatever order, come out as the same bytes.
std::string Renumbered(const std::string& pdf) {
  const std::string out = pdf + ".qdf";
  if (!Qpdf({"--qdf", "--static-id", "--no-original-object-ids", "--object-streams=disable", pdf, out})) return "";
  return ReadFile(out);
}

// Each page's size, rotation and boxes as poppler reads them, without its number.
Texts PageBoxes(const std::string& pdf) {
  std::istringstream lines(ProgramOutput({"pdfinfo", "-box", "-f", "1", "-l", "9999", pdf}));
  Texts pages;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string page, rest;
    std::size_t number = 0;
    if (!(words >> page >> number) || page != "Page" || number == 0) continue;
    std::getline(words, rest);
    if (pages.size() < number) pages.resize(number);
    pages[number - 1] += rest + ";";
  }
  return pages;
}

// What an append did, in words to compare.
std::string Summary(const AppendOutcome& r) {
  return r.Appended ? "appended, " + std::to_string(r.PageCount) + " pages" : "left alone: " + r.Why;
}
template <typename Append>
std::string SummaryOf(Append append) {
  try {
    return Summary(append());
  } catch (const std::exception& e) {
    return std::string("failed: ") + e.what();
  }
}

// "u:" and "b:" strings of qpdf's JSON as their UTF-8.
std::string JsonString(const std::string& json, std::size_t at) {
  std::string out;
  const auto hex = [&](std::size_t from) { return static_cast<unsigned>(std::stoul(json.substr(from, 4), nullptr, 16)); };
  for (; at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\') {
      out += json[at];
      continue;
    }
    const char c = json[++at];
    if (c != 'u') {
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
      continue;
    }
    unsigned u = hex(at + 1);
    at += 4;
    if (u >= 0xD800 && u < 0xDC00 && json.compare(at + 1, 2, "\\u") == 0) {
      u = 0x10000 + ((u - 0xD800) << 10) + (hex(at + 3) - 0xDC00);
      at += 6;
    }
    AppendUtf8(out, u);
  }
  return out;
}

// One object as qpdf's JSON gives it ("trailer" or a number).
std::string QpdfObjectJson(const std::string& pdf, const std::string& object) {
  return ProgramOutput({"qpdf", "--json", "--json-key=qpdf", "--json-object=" + object, pdf});
}

// The object the newest trailer names as the document's information ("12 0 R").
std::string InfoObject(const std::string& pdf) {
  const std::string json = QpdfObjectJson(pdf, "trailer");
  const std::size_t at = json.find("\"/Info\": \"");
  return at == std::string::npos ? "" : JsonString(json, at + 10);
}

// The document information as qpdf reads it: key (with its slash) and UTF-8 value.
std::vector<std::pair<std::string, std::string>> QpdfInfo(const std::string& pdf) {
  const std::string object = InfoObject(pdf);
  const std::string json = QpdfObjectJson(pdf, object.substr(0, object.find(' ')));
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::size_t at = json.find("\"/"); at != std::string::npos; at = json.find("\"/", at + 1)) {
    const std::size_t colon = json.find("\": \"", at);
    if (colon == std::string::npos) break;
    const std::string key = json.substr(at + 1, colon - at - 1);
    // Text strings come as "u:", anything else as "b:" (hex).
    const std::string value = JsonString(json, colon + 4);
    entries.emplace_back(key, value.rfind("u:", 0) == 0 ? value.substr(2) : "not text: " + value);
    at = colon;
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

class PlainFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures_ = new test::TempFolder;
    const auto gs = [](const std::string& name, const std::string& body) {
      ASSERT_TRUE(test::MakePdf("%!PS\n/Helvetica findfont 20 scalefont setfont\n" + body, Fixture(name))) << name;
    };
    gs("Tray", "72 700 moveto (Tray 1) show showpage 72 700 moveto (Tray 2) show showpage\n");
    gs("Text", R"(72 700 moveto (Page 1 \(of 3\) C:\\tmp) show showpage
72 700 moveto (Page 2 \(of 3\) a\\b) show showpage
72 700 moveto (Page 3 \(of 3\) \)\() show showpage
)");
    gs("Picture", R"(72 700 moveto (Picture 1) show
gsave 72 300 translate 200 200 scale /row 64 string def
64 64 8 [64 0 0 -64 0 64] { 0 1 63 { row exch dup 4 mul put } for row } image
grestore showpage
)");
    ASSERT_NE(ReadFile(Fixture("Picture")).find("/Image"), std::string::npos) << "the picture is no image";
    // A document of two updates, the second one written by the PDF library.
    fs::copy_file(Fixture("Text"), Fixture("Updated"));
    ASSERT_TRUE(LoadedPdf().AppendPagesInPlace(Fixture("Updated"), {Fixture("Tray"), ""}, kInfo).Appended);

    const auto write = [](const std::string& name, const std::string& pdf) { test::WriteFile(Fixture(name), pdf); };
    const std::string indirect = Shown("(Indirect length)"), crlf = Shown("(Carriage return)");
    write("Lengths", Written("5 0 R 6 0 R", 2,
                             {Page("7 0 R"), Page("8 0 R"), "<< /Length 9 0 R >>\nstream\n" + indirect + "\nendstream",
                              test::StreamObject("", Shown("(Direct length)")), std::to_string(indirect.size())}));
    write("CrLf", Written("5 0 R", 1,
                          {Page("6 0 R"), "<< /Length " + std::to_string(crlf.size()) + " >>\nstream\r\n" + crlf +
                                              "\r\nendstream"}));
    write("Missing", Written("5 0 R", 1, {Page("6 0 R", " /ZorvGone 4321 0 R /ZorvAlso [4322 0 R]"),
                                          test::StreamObject("", Shown("(Missing object)"))}));
    write("Shared", Written("5 0 R 6 0 R", 2,
                            {Page("7 0 R"), Page("8 0 R"), test::StreamObject("", Shown("(Shared 1)")),
                             test::StreamObject("", Shown("(Shared 2)"))}));
    write("Nested", Written("5 0 R 8 0 R", 3,
                            {"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 2 >>", Page("9 0 R", "", 5),
                             Page("10 0 R", "", 5), Page("11 0 R"), test::StreamObject("", Shown("(Nested 1)")),
                             test::StreamObject("", Shown("(Nested 2)")), test::StreamObject("", Shown("(Nested 3)"))}));
    write("Strings",
          Written("5 0 R", 1,
                  {Page("6 0 R", R"( /ZorvStrings [(a \(b\) c) (nested (paren) ok) (\101\102\7\0553) <48656C6C6F> <4>)"
                                 R"( (back\\slash) (line\
fold) (\)\() <FEFF00E9>])"),
                   test::StreamObject("", Shown(R"((Paren \(x\) back\\slash Caf\351))"))}));
    // Attributes on the nodes above, the nearest one counting: each page
    // appended alone must have what it had under them.
    write("Inherited",
          test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                          "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 3 /Resources 3 0 R /MediaBox [0 0 300 300] "
                          "/Rotate 90 >>",
                          "<< /Font << /F1 4 0 R >> /ProcSet [/PDF /Text] >>", kFont,
                          "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 /MediaBox [0 0 400 250] "
                          "/CropBox [0 0 390 240] >>",
                          "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>",
                          "<< /Type /Page /Parent 5 0 R /Contents 10 0 R /Rotate 0 >>",
                          "<< /Type /Page /Parent 5 0 R /Contents 11 0 R /MediaBox [0 0 200 200] >>",
                          test::StreamObject("", Shown("(Inherited 3)")), test::StreamObject("", Shown("(Inherited 1)")),
                          test::StreamObject("", Shown("(Inherited 2)"))}));
    // Resources given on the root as a dictionary, not an object of their own.
    write("InheritedDirect",
          test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 5 0 R >> >> >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 6 0 R >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 7 0 R >>", kFont,
                          test::StreamObject("", Shown("(Direct 1)")), test::StreamObject("", Shown("(Direct 2)"))}));
    // The font's name escaped too: readers find Helvetica only where the copy is exact.
    write("Names", Written("5 0 R", 1,
                           {Page("6 0 R", " /ZorvName /A#20name /ZorvNames [/x#28y /#41]"),
                            test::StreamObject("", Shown("(Escaped names)"))},
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helv#65tica /Encoding /WinAnsiEncoding >>"));
  }
  static void TearDownTestSuite() {
    delete fixtures_;
    fixtures_ = nullptr;
  }
  static std::string Fixture(const std::string& name) { return fixtures_->file(name + ".pdf"); }

  // The plain documents, each appended the same by both ways.
  struct Source {
    const char* name;
    std::string file;
    Texts texts;       // its pages'
    std::string once;  // what each update holds exactly once; empty when nothing
    std::string none;  // what no update holds; empty when nothing
    // Whether both trays hold the same objects: the library makes an
    // inherited dictionary or array an object of its own, shared by the pages.
    bool sameObjects = true;
  };
  static std::vector<Source> PlainSources() {
    return {
        {"Ghostscript's text with parentheses and backslashes",
         Fixture("Text"),
         {"Page 1 (of 3) C:\\tmp", "Page 2 (of 3) a\\b", "Page 3 (of 3) )("},
         "",
         ""},
        {"Ghostscript's picture", Fixture("Picture"), {"Picture 1"}, "/Subtype /Image", ""},
        {"a document of two updates",
         Fixture("Updated"),
         {"Page 1 (of 3) C:\\tmp", "Page 2 (of 3) a\\b", "Page 3 (of 3) )(", "Tray 1", "Tray 2"},
         "",
         ""},
        {"an indirect and a direct /Length", Fixture("Lengths"), {"Indirect length", "Direct length"}, "", ""},
        {"CR LF after \"stream\"", Fixture("CrLf"), {"Carriage return"}, "", ""},
        {"references to missing objects", Fixture("Missing"), {"Missing object"}, "", "4321 0 R"},
        {"pages sharing their resources", Fixture("Shared"), {"Shared 1", "Shared 2"}, "/ProcSet", ""},
        {"a page tree of nodes under nodes", Fixture("Nested"), {"Nested 1", "Nested 2", "Nested 3"}, "", ""},
        {"escapes in strings", Fixture("Strings"), {"Paren (x) back\\slash Caf\xc3\xa9"}, "", ""},
        {"escapes in names", Fixture("Names"), {"Escaped names"}, "/A#20name", ""},
        {"attributes inherited from nodes above",
         Fixture("Inherited"),
         {"Inherited 1", "Inherited 2", "Inherited 3"},
         "/ProcSet",
         "",
         false},
        {"resources inherited as a dictionary", Fixture("InheritedDirect"), {"Direct 1", "Direct 2"}, "", "", false},
    };
  }

  // Pages and trays the plain reading must leave to the PDF library.
  struct Decline {
    const char* name;
    std::string source;   // the new pages' bytes
    std::string tray;     // the tray's bytes; empty: Ghostscript's tray
    bool plainPageTree;   // whether that file's page tree is plain all the same (the tray's where given)
    bool libraryAppends;  // what the PDF library does with them
  };
  static std::vector<Decline> Declines() {
    const std::string shared = ReadFile(Fixture("Shared")), tray = ReadFile(Fixture("Tray"));
    const std::string data = Shown("(Declined)"), content = test::StreamObject("", data);
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    // The file qpdf writes of `from` with the given options.
    const auto rewritten = [](const std::string& from, std::vector<std::string> options) {
      const std::string out = fixtures_->file("rewritten.pdf");
      options.insert(options.end(), {from, out});
      EXPECT_TRUE(Qpdf(options));
      return ReadFile(out);
    };
    // The entries of objects 5 and 6 swapped: each names the other's bytes.
    std::string swapped = Written("5 0 R", 1, {Page("6 0 R"), content});
    const std::size_t entries = swapped.find("xref\n0 7\n") + 9;
    swapped.replace(entries + 5 * 20, 40, swapped.substr(entries + 6 * 20, 20) + swapped.substr(entries + 5 * 20, 20));
    const std::string trayPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    return {
        {"a comment inside a page",
         Written("5 0 R", 1,
                 {"<< /Type /Page % the first\n/Parent 2 0 R /MediaBox [0 0 300 300] /Resources 3 0 R /Contents 6 0 R >>",
                  content}),
         "", false, true},
        {"a key given twice", Written("5 0 R", 1, {Page("6 0 R", " /MediaBox [0 0 200 200]"), content}), "", false,
         true},
        {"a /Length past the stream's end",
         Written("5 0 R", 1,
                 {Page("6 0 R"), "<< /Length " + std::to_string(data.size() + 5) + " >>\nstream\n" + data +
                                     "\nendstream"}),
         "", true, true},
        {"a /Length that is the stream itself",
         Written("5 0 R", 1, {Page("6 0 R"), "<< /Length 6 0 R >>\nstream\n" + data + "\nendstream"}), "", true,
         true},
        {"entries naming each other's objects", swapped, "", false, true},
        {"a size past the highest object", Edited(shared, "/Size 9", "/Size 10"), "", false, true},
        {"a page reached twice", Written("5 0 R 5 0 R", 2, {Page("6 0 R"), content}), "", false, true},
        {"a cross-reference stream", rewritten(Fixture("Shared"), {"--object-streams=generate"}), "", false, true},
        {"encrypted pages",
         rewritten(Fixture("Shared"), {"--encrypt", "", "owner", "128", "--use-aes=y", "--"}), "", false, false},
        {"pages of a newer version than the tray", WithVersion(shared, "2.0"), "", true, false},
        {"a tray whose root counts a page too many", shared, Edited(tray, "/Count 2", "/Count 3"), false, false},
        {"a tray whose root holds resources", shared,
         WithVersion(test::BuildPdf({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /ProcSet [/PDF] >> >>",
                                     trayPage}),
                     "1.7"),
         true, false},
        {"a tray whose root turns its pages", shared,
         WithVersion(test::BuildPdf({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 90 >>", trayPage}), "1.7"),
         true, false},
        {"a tray with a comment in its root", shared,
         WithVersion(test::BuildPdf({catalog, "<< /Type /Pages % the root\n/Kids [3 0 R] /Count 1 >>", trayPage}), "1.7"),
         false, true},
        {"a tray ending in a cross-reference stream", shared,
         rewritten(Fixture("Tray"), {"--object-streams=generate"}), false, false},
    };
  }

  // A fresh copy of a fixture.
  std::string Copy(const std::string& from, const std::string& name) {
    const std::string to = temp_.file(name);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
  }

  static test::TempFolder* fixtures_;
  test::TempFolder temp_;
};
test::TempFolder* PlainFiles::fixtures_ = nullptr;

// Each plain document, appended twice behind a Ghostscript tray, gives the
// tray the PDF library gives: the same pages, the same objects.
TEST_F(PlainFiles, APlainDocumentIsAppendedAsThePdfLibraryAppendsIt) {
  const Texts trayTexts = PageTexts(Fixture("Tray"));
  ASSERT_EQ(trayTexts, (Texts{"Tray 1", "Tray 2"}));
  for (const Source& s : PlainSources()) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(PageTexts(s.file), s.texts) << "the fixture shows other pages";
    const std::string plainTray = Copy(Fixture("Tray"), "plain.pdf"), libraryTray = Copy(Fixture("Tray"), "library.pdf");
    Texts expected = trayTexts;
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      const std::string before = ReadFile(plainTray);
      const std::optional<AppendOutcome> r = plain::AppendPlainPages(plainTray, s.file, kInfo);
      ASSERT_TRUE(r) << "not taken as plain";
      ASSERT_TRUE(r->Appended) << r->Why;
      const AppendOutcome q = LoadedPdf().AppendPagesInPlace(libraryTray, {s.file, ""}, kInfo);
      ASSERT_TRUE(q.Appended) << q.Why;
      expected.insert(expected.end(), s.texts.begin(), s.texts.end());
      EXPECT_EQ(r->PageCount, static_cast<int>(expected.size()));
      EXPECT_EQ(q.PageCount, r->PageCount);
      const std::string after = ReadFile(plainTray);
      ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the earlier bytes changed";
      const std::string update = after.substr(before.size());
      if (!s.once.empty()) {
        EXPECT_EQ(Occurrences(update, s.once), 1u) << s.once;
      }
      if (!s.none.empty()) {
        EXPECT_EQ(update.find(s.none), std::string::npos) << s.none;
      }
    }
    EXPECT_EQ(QpdfProblems(plainTray), "");
    EXPECT_EQ(QpdfProblems(libraryTray), "");
    EXPECT_EQ(QpdfPageCount(plainTray), static_cast<int>(expected.size()));
    EXPECT_EQ(QpdfPageCount(libraryTray), static_cast<int>(expected.size()));
    EXPECT_EQ(PageTexts(plainTray), expected);
    EXPECT_EQ(PageTexts(libraryTray), expected);
    Texts boxes = PageBoxes(Fixture("Tray"));
    const Texts sourceBoxes = PageBoxes(s.file);
    for (int round = 1; round <= 2; ++round) boxes.insert(boxes.end(), sourceBoxes.begin(), sourceBoxes.end());
    EXPECT_EQ(PageBoxes(plainTray), boxes);
    EXPECT_EQ(PageBoxes(libraryTray), boxes);
    EXPECT_EQ(plain::PlainPageCount(plainTray), std::optional<int>(static_cast<int>(expected.size())));
    if (s.sameObjects) {
      const std::string plainObjects = Renumbered(plainTray);
      ASSERT_FALSE(plainObjects.empty());
      EXPECT_TRUE(plainObjects == Renumbered(libraryTray)) << "the trays hold other objects";
    }
  }
}

// Ghostscript writes "/Rotate 0" on the root of every page tree: it turns
// no page, so such a tray takes new pages in place, both ways alike.
TEST_F(PlainFiles, ATrayWhoseRootTurnsNothingTakesPagesInPlace) {
  const std::string bytes = WithVersion(
      test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 0 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}),
      "1.7");
  const std::string plainTray = temp_.file("turned-plain.pdf"), libraryTray = temp_.file("turned-library.pdf");
  test::WriteFile(plainTray, bytes);
  test::WriteFile(libraryTray, bytes);
  for (const std::string& source : {Fixture("Text"), Fixture("Inherited")}) {
    SCOPED_TRACE(source);
    const std::optional<AppendOutcome> r = plain::AppendPlainPages(plainTray, source, kInfo);
    ASSERT_TRUE(r && r->Appended) << "not appended in place";
    const AppendOutcome q = LoadedPdf().AppendPagesInPlace(libraryTray, {source, ""}, kInfo);
    ASSERT_TRUE(q.Appended) << q.Why;
    EXPECT_EQ(q.PageCount, r->PageCount);
  }
  EXPECT_EQ(QpdfProblems(plainTray), "");
  Texts boxes = PageBoxes(plainTray);
  EXPECT_EQ(boxes, PageBoxes(libraryTray));
  Texts expected = PageBoxes(Fixture("Text"));
  const Texts inherited = PageBoxes(Fixture("Inherited"));
  expected.insert(expected.begin(), boxes.front());
  expected.insert(expected.end(), inherited.begin(), inherited.end());
  EXPECT_EQ(boxes, expected) << "a page turned or lost its boxes";
}

// What is not plain, in the pages or in the tray, is left to the PDF
// library untouched; the program's append then does what the library does.
TEST_F(PlainFiles, WhatIsNotPlainIsLeftUntouchedToThePdfLibrary) {
  for (const Decline& c : Declines()) {
    SCOPED_TRACE(c.name);
    const std::string source = temp_.file("source.pdf");
    test::WriteFile(source, c.source);
    const std::string trayBytes = c.tray.empty() ? ReadFile(Fixture("Tray")) : c.tray;
    const std::string tray = temp_.file("tray.pdf"), publicTray = temp_.file("public.pdf"),
                      libraryTray = temp_.file("library.pdf");
    for (const std::string& t : {tray, publicTray, libraryTray}) test::WriteFile(t, trayBytes);

    EXPECT_FALSE(plain::AppendPlainPages(tray, source, kInfo).has_value());
    EXPECT_TRUE(ReadFile(tray) == trayBytes) << "the tray is not as it was";

    const std::string publicResult = SummaryOf([&] { return AppendPagesInPlace(publicTray, {source, ""}, kInfo); });
    const std::string libraryResult =
        SummaryOf([&] { return LoadedPdf().AppendPagesInPlace(libraryTray, {source, ""}, kInfo); });
    EXPECT_EQ(publicResult, libraryResult);
    EXPECT_EQ(publicResult.rfind("appended", 0) == 0, c.libraryAppends) << publicResult;
    EXPECT_TRUE(ReadFile(publicTray) == ReadFile(libraryTray)) << "the trays differ";
  }
}

// The job program counts plain files itself: its count must be qpdf's, and
// a file whose page tree it cannot read to the letter is qpdf's to count.
TEST_F(PlainFiles, PageCountsOfPlainFilesAreQpdfsAndOtherFilesAreLeftToQpdf) {
  for (const Source& s : PlainSources()) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(plain::PlainPageCount(s.file), std::optional<int>(static_cast<int>(s.texts.size())));
    EXPECT_EQ(QpdfPageCount(s.file), static_cast<int>(s.texts.size()));
  }
  for (const Decline& c : Declines()) {
    SCOPED_TRACE(c.name);
    const std::string file = temp_.file("counted.pdf");
    test::WriteFile(file, c.tray.empty() ? c.source : c.tray);
    // A page tree read to the letter counts what qpdf counts, whatever lies elsewhere.
    if (c.plainPageTree) {
      EXPECT_EQ(plain::PlainPageCount(file), std::optional<int>(QpdfPageCount(file)));
    } else {
      EXPECT_EQ(plain::PlainPageCount(file), std::nullopt);
    }
  }
}

// The information qpdf reads back is what was given, whatever its characters;
// an append that leaves it as it was adds no object for it.
TEST_F(PlainFiles, DocumentInformationReadsBackExactlyAndIsWrittenOnlyWhenItChanges) {
  const std::string tray = Copy(Fixture("Tray"), "info.pdf");
  const Info given = {{"Title", R"(Invoice (draft \ C:\)"},
                      {"Author", "Caf\xc3\xa9 \xe2\x98\x95"},
                      {"Subject", "\xf0\x9f\x98\x80 grin"},
                      {"Keywords", "tab\there"}};
  const struct {
    const char* name;
    Info info;
    bool sameAsBefore;
  } cases[] = {
      {"new information", given, false},
      {"the same again", given, true},
      {"the same in another order", {given[3], given[2], given[1], given[0]}, true},
      {"a value changed", {given[0], given[1], given[2], {"Keywords", "tab\tthere)"}}, false},
      {"a key fewer", {given[0], given[1], given[2]}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = ReadFile(tray), infoBefore = InfoObject(tray);
    const std::optional<AppendOutcome> r = plain::AppendPlainPages(tray, Fixture("Shared"), c.info);
    ASSERT_TRUE(r && r->Appended);
    const std::string update = ReadFile(tray).substr(before.size());
    if (c.sameAsBefore) {
      EXPECT_EQ(InfoObject(tray), infoBefore);
      EXPECT_EQ(update.find("/Title"), std::string::npos) << "the information was written again";
    } else {
      EXPECT_NE(InfoObject(tray), infoBefore);
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [key, value] : c.info) expected.emplace_back("/" + key, value);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(QpdfInfo(tray), expected);
  }
  EXPECT_EQ(QpdfProblems(tray), "");
  // Information the PDF library wrote (it writes what it can in
  // PDFDocEncoding) is the same information too.
  const std::string libraryTray = Copy(Fixture("Tray"), "library-info.pdf");
  Info accented = given;
  accented.emplace_back("Company", "M\xc3\xbcller & Fils");
  ASSERT_TRUE(LoadedPdf().AppendPagesInPlace(libraryTray, {Fixture("Shared"), ""}, accented).Appended);
  const std::string libraryInfo = InfoObject(libraryTray), libraryBytes = ReadFile(libraryTray);
  ASSERT_TRUE(plain::AppendPlainPages(libraryTray, Fixture("Shared"), accented).value_or(AppendOutcome()).Appended);
  EXPECT_EQ(InfoObject(libraryTray), libraryInfo)
      << "the library wrote "
      << testing::PrintToString(
             ProgramOutput({"qpdf", "--show-object=" + libraryInfo.substr(0, libraryInfo.find(' ')), libraryTray}));
  EXPECT_EQ(ReadFile(libraryTray).find("/Title", libraryBytes.size()), std::string::npos) << "the information was written again";
  // A value that is no UTF-8 is not written: nothing is.
  const std::string before = ReadFile(tray);
  EXPECT_FALSE(plain::AppendPlainPages(tray, Fixture("Shared"), {{"Title", "Caf\xe9"}}).has_value());
  EXPECT_TRUE(ReadFile(tray) == before);
}

// A plain document takes new information behind its own bytes as the PDF
// library writes it: the same objects, the same information, whatever the
// document held before.
TEST_F(PlainFiles, NewInformationIsWrittenAsThePdfLibraryWritesIt) {
  const std::string page = Written("5 0 R", 1, {Page("6 0 R"), test::StreamObject("", Shown("(Informed)"))});
  const std::string withInfo = Edited(page, "/Root 1 0 R >>", "/Root 1 0 R /Info 7 0 R >>");
  const std::string everyKind = test::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
       "<< /Font << /F1 4 0 R >> /ProcSet [/PDF /Text] >>", kFont, Page("6 0 R"),
       test::StreamObject("", Shown("(Informed)")),
       R"(<< /Title (Old \(title\) \\ C:\\) /Author <FEFF00E9> /Trapped /False /ZorvList [1 2.5 (x) 5 0 R])"
       R"( /ZorvGone null /My#20Key (spaced) /CreationDate (D:20200101000000Z) >>)"});
  const struct {
    const char* name;
    std::string document;
  } cases[] = {
      {"Ghostscript's document", ReadFile(Fixture("Text"))},
      {"a document of two updates", ReadFile(Fixture("Updated"))},
      {"a document without information", page},
      {"information of every kind", Edited(everyKind, "/Root 1 0 R >>", "/Root 1 0 R /Info 7 0 R >>")},
      {"information in the trailer itself", Edited(page, "/Root 1 0 R >>", "/Root 1 0 R /Info << /Title (Direct) >> >>")},
      {"information named but missing", withInfo},
  };
  // Text the library writes in PDFDocEncoding is written as UTF-16 here: the
  // same text, other bytes. ASCII text gives the same objects.
  const Info ascii = {{"Title", R"(Invoice (draft) \ C:\)"}, {"Producer", "Scrivane ZORV"}, {"My Key", "new"}};
  const Info accented = {{"Title", "Caf\xc3\xa9 M\xc3\xbcller"}, {"My Key", "new \xf0\x9f\x98\x80"}};
  for (const auto& c : cases) {
    for (const Info* given : {&ascii, &accented}) {
      SCOPED_TRACE(c.name + std::string(given == &ascii ? ", ASCII" : ", accented"));
      const std::string source = temp_.file("informed.pdf"), plainOut = temp_.file("plain-informed.pdf"),
                        libraryOut = temp_.file("library-informed.pdf");
      test::WriteFile(source, c.document);
      std::unique_ptr<plain::PlainPdf> pdf = plain::PlainPdf::Open(source, plain::PlainPdf::Reading::Windows);
      ASSERT_TRUE(pdf) << "not taken as plain";
      const std::optional<std::string> tail = plain::InfoUpdate(*pdf, *given);
      if (std::string(c.name) == "information named but missing") {
        // A reference to nothing is the library's to decide.
        EXPECT_FALSE(tail.has_value());
        continue;
      }
      ASSERT_TRUE(tail) << "declined";
      ASSERT_TRUE(WriteWithInfoUpdate({source, ""}, *given, plainOut));
      EXPECT_TRUE(ReadFile(plainOut) == c.document + *tail) << "not the plain update behind the document's bytes";
      ASSERT_TRUE(LoadedPdf().WriteWithInfoUpdate({source, ""}, *given, libraryOut));
      EXPECT_EQ(QpdfProblems(plainOut), "");
      EXPECT_EQ(QpdfInfo(plainOut), QpdfInfo(libraryOut));
      EXPECT_EQ(PageTexts(plainOut), PageTexts(source));
      if (given == &ascii) {
        const std::string plainObjects = Renumbered(plainOut);
        ASSERT_FALSE(plainObjects.empty());
        EXPECT_TRUE(plainObjects == Renumbered(libraryOut)) << "the documents hold other objects";
      }
    }
  }
}

// What the plain update does not take is the library's: the public call
// then writes what the library writes, or fails as it fails.
TEST_F(PlainFiles, InformationThePlainUpdateDeclinesIsTheLibrarys) {
  const std::string content = test::StreamObject("", Shown("(Declined)"));
  const std::string page = Written("5 0 R", 1, {Page("6 0 R"), content});
  const std::string crossReferenceStream = temp_.file("stream.pdf"), encrypted = temp_.file("encrypted.pdf");
  ASSERT_TRUE(Qpdf({"--object-streams=generate", Fixture("Text"), crossReferenceStream}));
  ASSERT_TRUE(Qpdf({"--encrypt", "", "owner", "128", "--use-aes=y", "--", Fixture("Text"), encrypted}));
  const struct {
    const char* name;
    std::string document;
    Info given;
  } cases[] = {
      {"a cross-reference stream", ReadFile(crossReferenceStream), kInfo},
      {"an encrypted document", ReadFile(encrypted), kInfo},
      {"a value that is a reference",
       Edited(Written("5 0 R", 1, {Page("6 0 R"), content, "<< /Title 8 0 R >>", "(Referenced)"}), "/Root 1 0 R >>",
              "/Root 1 0 R /Info 7 0 R >>"),
       kInfo},
      {"a value that is no UTF-8", page, {{"Title", "Caf\xe9"}}},
      {"a root that is no reference", Edited(page, "/Root 1 0 R", "/Root << /Type /Catalog /Pages 2 0 R >>"), kInfo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = temp_.file("declined.pdf"), publicOut = temp_.file("public-declined.pdf"),
                      libraryOut = temp_.file("library-declined.pdf");
    test::WriteFile(source, c.document);
    std::unique_ptr<plain::PlainPdf> pdf = plain::PlainPdf::Open(source, plain::PlainPdf::Reading::Windows);
    EXPECT_FALSE(pdf && plain::InfoUpdate(*pdf, c.given).has_value());
    fs::remove(publicOut);
    fs::remove(libraryOut);
    const bool publicWritten = WriteWithInfoUpdate({source, ""}, c.given, publicOut);
    EXPECT_EQ(publicWritten, LoadedPdf().WriteWithInfoUpdate({source, ""}, c.given, libraryOut));
    if (publicWritten) {
      EXPECT_TRUE(ReadFile(publicOut) == ReadFile(libraryOut)) << "the documents differ";
    }
  }
}

// A null value is no value: a page (or node) with "/Rotate null" or
// "/Resources null" takes them from the nodes above, as readers and the PDF
// library take it, so the page appended alone must have them.
TEST_F(PlainFiles, ANullAttributeIsInheritedFromAbove) {
  const std::string source = temp_.file("null.pdf"), tray = Copy(Fixture("Tray"), "null-tray.pdf"),
                    libraryTray = Copy(Fixture("Tray"), "null-library.pdf");
  test::WriteFile(source,
                  test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Rotate 90 /Resources 7 0 R >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Rotate null /Contents 9 0 R >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources null /Contents 10 0 R >>",
                                  "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 1 /Rotate null >>",
                                  "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 300 300] /Contents 11 0 R >>",
                                  "<< /Font << /F1 8 0 R >> >>", kFont, test::StreamObject("", Shown("(Null 1)")),
                                  test::StreamObject("", Shown("(Null 2)")), test::StreamObject("", Shown("(Null 3)"))}));
  ASSERT_EQ(PageTexts(source), (Texts{"Null 1", "Null 2", "Null 3"}));
  ASSERT_EQ(test::PageRotations(source), (std::vector<int>{90, 90, 90}));
  const std::optional<AppendOutcome> r = plain::AppendPlainPages(tray, source, kInfo);
  ASSERT_TRUE(r && r->Appended);
  ASSERT_TRUE(LoadedPdf().AppendPagesInPlace(libraryTray, {source, ""}, kInfo).Appended);
  for (const std::string& t : {libraryTray, tray}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(PageTexts(t), (Texts{"Tray 1", "Tray 2", "Null 1", "Null 2", "Null 3"}));
    EXPECT_EQ(test::PageRotations(t), (std::vector<int>{0, 0, 90, 90, 90}));
  }
}

// An object is read a few KiB at a time: a stream's dictionary whose CR LF
// falls across the end of the first read is read on, not declined.
TEST_F(PlainFiles, AStreamWhoseLineEndFallsAcrossTheFirstReadIsTaken) {
  const std::string data = Shown("(Long dictionary)");
  const std::string head = "6 0 obj\n<< /Length " + std::to_string(data.size()) + " /ZorvPad (", tail = ") >>\nstream";
  for (int shift : {-1, 0, 1}) {
    SCOPED_TRACE(shift);
    // The CR after "stream" at the last byte of the first 4096, and a byte before and after.
    const std::size_t pad = static_cast<std::size_t>(4095 + shift) - head.size() - tail.size();
    const std::string object = head.substr(8) + std::string(pad, 'x') + tail + "\r\n" + data + "\r\nendstream";
    const std::string source = temp_.file("long.pdf");
    test::WriteFile(source, Written("5 0 R", 1, {Page("6 0 R"), object}));
    const std::string bytes = ReadFile(source);
    ASSERT_EQ(bytes.find("stream\r\n") + 6 - bytes.find("6 0 obj\n"), static_cast<std::size_t>(4095 + shift));
    const std::string tray = Copy(Fixture("Tray"), "long-tray.pdf");
    const std::optional<AppendOutcome> r = plain::AppendPlainPages(tray, source, kInfo);
    ASSERT_TRUE(r) << "not taken as plain";
    EXPECT_TRUE(r->Appended) << r->Why;
    EXPECT_EQ(QpdfProblems(tray), "");
    EXPECT_EQ(PageTexts(tray), (Texts{"Tray 1", "Tray 2", "Long dictionary"}));
  }
}

// A compact account of a value: how it was read, not only its bytes.
std::string Described(const plain::Value& v) {
  using Kind = plain::Value::Kind;
  switch (v.kind) {
    case Kind::Integer: return "i:" + std::to_string(v.Integer);
    case Kind::Reference: return "r:" + std::to_string(v.Reference.Number) + "." + std::to_string(v.Reference.Generation);
    case Kind::Array: {
      std::string out = "[";
      for (const plain::Value& item : v.Items) out += (out.size() > 1 ? " " : "") + Described(item);
      return out + "]";
    }
    case Kind::Dictionary: {
      std::string out = "<<";
      for (const auto& [key, item] : v.Entries) out += (out.size() > 2 ? " " : "") + std::string(key) + " " + Described(item);
      return out + ">>";
    }
    case Kind::Null: return "null";
    default: return std::string(v.Text);
  }
}

TEST(PlainValues, StringsReadWholeAsTheTextTheyStandFor) {
  const struct {
    const char* name;
    std::string written;
    std::optional<std::string> text;  // as TextStringUtf8 gives it
  } cases[] = {
      {"nested parentheses and escaped ones", R"((a (b) \(c\) \\ d))", R"(a (b) (c) \ d)"},
      {"an escaped closing parenthesis at the end", R"((a\)))", "a)"},
      {"octal escapes of one to three digits", R"((\101\102C\0553\7))", std::nullopt},
      {"octal escapes of printable characters", R"((\101\102C\0553))", "ABC-3"},
      {"a backslash before a line end", "(line\\\nfold)", "linefold"},
      {"a line end of CR LF", "(a\r\nb)", "a\nb"},
      {"hex digits with blanks", "<48 65 6C6c6F>", "Hello"},
      {"an odd number of hex digits", "<48656C6C6F7>", "Hellop"},
      {"UTF-16 with its mark", "<FEFF00430061006600E9>", "Caf\xc3\xa9"},
      {"a character past the first plane", "<FEFFD83DDE00>", "\xf0\x9f\x98\x80"},
      {"a high surrogate alone", "<FEFFD83D0041>", std::nullopt},
      {"a low surrogate alone", "<FEFFDE00>", std::nullopt},
      {"an odd number of UTF-16 bytes", "<FEFF0041 00>", std::nullopt},
      {"bytes of PDFDocEncoding", R"((Caf\351 \200 \240))", "Caf\xc3\xa9 \xe2\x80\xa2 \xe2\x82\xac"},
      {"a byte PDFDocEncoding leaves undefined", R"((a\237))", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.written + " ";  // the reader holds a view of them
    plain::ValueReader reader(bytes);
    const std::optional<plain::Value> v = reader.Read();
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->Is(plain::Value::Kind::String));
    EXPECT_EQ(v->Text, c.written);
    EXPECT_EQ(reader.at(), c.written.size());
    EXPECT_EQ(plain::TextStringUtf8(*v), c.text);
  }
}

TEST(PlainValues, WrittenTextStringsReadBackAsTheirTextAndOnlyUtf8IsWritten) {
  for (const std::string text : {"", "plain", R"(a (b \ c )( d\)", "Caf\xc3\xa9 \xe2\x98\x95", "\xf0\x9f\x98\x80",
                                 "tab\tand\nline", "\x7f"}) {
    SCOPED_TRACE(text);
    const std::optional<std::string> written = plain::WrittenTextString(text);
    ASSERT_TRUE(written);
    const std::string bytes = *written + " ";
    const std::optional<plain::Value> v = plain::ValueReader(bytes).Read();
    ASSERT_TRUE(v) << *written;
    EXPECT_EQ(plain::TextStringUtf8(*v), text) << *written;
  }
  for (const std::string notUtf8 : {"\xff", "a\xc3", "\xe2\x98", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80",
                                    "\xc3\x28"}) {
    SCOPED_TRACE(testing::PrintToString(notUtf8));
    EXPECT_EQ(plain::WrittenTextString(notUtf8), std::nullopt);
  }
}

TEST(PlainValues, ValuesAreReadAsAReaderTakesThemOrDeclined) {
  const struct {
    const char* name;
    std::string text;
    std::string read;  // Described; empty when declined
    bool ranOut;       // when declined: for the bytes ending, not for what they say
  } cases[] = {
      {"references and integers", "[1 0 R 2 3] ", "[r:1.0 i:2 i:3]", false},
      {"integers before a reference", "[1 0 2 0 R] ", "[i:1 i:0 r:2.0]", false},
      {"a reference of another generation", "[1 2 R] ", "[r:1.2]", false},
      {"signed integers", "[-1 0 5 0 R +3] ", "[i:-1 i:0 r:5.0 i:3]", false},
      {"a dictionary", "<</A 12 0 R/B 12/C[/D#20e (x)]/E<</F null>>>> ",
       "<</A r:12.0 /B i:12 /C [/D#20e (x)] /E <</F null>>>>", false},
      {"reals and booleans", "[1.5 -.5 4. true false] ", "[1.5 -.5 4. true false]", false},
      {"a reference to object 0", "[0 0 R] ", "", false},
      {"a reference to a negative object", "[-1 0 R] ", "", false},
      {"a comment", "<< /A 1 % note\n>> ", "", false},
      {"a brace", "{ 1 } ", "", false},
      {"a key given twice", "<< /A 1 /A 2 >> ", "", false},
      {"a key escaped where it need not be", "<< /Ty#70e /Page >> ", "", false},
      {"a key that must be escaped", "<< /My#20Key 1 >> ", "<</My#20Key i:1>>", false},
      {"one key escaped two ways", "<< /A#20b 1 /A#20#62 2 >> ", "", false},
      {"a broken escape", "<< /A#2 1 >> ", "", false},
      {"a key without a value", "<< /A >> ", "", false},
      {"a word that is no value", "[1 obj] ", "", false},
      {"a nesting deeper than any page's", std::string(70, '[') + std::string(70, ']') + " ", "", false},
      {"an array cut short", "[1 2", "", true},
      {"a string cut short", "(abc", "", true},
      {"a string whose last parenthesis is escaped", R"((abc\))", "", true},
      {"a hex string cut short", "<41", "", true},
      {"a dictionary cut short", "<< /A (x) ", "", true},
      {"a number at the end, which may go on", "12", "", true},
      {"a reference cut short", "1 0", "", true},
      {"a name at the end", "/Name", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plain::ValueReader reader(c.text);
    const std::optional<plain::Value> v = reader.Read();
    EXPECT_EQ(v ? Described(*v) : "", c.read);
    if (!v) {
      EXPECT_EQ(reader.RanOut(), c.ranOut);
    }
  }
}

}  // namespace
}  // namespace zorv::pdf
