// Extra documents and labels: the print parameters, the template fields,
// the pages and labels made from an XML data file, and their targets (a
// file, the client viewer's print jobs, a printer).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "core/core_fixture.h"
#include "delivery/print/extra_document_parameters.h"
#include "delivery/print/extra_documents.h"
#include "delivery/print/extra_documents_query.h"
#include "delivery/print/working_template.h"
#include "barcode_fixtures.h"
#include "pdf_fixtures.h"
#include "peers/private_cupsd.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

TEST(ExtraDocumentParameters, PrintersCopiesTrayAndOrientation) {
  struct Case {
    std::string parameters;
    std::vector<std::string> printers;
    int copies;
    std::string tray, orientation, header;
  };
  const Case cases[] = {
      {"alice;2\a1\a", {"alice", "2"}, 1, "", "", ""},
      {"HP\a3\aTray 2 - Landscape (260)", {"HP"}, 3, "~TTray (260)~", " -landscape ", ""},
      {"HP\a\aManual - Portrait (4)", {"HP"}, 1, "~TTray (4)~", " -portrait ", ""},
      {"/x/out.txt\a0\a/x/header.txt", {"/x/out.txt"}, 0, "", "", "/x/header.txt"},
      {"", {}, 1, "", "", ""},
  };
  for (const Case& c : cases) {
    const ExtraDocumentParameters p = ParseExtraDocumentParameters(c.parameters);
    EXPECT_EQ(p.Printers, c.printers) << c.parameters;
    EXPECT_EQ(p.Copies, c.copies) << c.parameters;
    EXPECT_EQ(p.Tray, c.tray) << c.parameters;
    EXPECT_EQ(p.Orientation, c.orientation) << c.parameters;
    EXPECT_EQ(p.HeaderFile, c.header) << c.parameters;
  }
}

TEST(ExtraDocumentParameters, EachTemplateTakesTheNextEntry) {
  struct Case {
    std::vector<std::string> entries;
    std::vector<std::pair<std::string, std::string>> targets;  // printer, client user
  };
  const Case cases[] = {
      // A name followed by a number from 0 to 4 is a client user and that printer.
      {{"alice", "2", "HP Label", "bob", "3"}, {{"2", "alice"}, {"HP Label", ""}, {"3", "bob"}, {"0", "bob"}}},
      // A one-character entry is a printer of the client user named last.
      {{"alice", "1", "4", "", "x"}, {{"1", "alice"}, {"4", "alice"}, {"", "alice"}, {"x", "alice"}}},
      {{"HP", "7"}, {{"HP", ""}, {"7", ""}, {"0", ""}, {"0", ""}}},
  };
  for (const Case& c : cases) {
    const auto targets = ExtraDocumentTargets(c.entries, 4);
    ASSERT_EQ(targets.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(targets[i].Printer, c.targets[i].first) << c.entries[0] << " #" << i;
      EXPECT_EQ(targets[i].ClientUser, c.targets[i].second) << c.entries[0] << " #" << i;
    }
  }
}

TEST(TemplateFields, RangesFirstOccurrencesAndRichText) {
  struct Case {
    std::string text, name, value;
    bool rich;
    bool filled;
    std::string result;
  };
  const Case cases[] = {
      {"%name%(1,3) and %name%", "%name%", "ABCDEF", false, true, "ABC and %name%"},
      {"%name% %name%", "%name%", "ABCDEF", false, true, "ABCDEF %name%"},
      {"[%NAME%(2,4)][%name%(5,5)]", "%name%", "ABCDEF", false, true, "[BCD][E]"},
      {"%name%(0,3) %name%", "%name%", "AB", false, true, "AB(0,3) %name%"},
      {"%name%(4,2)", "%name%", "AB", false, true, "AB(4,2)"},
      // A value holding the field and a range is not filled again.
      {"%name%(1,11)!", "%name%", "%name%(1,11)", false, true, "%name%(1,11!"},
      {"{\\b %name%}", "%name%", "{\\x} \xC3\xA4\n", true, true, "{\\b \\{\\\\x\\} \\u228?\\line }"},
      {"%other%", "%name%", "x", false, false, "%other%"},
  };
  for (const Case& c : cases) {
    WorkingTemplate t{c.text, c.rich};
    EXPECT_EQ(FillTemplateField(t, c.name, c.value), c.filled) << c.text;
    EXPECT_EQ(t.Text, c.result) << c.text;
  }
  WorkingTemplate t{"%a% %a%(1,1) %a%", false};
  EXPECT_TRUE(FillFirstTemplateField(t, "%a%", "xy"));
  EXPECT_EQ(t.Text, "xy %a%(1,1) %a%");
  FillEveryTemplateField(t, "%a%", "xy");
  EXPECT_EQ(t.Text, "xy x xy");
}

// A job of alice with the form variables name and city exported as record
// fields, and a data file of records.
class ExtraDocuments : public CoreTest {
 protected:
  ExtraDocuments() {
    rt.job.folders.PortTempFolder = home.file("ZORVTemp/port01");
    fs::create_directories(rt.job.folders.PortTempFolder);
    fs::create_directories(home.file("userdata/alice"));
    rt.job.identity.JobOwnerLower = "alice";
    rt.job.identity.VariablesOwner = "alice";
    rt.job.identity.JobDescriptionPlain = "Invoice 42";
    rt.job.VariableDefinitions.resize(kVariableSlots);
    rt.job.CapturedVariables.resize(kCapturedSlots);
    for (auto [n, name] : {std::pair{1, "name"}, std::pair{2, "city"}}) {
      rt.job.VariableDefinitions[n].Name = name;
      rt.job.VariableDefinitions[n].Xml = true;
    }
    rt.settings.set(TextSetting::Named("Printer2.Text"), "Label Printer");
    rt.settings.set(TextSetting::Named("Printer5.Text"), "Small Labels");
  }

  // <data> with header leaves, then one <record> per entry of `records`.
  std::string DataFile(const std::vector<std::pair<std::string, std::string>>& header,
                       const std::vector<std::vector<std::pair<std::string, std::string>>>& records) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>";
    for (const auto& [name, value] : header) xml += "<" + name + ">" + value + "</" + name + ">";
    for (const auto& record : records) {
      xml += "<record>";
      for (const auto& [name, value] : record) xml += "<" + name + ">" + value + "</" + name + ">";
      xml += "</record>";
    }
    const std::string file = home.file("data.xml");
    WriteFile(file, xml + "</data>\n");
    return file;
  }
  std::string Template(const std::string& name, const std::string& text) {
    WriteFile(home.file(name), text);
    return home.file(name);
  }
  // A 10 x 5.5 cm label with `slots` places for a record.
  static std::string LabelRtf(int slots) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\paperw5669\\paperh3118\\margl0\\margr0\\margt0"
                      "\\margb0\n";
    for (int i = 0; i < slots; ++i) rtf += "{\\f0\\fs16 Label %label%: %name% in %city%\\par}\n";
    return rtf + "}\n";
  }
  static std::vector<std::vector<std::pair<std::string, std::string>>> People(int count) {
    std::vector<std::vector<std::pair<std::string, std::string>>> records;
    for (int i = 1; i <= count; ++i) records.push_back({{"name", "Person" + std::to_string(i)}, {"city", "Town"}});
    return records;
  }
};

TEST_F(ExtraDocuments, SevenRecordsAtThreeLabelsASheetGiveThreeLabelSizedPages) {
  const std::string data = DataFile({}, People(7));
  const std::string labels = home.file("out/labels.pdf");
  PrintExtraDocuments(rt, rt.job, data, Template("label.rtf", LabelRtf(3)), "Invoice 42 - Invoice", labels + "\a1\a",
                      "");
  ASSERT_TRUE(fs::exists(labels));
  const std::string info = ProgramOutput({"pdfinfo", labels});
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       283.45 x 155.9 pts"), std::string::npos) << info;
  const std::vector<std::string> pages = PageTexts(labels);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NE(pages[0].find("Person1"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("Person3"), std::string::npos) << pages[0];
  EXPECT_NE(pages[2].find("Person7"), std::string::npos) << pages[2];
  EXPECT_EQ(pages[2].find("%"), std::string::npos) << "unused slots are emptied: " << pages[2];
  EXPECT_EQ(rt.job.OutputPageCount, 3);
}

TEST_F(ExtraDocuments, LabelTextInABarcodeVariablesColourBecomesItsBarcode) {
  // Variable 3 is a Code 128 barcode for labels, shown in dark red.
  VariableDefinition& code = rt.job.VariableDefinitions[3];
  code.Name = "code";
  code.Colour = 200;
  code.BarcodePrefix = "barlabel:code128:2:80:lt:0";
  rt.job.CapturedVariables[3] = "4711";
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red200\\green0\\blue0;}"
                          "\\paperw5669\\paperh3118\\margl200\\margr0\\margt200\\margb0\n"
                          "{\\f0\\fs16 Label %label%: %name%\\par}\n{\\f0\\fs48\\cf1 CODE 4711\\par}\n}\n";
  const std::string labels = home.file("out/labels.pdf");
  PrintExtraDocuments(rt, rt.job, DataFile({}, People(2)), Template("label.rtf", rtf), "T", labels + "\a1\a", "");
  ASSERT_EQ(QpdfPageCount(labels), 2);
  EXPECT_EQ(ZbarimgPage(labels, 1), "CODE-128:4711\n");
  EXPECT_EQ(ZbarimgPage(labels, 2), "CODE-128:4711\n");
  EXPECT_NE(PageTexts(labels)[1].find("Person2"), std::string::npos) << "the label's own text stays";
  EXPECT_TRUE(rt.job.BarcodeCommandList.empty()) << "each label uses its barcodes up";
}

TEST_F(ExtraDocuments, PrinterNumbersBecomeViewerJobsWithTheirMarker) {
  struct Case {
    std::string printers;
    std::string printer;  // as the job line names it
  };
  const Case cases[] = {
      {"alice;2", "Label Printer[2]"},
      {"5", "Small Labels[0]"},  // the label printer: the marker the viewer resolves
  };
  const std::string data = DataFile({}, People(1));
  int job = 0;
  for (const Case& c : cases) {
    PrintExtraDocuments(rt, rt.job, data, Template("label.rtf", LabelRtf(1)), "T", c.printers + "\a1\a", "");
    char base[16];
    std::snprintf(base, sizeof base, "%06d", ++job);
    const std::string folder = home.file("userdata/alice/Print/");
    ASSERT_TRUE(fs::exists(folder + base + ".pdf")) << c.printers;
    const std::string line = ReadFile(folder + base + ".txt");
    EXPECT_EQ(line, "-ghostscript \"../common/gswin32x.exe\" -color -printer \"" + c.printer +
                        "\" -title \"Invoice 42 (Extra Document)\" -copies 1 \"Print/" + base + ".pdf\"\r\n");
  }
}

TEST_F(ExtraDocuments, CopiesAndLabelsOfPlainTextTemplates) {
  const std::string tmpl = Template("slip.txt", "Slip %label%/%from% %name%\n");
  const std::string out = home.file("out/slips.txt");
  // One record a page: a "copies" child sets the labels of its page, 0 none.
  PrintExtraDocuments(rt, rt.job,
                      DataFile({}, {{{"name", "A"}, {"copies", "2"}}, {{"name", "B"}}, {{"name", "C"}, {"copies", "0"}}}),
                      tmpl, "T", out + "\a1\a", "");
  EXPECT_EQ(ReadFile(out), "Slip 1/2 A\nSlip 2/2 A\nSlip 1/1 B\n");
  // A "copies" leaf of 0 prints nothing of the template; one of 2 prints each page twice.
  fs::remove(out);
  PrintExtraDocuments(rt, rt.job, DataFile({{"copies", "0"}}, {{{"name", "A"}}}), tmpl, "T", out + "\a1\a", "");
  EXPECT_FALSE(fs::exists(out));
  PrintExtraDocuments(rt, rt.job, DataFile({{"copies", "2"}}, {{{"name", "A"}}}), tmpl, "T", out + "\a1\a", "");
  EXPECT_EQ(ReadFile(out), "Slip 1/1 A\nSlip 1/1 A\n");
}

TEST_F(ExtraDocuments, PlainTextTargetsStayInTheirFolders) {
  // Header fields fill every occurrence, with ranges.
  const std::string tmpl = Template("slip.txt", "%customer%(1,3) %customer% %name%\n");
  const std::string data = DataFile({{"customer", "ACME Ltd"}}, {{{"name", "A"}}});
  // A document value in the target's name cannot add folders.
  rt.job.CapturedVariables[1] = "../../escaped";
  PrintExtraDocuments(rt, rt.job, data, tmpl, "T", home.file("out/%name%.txt") + "\a1\a", "");
  EXPECT_EQ(ReadFile(home.file("out/.._.._escaped.txt")), "ACM ACME Ltd A\n");
  EXPECT_FALSE(fs::exists(home.file("escaped.txt")));

  // A client printer number: a tab job with the text as its companion.
  PrintExtraDocuments(rt, rt.job, data, tmpl, "Invoice 42 - Invoice", "alice;1\a1\a", "");
  EXPECT_EQ(ReadFile(home.file("userdata/alice/Print/000001.rtf")), "ACM ACME Ltd A\n");
  EXPECT_EQ(ReadFile(home.file("userdata/alice/Print/000001.txt")), "Invoice 42 - Invoice - slip.txt\ttxt\t1");

  // A new file starts with the header file; an existing one is added to.
  WriteFile(home.file("header.txt"), "HEADER\n");
  const std::string out = home.file("out/with-header.txt");
  for (int i = 0; i < 2; ++i)
    PrintExtraDocuments(rt, rt.job, data, tmpl, "T", out + "\a1\a" + home.file("header.txt"), "");
  EXPECT_EQ(ReadFile(out), "HEADER\nACM ACME Ltd A\nACM ACME Ltd A\n");
}

TEST_F(ExtraDocuments, QueryRowsFillThePlacesOfEachPage) {
  ExtraDocumentPrint print;
  print.Target.Printer = home.file("out/rows.txt");
  print.Query = true;
  ExtraDocumentPages pages(rt, rt.job, print, false);
  // Two places a page; the third row starts page 2. The page takes the
  // copies of its last row, the footer of the row that ends it.
  QueryRecords rows;
  rows.Columns = {"name", "copies", "f_total"};
  rows.Rows = {{"A", "", ""}, {"B", "2", ""}, {" C ", "", "9"}};
  FillTemplateFromRows(pages, WorkingTemplate{"[%name%][%name%] total %f_total%\n", false}, rows, 1);
  EXPECT_EQ(ReadFile(home.file("out/rows.txt")), "[A][B] total 9\n[A][B] total 9\n[C][] total 9\n");
}

class ExtraDocumentsPrinted : public ExtraDocuments {
 protected:
  static void SetUpTestSuite() {
    cups_ = new PrivateCupsd;
    if (!cups_->failure().empty()) return;
    ASSERT_TRUE(cups_->AddDriverQueue("Labels", "Label printer", kTrayPpd));
    ASSERT_TRUE(cups_->AddCaptureQueue("rawlabels"));
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    if (!cups_->failure().empty()) GTEST_SKIP() << cups_->failure();
  }
  static PrivateCupsd* cups_;
};
PrivateCupsd* ExtraDocumentsPrinted::cups_ = nullptr;

TEST_F(ExtraDocumentsPrinted, RichTextGoesToThePrinterWithTrayAndOrientation) {
  PrintExtraDocuments(rt, rt.job, DataFile({}, People(1)), Template("label.rtf", LabelRtf(1)), "T",
                      "Label printer\a2\aTray 2 - Landscape (3)", "");
  PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(cups_->WaitForJob(1, job));
  EXPECT_EQ(job.Title, "Invoice 42 (Extra Document)");
  EXPECT_EQ(job.Copies, "1") << "each copy is a print of its own";
  const std::string options = " " + job.Options + " ";
  EXPECT_NE(options.find(" InputSlot=Tray2 "), std::string::npos) << job.Options;
  EXPECT_NE(options.find(" orientation-requested=4 "), std::string::npos) << job.Options;
  ASSERT_TRUE(cups_->WaitForJob(2, job));

  // Plain text goes raw, byte for byte; a printer that takes nothing raises.
  PrintExtraDocuments(rt, rt.job, DataFile({}, People(1)), Template("slip.txt", "Slip %name%\r\n"), "Slip",
                      "rawlabels\a1\a", "");
  ASSERT_TRUE(cups_->WaitForJob(3, job));
  EXPECT_EQ(job.Bytes, "Slip Person1\r\n");
  EXPECT_EQ(job.Title, "Slip - slip.txt");
  EXPECT_THROW(PrintExtraDocuments(rt, rt.job, DataFile({}, People(1)), Template("label.rtf", LabelRtf(1)), "T",
                                   "Nowhere printer\a1\a", ""),
               std::exception);
}

}  // namespace
}  // namespace zorv::test
