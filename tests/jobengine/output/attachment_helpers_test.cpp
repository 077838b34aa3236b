/*
 * Pins the exact text that the attachment helpers return: page lists turned into ranges, wildcard
 * lines expanded into files, and attachment lists split into joined and separate files. The tests
 * write real files under the fixture's home folder, set job fields and settings directly, then
 * compare whole strings, so trailing blanks, TABs and line ends are part of the contract. A
 * refused file shows up as a gap in the result plus a log line, which is why several tests read
 * the log too. Settings and job fields stay as they are until the test ends, so the order of the
 * steps inside a test matters.
 */
#include "jobengine/output/attachment_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "jobengine/paths/allowed_folders.h"
#include "jobengine/paths/file_masks.h"
#include "jobengine/analysis/page_lists.h"
#include "jobengine/output/print_helpers.h"
#include "output_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

class Helpers : public test::OutputTest {
 protected:
  // An empty file, folders made as needed.
  std::string Touch(const std::string& relative) {
    const std::string path = Home(relative);
    test::WriteFile(path, "x");
    return path;
  }
  // Builds the path and creates nothing, so a test can also name files that must be absent. The
  // name may hold subfolders or climbing steps such as "../".
  std::string Attachments(const std::string& name) {
    return JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvAttachments), name);
  }
  void Define(int slot, const std::string& name) {
    // The slot number is the index itself, so the list grows to reach it: Define(2, ...) on an
    // empty list makes three entries and leaves 0 and 1 unnamed. Without the size check a lower
    // slot defined later would cut off the higher ones. The slot must not be negative.
    if (rt.job.VariableDefinitions.size() <= static_cast<std::size_t>(slot)) rt.job.VariableDefinitions.resize(slot + 1);
    rt.job.VariableDefinitions[slot].Name = name;
  }
};

TEST_F(Helpers, PageListsBecomeRanges) {
  // Two neighbouring pages already make a range. A result that ends in a range keeps its trailing
  // blank, one that ends in a single page has none: "3-4 " against "3-5 7".
  const std::pair<const char*, const char*> cases[] = {
      {"3\t4\t5\t7\t", "3-5 7"}, {"3\t4\t", "3-4 "},   {"3\t5\t", "3 5"},     {"7\t", "7"},
      {"1\t3\t5\t", "1 3 5"},    {"3\t5\t6\t", "3 5-6 "}, {"1\t2\t3\t9\t10\t", "1-3 9-10 "}, {"", ""},
      // The record layout (pages after TABs) reads the same.
      {"\t2\t3\t4", "2-4 "}};
  for (const auto& [list, ranges] : cases) EXPECT_EQ(PageListToRanges(rt, rt.job, list), ranges) << list;
  EXPECT_EQ(PageListToCsv(rt, rt.job, "3\t4\t"), "3-4,");
  EXPECT_EQ(PageListToCsv(rt, rt.job, "3\t4\t5\t7\t"), "3-5,7");
}

TEST_F(Helpers, PagesWithBarcodesAreTakenOutWhenAsked) {
  rt.job.BarcodePages = "\t2\t";
  EXPECT_EQ(PageListToRanges(rt, rt.job, "1\t2\t3\t"), "1-3 ");
  rt.settings.set(S::BarcodesTakeOutPages_Checked, "1");
  // Page 2 drops out of 1, 2, 3, which breaks the run, so two single pages remain instead of "1-3
  // ".
  EXPECT_EQ(PageListToRanges(rt, rt.job, "1\t2\t3\t"), "1 3");
  EXPECT_TRUE(LogHas("Takeout page with barcodes: 2"));
  rt.job.BarcodePages = "\t1\t2\t3\t";
  EXPECT_EQ(PageListToRanges(rt, rt.job, "1\t2\t3\t"), "");
}

TEST(ApplySubstringVariables, TakesTheCharactersAsked) {
  // The numbers are the first and last position, counted from 1: (2,4) takes B, C and D of ABCDEF.
  // A last position that is missing or lies before the first, as in (4,2), means up to the end,
  // and a first position that is no number counts as 1.
  const std::pair<const char*, const char*> cases[] = {
      {"%3%(2,4)", "BCD"},        {"%3%(4,2)", "DEF"},         {"%3%", "ABCDEF"},
      {"a%3%(x,2)b", "aABb"},     {"%3%(3,)", "CDEF"},         {"%33%", "%33%"},
      {"x%3%(1,1)-%3%y", "xA-ABCDEFy"},
      // Without ")" within 20 characters the reference is the whole value.
      {"%3%(1,123456789012345678901)", "ABCDEF(1,123456789012345678901)"}};
  for (const auto& [line, expected] : cases) {
    std::string text = line;
    ApplySubstringVariables(text, "3", "ABCDEF");
    EXPECT_EQ(text, expected) << line;
  }
  std::string text = "%3%";
  // If the inserted value were scanned again, its "%3%(1,2)" would become the first two
  // characters, "v%", and the text would end as "vv%".
  ApplySubstringVariables(text, "3", "v%3%(1,2)");
  EXPECT_EQ(text, "v%3%(1,2)");  // text from the value is not read again
}

TEST_F(Helpers, SmallHelpers) {
  rt.settings.set(S::Mail2Fax_Text, "@fax.example");
  EXPECT_TRUE(IsMailToFaxAddress(rt, "0301234@FAX.example"));
  EXPECT_FALSE(IsMailToFaxAddress(rt, "a@fax"));
  EXPECT_FALSE(IsMailToFaxAddress(rt, "12345"));  // too short
  rt.settings.set(S::Mail2Fax_Text, "@f.x");  // a domain of 4 characters never matches
  EXPECT_FALSE(IsMailToFaxAddress(rt, "0301234@f.x"));

  test::WriteFile(Home("two.bin"), std::string("\x0A\xFF", 2));
  FileToHexString(rt, rt.job, Home("two.bin"));
  EXPECT_EQ(rt.job.FileHexText, "0x0AFF");
  // The field still holds the previous file's text, so the bare "0x" shows that a file that cannot
  // be read replaces the old value.
  FileToHexString(rt, rt.job, Home("missing.bin"));
  EXPECT_EQ(rt.job.FileHexText, "0x");

  EXPECT_EQ(CleanPrinterDisplayName("Office printer [up][1]"), "Office printer");
  EXPECT_EQ(CleanPrinterDisplayName("Label ~T2~"), "Label");
  EXPECT_EQ(CleanPrinterDisplayName("Plain"), "Plain");

  EXPECT_TRUE(WildcardMatch("*.pdf", "Letter.PDF"));
  EXPECT_TRUE(WildcardMatch("inv?ice*.pdf", "invoice 12.pdf"));
  EXPECT_FALSE(WildcardMatch("*.pdf", "letter.pdf.txt"));
  // The last letter of the name takes two bytes in UTF-8, so "?" has to stand for a character and
  // not for a byte. Ignoring case must reach beyond ASCII as well.
  EXPECT_TRUE(WildcardMatch("\u00e9t?.pdf", "\u00c9t\u00e9.pdf"));

  EXPECT_EQ(FindFirstFileByMask(Home("nothing/*.pdf")), kNoFileFound);
  Touch("trays/b.pdf");
  Touch("trays/a.pdf");
  Touch("trays/c.txt");
  EXPECT_EQ(FindFirstFileByMask(Home("trays/*.pdf")), Home("trays/a.pdf"));
}

TEST_F(Helpers, PrintArchiveNamesCountOnPerPort) {
  fs::create_directories(Home("userdata/demo/Temporary Documents"));
  NextPrintArchiveName(rt, rt.job);
  // The name is the port number followed by the count without padding: port 01 and count 1 give
  // 011. The counter file holds the number used last.
  EXPECT_EQ(rt.job.PrintArchiveName, Home("userdata/demo/Temporary Documents/011.pdf"));
  NextPrintArchiveName(rt, rt.job);
  EXPECT_EQ(rt.job.PrintArchiveName, Home("userdata/demo/Temporary Documents/012.pdf"));
  EXPECT_EQ(test::ReadFile(Home("userdata/demo/Temporary Documents/printcounter01.txt")), "2");

  test::WriteFile(Home("userdata/demo/Temporary Documents/printcounter01.txt"), "junk");
  NextPrintArchiveName(rt, rt.job);
  EXPECT_EQ(rt.job.PrintArchiveName, Home("userdata/demo/Temporary Documents/011.pdf"));

  rt.settings.setChecked(S::ArchiveFiles_Checked, false);
  // With archiving off the name is cleared but a number is still used up: the restart after "junk"
  // took 1, and this call moves the counter to 2.
  NextPrintArchiveName(rt, rt.job);
  EXPECT_EQ(rt.job.PrintArchiveName, "");
  EXPECT_EQ(test::ReadFile(Home("userdata/demo/Temporary Documents/printcounter01.txt")), "2");
}

TEST_F(Helpers, ValuesOfTheRecordsPagesFindTheirFiles) {
  // Variable 2 ("customer") took two values on the record's pages.
  Define(2, "customer");
  // One string stands for one page and holds pairs of variable number and value. Value "zeta" lies
  // on page 4, outside the record's pages 1 to 3, so its file must not appear in the result.
  rt.job.lists.PageVariableValues = {"2\tacme\t", "1\tx\t2\tbeta\t", "2\tacme\t", "2\tzeta\t"};
  const std::string pages = "1\t2\t3\t";
  const std::string a1 = Attachments("acme/terms.pdf"), a2 = Attachments("acme/prices.pdf");
  const std::string b1 = Attachments("beta/terms.pdf");
  for (const std::string& f : {a1, a2, b1, Attachments("zeta/terms.pdf"), Attachments("acme/readme.txt")})
    test::WriteFile(f, "x");
  const std::string list = "%programroot%zorvattachments/%customer%/*.pdf\r\n";
  // Two pages carry "acme", yet its files are listed once. Within a folder they come by name,
  // prices.pdf before terms.pdf.
  EXPECT_EQ(TranslateExtraAttach(rt, rt.job, list, pages), a2 + "\r\n" + a1 + "\r\n" + b1 + "\r\n");
  EXPECT_TRUE(LogHas("Extra attached file (applied variables) : " + b1));

  // The (s) marker goes back into each match; lists without wildcards pass as they are.
  const std::string marked = Attachments("acme/*(s).pdf");
  // The marker is no part of the name on disk: the search has to find terms.pdf, and the result
  // calls it terms(s).pdf.
  EXPECT_EQ(TranslateExtraAttach(rt, rt.job, marked, pages), Attachments("acme/prices(s).pdf") + "\r\n" +
                                                   Attachments("acme/terms(s).pdf") + "\r\n");
  EXPECT_EQ(TranslateExtraAttach(rt, rt.job, "/nowhere/plain.pdf\r\n", pages), "/nowhere/plain.pdf\r\n");
}

TEST_F(Helpers, DocumentValuesCannotLeaveTheirFolder) {
  Define(1, "folder");
  rt.job.lists.PageVariableValues = {"1\t../../secret\t"};
  const std::string pages = "1\t";
  test::WriteFile(Home("secret/key.pdf"), "x");
  test::WriteFile(Attachments("docs/a.pdf"), "x");
  const std::string line = "%programroot%zorvattachments/docs/%folder%/*.pdf";
  EXPECT_EQ(TranslateExtraAttach(rt, rt.job, line, pages).find("key.pdf"), std::string::npos);
  // The list is indexed by variable number, so entry 0 is filler and entry 1 belongs to "folder".
  // This tries the second source from which a value can reach the path.
  rt.job.CapturedVariables = {"", "../../secret"};
  EXPECT_EQ(TranslateExtraAttach(rt, rt.job, line, pages).find("key.pdf"), std::string::npos);
  EXPECT_EQ(TakeOutUnattachedFiles(rt, rt.job, Home("secret/key.pdf")), "");
}

TEST_F(Helpers, FilesOutsideTheAllowedFoldersAreRefused) {
  const std::string outside = Touch("elsewhere/secret.pdf");
  const std::string inAttachments = Attachments("terms.pdf");
  test::WriteFile(inAttachments, "x");
  const std::string inUserTree = Touch("userdata/demo/Attachments/mine.pdf");
  const std::string inJob = Touch("zorvtemp/port01/export.xml");
  // The link's own name lies inside the attachment folder, so a comparison of the path text alone
  // would accept it; the target has to be resolved first.
  fs::create_symlink(outside, Attachments("link.pdf"));

  EXPECT_TRUE(IsAllowedAttachmentFile(rt, rt.job, inAttachments));
  EXPECT_TRUE(IsAllowedAttachmentFile(rt, rt.job, inUserTree));
  EXPECT_TRUE(IsAllowedAttachmentFile(rt, rt.job, inJob));
  EXPECT_FALSE(IsAllowedAttachmentFile(rt, rt.job, outside));
  EXPECT_FALSE(IsAllowedAttachmentFile(rt, rt.job, Attachments("link.pdf")));  // the link leads out
  EXPECT_FALSE(IsAllowedAttachmentFile(rt, rt.job, Attachments("../elsewhere/secret.pdf")));
  EXPECT_FALSE(IsAllowedAttachmentFile(rt, rt.job, Home("userdata/other/x.pdf")));

  // The filters leave refused files out and say so.
  const std::string list = outside + "\r\n" + inAttachments + "\r\n";
  EXPECT_EQ(TakeOutNonAppendAttachments(rt, rt.job, list, false), inAttachments + "\r\n");
  EXPECT_TRUE(LogHas("Attachment refused, outside the allowed folders: " + outside));
  EXPECT_EQ(TakeOutUnattachedFiles(rt, rt.job, list), "");

  // An administrator's folder is allowed.
  rt.settings.setLines(S::AllowedAttachmentFolders_Lines, {Home("elsewhere")});
  EXPECT_TRUE(IsAllowedAttachmentFile(rt, rt.job, outside));
  EXPECT_EQ(TakeOutNonAppendAttachments(rt, rt.job, list, false), outside + "\r\n" + inAttachments + "\r\n");
}

TEST_F(Helpers, AttachmentsNamedByTheDocumentOnTheRecordsPages) {
  const std::string terms = Attachments("terms.pdf");
  test::WriteFile(terms, "x");
  const std::string outside = Touch("elsewhere/secret.pdf");
  rt.job.lists.ExtraAttachmentList = {{terms, {1, 3}}, {"prices(s).pdf", {2}}, {outside, {1}}, {"terms.pdf", {3}}};
  // Pages 1 and 2 select the first two entries, and the last one waits for page 3. The bare name
  // passes although no such file was made here.
  EXPECT_EQ(CollectExtraAttachments(rt, rt.job, "1\t2\t", 1), terms + "\tprices(s).pdf\t");
  EXPECT_TRUE(LogHas("Extra file attachment # 1 " + terms));
  EXPECT_TRUE(LogHas("Attachment refused, outside the allowed folders: " + outside));
  EXPECT_EQ(CollectExtraAttachments(rt, rt.job, "3\t", 2), terms + "\tterms.pdf\t");
}

TEST_F(Helpers, FiltersSplitAppendedFromSeparateFiles) {
  for (const char* name : {"plain.pdf", "sep.pdf", "app.pdf", "front appendbefore.pdf", "sheet.xls"})
    test::WriteFile(Attachments(name), "x");
  // Bare names are found in the attachment folder; markers stay in the items.
  const std::string list = "plain.pdf\r\nsep(s).pdf\r\napp(a).pdf\r\n\"front appendbefore.pdf\"\r\nsheet.xls\r\n"
                           "missing.pdf\r\n";
  const std::string plain = Attachments("plain.pdf"), sep = Attachments("sep(s).pdf");
  const std::string app = Attachments("app(a).pdf"), front = Attachments("front appendbefore.pdf");
  const std::string sheet = Attachments("sheet.xls");

  EXPECT_EQ(TakeOutPdfAttachments(rt, rt.job, list, "", false),
            plain + "\r\n" + sep + "\r\n" + front + "\r\n" + sheet + "\r\n");
  // With the last argument true the unmarked plain.pdf goes too, while the item marked (s) and the
  // sheet stay.
  EXPECT_EQ(TakeOutPdfAttachments(rt, rt.job, list, "", true), sep + "\r\n" + front + "\r\n" + sheet + "\r\n");
  EXPECT_EQ(TakeOutNonAppendAttachments(rt, rt.job, list, false),
            plain + "\r\n" + sep + "\r\n" + front + "\r\n" + sheet + "\r\n");
  // A file that is not found keeps its place here under the bare name it came with, whereas the
  // filters above drop it.
  EXPECT_EQ(TakeOutUnattachedFiles(rt, rt.job, list), sep + "\r\n" + sheet + "\r\nmissing.pdf\r\n");
  EXPECT_EQ(KeepAppendBeforeAttachments(rt, list), "app(a).pdf\r\n\"front appendbefore.pdf\"\r\n");
  // The file on disk is app.pdf, so the marker has to come off before the lookup.
  EXPECT_TRUE(AttachmentFileExists(rt.job, app));
  EXPECT_FALSE(AttachmentFileExists(rt.job, Attachments("none(a).pdf")));

  // After a failed join everything travels on its own.
  rt.job.AttachmentsMerged = false;
  EXPECT_EQ(TakeOutPdfAttachments(rt, rt.job, list, "", false),
            plain + "\r\n" + sep + "\r\n" + app + "\r\n" + front + "\r\n" + sheet + "\r\nmissing.pdf\r\n");
}

}  // namespace
}  // namespace zorv
