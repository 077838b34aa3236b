// The rules by which a page joins a record of the command lists.
#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "jobengine/analysis/command_lists.h"
#include "test_support.h"

namespace zorv::test {
namespace {

using Documents = std::vector<std::vector<int>>;

TEST(CommandLists, EmailRecordsCloseAtAnEopMark) {
  std::vector<EmailRecord> list;
  const EmailRecord head = EmailRecordHead("01", "EN", "Bob@Example.com");
  EXPECT_EQ(head.Recipients, "bob@example.com");
  for (int page : {1, 2, 3}) FileRecipientPage(list, head, page, false);
  FileRecipientPage(list, head, 3, false);  // a page occurs once
  EXPECT_EQ(Shown(list), (Lines{"01ENbob@example.com^1^2^3"}));

  list.clear();
  FileRecipientPage(list, head, 1, false);
  FileRecipientPage(list, head, 2, true);
  FileRecipientPage(list, head, 3, false);
  EXPECT_EQ(Shown(list), (Lines{"01ENbob@example.com^1^2^[EOP]^", "01ENbob@example.com^3"}));
  EXPECT_EQ(PageDocuments(list[0].Pages), (Documents{{1, 2}}));

  EXPECT_EQ(EmailRecordHead("02", "DE", "a/b@x.de").Recipients, "a{079}b@x.de");
}

TEST(CommandLists, FaxRecordsHoldFourHeadFields) {
  std::vector<FaxRecord> list;
  const FaxRecord head = FaxRecordHead("01", "NL", "+31 (20) 555", "Acme", "5", "Order 7");
  FileRecipientPage(list, head, 4, false);
  // A page number equal to a head field is still a new page of the record.
  FileRecipientPage(list, head, 5, false);
  EXPECT_EQ(Shown(list), (Lines{"01NL+31 (20) 555^Acme^5^Order 7^4^5"}));
  // Another subject is another fax.
  FileRecipientPage(list, FaxRecordHead("01", "NL", "+31 (20) 555", "Acme", "5", "Order 8"), 6, false);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Subject, "Order 8");
}

TEST(CommandLists, FormSwitchRecordsAndReHeading) {
  std::vector<FormRunRecord> list;
  FileFormSwitchPage(list, FormSwitchHead(true, "01", "EN"), 1, false);
  FileFormSwitchPage(list, FormSwitchHead(true, "01", "EN"), 2, true);
  FileFormSwitchPage(list, FormSwitchHead(true, "01", "EN"), 3, false);
  FileFormSwitchPage(list, FormSwitchHead(false, "01", "EN"), 3, false);
  EXPECT_EQ(Shown(list), (Lines{"101EN^1^2^[EOP]^^3", "001EN^3"}));
  EXPECT_EQ(PageNumbers(list[0].Pages), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(PageDocuments(list[0].Pages), (Documents{{1, 2}, {3}}));

  // Page 4 starts a run under 02 FR and changes to DE within the page: the run
  // that starts with page 4 takes the new head.
  FileFormSwitchPage(list, FormSwitchHead(true, "02", "FR"), 4, false);
  FileFormSwitchPage(list, FormSwitchHead(true, "02", "DE"), 4, false);
  FileFormSwitchPage(list, FormSwitchHead(true, "02", "DE"), 5, false);
  EXPECT_EQ(Shown(list.back()), "102DE^4^5");
  EXPECT_EQ(list.size(), 3u);
}

PrintRecord OfficePrint(int formRun) {
  return {"01", "EN", ReadPrinterEntry("Office [L1C2]~TTray 2~~A~"), formRun, "lh1.pdf", "lh2.pdf", "", 3, {}};
}

TEST(CommandLists, PrintRecordsJoinOnlyTheLastRecord) {
  const PrintRecord head = OfficePrint(0), otherRun = OfficePrint(1);
  EXPECT_EQ(RecordText(head), "01ENOffice [L1C2]~TTray 2~~A~[FF]0|lh1.pdf|lh2.pdf||3");
  std::vector<PrintRecord> list;
  bool eop = false;
  FilePrintPage(list, head, 1, eop);
  FilePrintPage(list, head, 2, eop);
  eop = true;  // an EOP mark was passed
  FilePrintPage(list, head, 3, eop);
  EXPECT_FALSE(eop);
  FilePrintPage(list, otherRun, 4, eop);
  FilePrintPage(list, head, 5, eop);  // not the last record: a new one
  const std::string office = "01ENOffice [L1C2]~TTray 2~~A~[FF]";
  EXPECT_EQ(Shown(list), (Lines{office + "0|lh1.pdf|lh2.pdf||3^1^2", office + "0|lh1.pdf|lh2.pdf||3^3",
                                office + "1|lh1.pdf|lh2.pdf||3^4", office + "0|lh1.pdf|lh2.pdf||3^5"}));
}

TEST(CommandLists, ArchiveRecordsJoinAnyRecordOfTheirHead) {
  ArchiveRecord a, b;
  a.Form = b.Form = "01";
  a.Language = b.Language = "EN";
  a.Target = "/archive/inv 1.pdf";
  b.Target = "/archive/inv 2.pdf";
  b.Program = "/usr/bin/notify";
  b.Parameters = "-q";
  b.Letterhead1 = "a.pdf";
  b.Letterhead2 = "b.pdf";
  b.Letterhead3 = "c.pdf";
  b.Append = true;
  EXPECT_EQ(RecordText(a), "01EN/archive/inv 1.pdf||||||0");
  EXPECT_EQ(RecordText(b), "01EN/archive/inv 2.pdf|/usr/bin/notify|-q|a.pdf|b.pdf|c.pdf|1");
  std::vector<ArchiveRecord> list;
  FileArchivePage(list, a, 1);
  FileArchivePage(list, b, 2);
  FileArchivePage(list, a, 3);
  EXPECT_EQ(Shown(list), (Lines{"01EN/archive/inv 1.pdf||||||0^1^3",
                                "01EN/archive/inv 2.pdf|/usr/bin/notify|-q|a.pdf|b.pdf|c.pdf|1^2"}));
}

TEST(CommandLists, OverlayAndAttachmentRecords) {
  std::vector<OverlayRecord> overlays;
  FileOverlayPage(overlays, 1, "letter.pdf", 1);
  FileOverlayPage(overlays, 2, "logo.pdf", 1);
  FileOverlayPage(overlays, 1, "letter.pdf", 3);
  // A name that ends in another's order and name is an overlay of its own.
  FileOverlayPage(overlays, 1, "x0001letter.pdf", 4);
  EXPECT_EQ(Shown(overlays), (Lines{"0001letter.pdf^1^3", "0002logo.pdf^1", "0001x0001letter.pdf^4"}));

  std::vector<AttachmentRecord> attachments{{"/att/terms(s).pdf", {1}}};
  FileAttachmentPage(attachments, "/Att/Terms.PDF", 2);
  FileAttachmentPage(attachments, "/att/price list.pdf", 2);
  EXPECT_EQ(Shown(attachments), (Lines{"/att/terms(s).pdf^1^2", "/att/price list.pdf^2"}));
}

TEST(CommandLists, ListsAsTextFiles) {
  TempFolder folder;
  const Lines list{"101EN\t1\t2\t\xFF\t\t3", "", "5\tvalue"};
  SaveTextList(folder.file("list.txt"), list);
  EXPECT_EQ(LoadTextList(folder.file("list.txt")), list);
  CommandLists lists;
  lists.EmailCommandList = {EmailRecordHead("01", "EN", "a@example.com")};
  ClearCommandLists(lists);
  EXPECT_TRUE(lists.EmailCommandList.empty());
}

}  // namespace
}  // namespace zorv::test
