// The record layouts of the command lists and the rules by which a page
// joins a record.
#include <gtest/gtest.h>

#include "jobengine/command_lists.h"
#include "test_support.h"

namespace zorv::test {
namespace {

using List = std::vector<std::string>;
// A std::string of its own, so that the expected records below can be joined from literals with +.
const std::string kEop(kEopMark);

// The head is form, language and the address in lower case, closed by a TAB; each page then
// follows as a TAB-separated number. A page filed with the mark closes the record, so page 3 opens
// a second record under the same head.
TEST(CommandLists, EmailRecordsCloseAtAnEopMark) {
  List list;
  const std::string head = EmailRecordHead("01", "EN", "Bob@Example.com");
  EXPECT_EQ(head, "01ENbob@example.com\t");
  for (int page : {1, 2, 3}) FileRecipientPage(list, head, page, false);
  FileRecipientPage(list, head, 3, false);  // a page occurs once
  EXPECT_EQ(list, (List{"01ENbob@example.com\t1\t2\t3"}));

  list.clear();
  FileRecipientPage(list, head, 1, false);
  FileRecipientPage(list, head, 2, true);
  FileRecipientPage(list, head, 3, false);
  EXPECT_EQ(list, (List{"01ENbob@example.com\t1\t2" + kEop, "01ENbob@example.com\t3"}));
  EXPECT_EQ(RecordDocuments(list[0]), (std::vector<std::vector<int>>{{1, 2}}));

  // A slash in the address does not stay as it is in the head but is written as {079}.
  EXPECT_EQ(EmailRecordHead("02", "DE", "a/b@x.de"), "02DEa{079}b@x.de\t");
}

// The head fields are closed by TABs just as the pages are, so a reader must be told how many to
// skip: without kFaxHeadFields the company, the "5" and the subject would count as pages.
TEST(CommandLists, FaxRecordsHoldFourHeadFields) {
  List list;
  const std::string head = FaxRecordHead("01", "NL", "+31 (20) 555", "Acme", "5", "Order 7");
  EXPECT_EQ(head, "01NL+31 (20) 555\tAcme\t5\tOrder 7\t");
  FileRecipientPage(list, head, 4, false);
  // A page number equal to a head field is still a new page of the record.
  FileRecipientPage(list, head, 5, false);
  EXPECT_EQ(list, (List{head + "4\t5"}));
  EXPECT_EQ(RecordPages(list[0], kFaxHeadFields), (std::vector<int>{4, 5}));
}

// Here the mark does not close the record: page 3 goes on behind it in the same one. RecordPages
// reads across the mark, while RecordDocuments splits there into {1, 2} and {3}. The first
// character of the head is the flag, so page 3 filed with false gets a record of its own.
TEST(CommandLists, FormSwitchRecordsAndReHeading) {
  List list;
  FileFormSwitchPage(list, FormSwitchHead(true, "01", "EN"), 1, false);
  FileFormSwitchPage(list, FormSwitchHead(true, "01", "EN"), 2, true);
  FileFormSwitchPage(list, FormSwitchHead(true, "01", "EN"), 3, false);
  FileFormSwitchPage(list, FormSwitchHead(false, "01", "EN"), 3, false);
  EXPECT_EQ(list, (List{"101EN\t1\t2" + kEop + "\t3", "001EN\t3"}));
  EXPECT_EQ(RecordPages(list[0]), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(RecordDocuments(list[0]), (std::vector<std::vector<int>>{{1, 2}, {3}}));

  // Page 4 starts a run under 02 FR and changes to DE within the page: the run
  // that starts with page 4 takes the new head.
  FileFormSwitchPage(list, FormSwitchHead(true, "02", "FR"), 4, false);
  FileFormSwitchPage(list, FormSwitchHead(true, "02", "DE"), 4, false);
  FileFormSwitchPage(list, FormSwitchHead(true, "02", "DE"), 5, false);
  EXPECT_EQ(list.back(), "102DE\t4\t5");
  // The change to DE rewrote the 02 FR record in place; a fourth record would mean that the old
  // head was left behind.
  EXPECT_EQ(list.size(), 3u);
}

TEST(CommandLists, PrintRecordsJoinOnlyTheLastRecord) {
  const std::string head = PrintRecordHead("01", "EN", "Office [L1C2]~TTray 2~~A~", 0, "lh1.pdf", "lh2.pdf", "", 3);
  // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
  // and the 0 is one.
  EXPECT_EQ(head, "01ENOffice [L1C2]~TTray 2~~A~\xFF" "0|lh1.pdf|lh2.pdf||3");
  const std::string otherRun = PrintRecordHead("01", "EN", "Office [L1C2]~TTray 2~~A~", 1, "lh1.pdf", "lh2.pdf", "", 3);
  List list;
  bool eop = false;
  FilePrintPage(list, head, 1, eop);
  FilePrintPage(list, head, 2, eop);
  eop = true;  // an EOP mark was passed
  FilePrintPage(list, head, 3, eop);
  // The flag is passed by reference and used up by the record it opens; left set, it would split
  // off page 4 and later pages too.
  EXPECT_FALSE(eop);
  FilePrintPage(list, otherRun, 4, eop);
  FilePrintPage(list, head, 5, eop);  // not the last record: a new one
  EXPECT_EQ(list, (List{head + "\t1\t2", head + "\t3", otherRun + "\t4", head + "\t5"}));
}

// Page 3 finds the record of its head although another one was filed in between. Empty fields keep
// their separators, so the closing 0 or 1 stays at the same place.
TEST(CommandLists, ArchiveRecordsJoinAnyRecordOfTheirHead) {
  const std::string a = ArchiveRecordHead("01", "EN", "/archive/inv 1.pdf", "", "", "", "", "", false);
  const std::string b = ArchiveRecordHead("01", "EN", "/archive/inv 2.pdf", "/usr/bin/notify", "-q", "a.pdf", "b.pdf",
                                          "c.pdf", true);
  EXPECT_EQ(a, "01EN/archive/inv 1.pdf||||||0");
  EXPECT_EQ(b, "01EN/archive/inv 2.pdf|/usr/bin/notify|-q|a.pdf|b.pdf|c.pdf|1");
  List list;
  FileArchivePage(list, a, 1);
  FileArchivePage(list, b, 2);
  FileArchivePage(list, a, 3);
  EXPECT_EQ(list, (List{a + "\t1\t3", b + "\t2"}));
}

TEST(CommandLists, OverlayAndAttachmentRecords) {
  List overlays;
  // The overlay number is padded to four digits ahead of the file name, and page 3 joins the first
  // record past that of overlay 2.
  FileOverlayPage(overlays, 1, "letter.pdf", 1);
  FileOverlayPage(overlays, 2, "logo.pdf", 1);
  FileOverlayPage(overlays, 1, "letter.pdf", 3);
  EXPECT_EQ(overlays, (List{"0001letter.pdf\t1\t3", "0002logo.pdf\t1"}));

  List attachments{"/att/terms(s).pdf\t1"};
  FileAttachmentPage(attachments, "/Att/Terms.PDF", 2);
  FileAttachmentPage(attachments, "/att/price list.pdf", 2);
  EXPECT_EQ(attachments, (List{"/att/terms(s).pdf\t1\t2", "/att/price list.pdf\t2"}));
}

TEST(CommandLists, ListsAsTextFiles) {
  TempFolder folder;
  // The empty entry in the middle, the TABs and the mark must all survive the way through the
  // file.
  const List list{"101EN\t1\t2" + kEop + "\t3", "", "5\tvalue"};
  SaveTextList(folder.file("list.txt"), list);
  EXPECT_EQ(LoadTextList(folder.file("list.txt")), list);
  CommandLists lists;
  lists.EmailCommandList = list;
  ClearCommandLists(lists);
  EXPECT_TRUE(lists.EmailCommandList.empty());
}

}  // namespace
}  // namespace zorv::test
