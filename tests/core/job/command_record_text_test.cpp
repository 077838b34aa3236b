// The text form of the delivery records: what it writes is read back field
// for field, whatever the values hold.
#include "core/job/command_record_text.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

// Values that hold the separators of the text form, its escapes and tokens.
const std::string kValues[] = {
    "",
    "A|/bin/sh|-c evil",
    "tab\there\t",
    "\xFF",
    "run\xFF" "7",
    "bell\x07" "3\x07",
    "[FF]",
    "x[EOP]y",
    "[BEL][bel]",
    "[",
    "back\\slash\\",
    "\\t\\|\\x41",
    "line\r\nbreak",
    "{079}}",
    "50%:%x%",
    "\x01\x1F\x7F\xF8\xFE",
    "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC",
    "\\{01}",
};

// Writes a record, reads the text into a fresh record and compares the two. The text must hold no
// line feed even when the value does, so a record stays on one line. A failed ASSERT leaves just
// this helper, and the caller goes on with its next record.
template <class Record>
void ExpectRoundTrip(const Record& record, const std::string& value) {
  const std::string text = RecordText(record);
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  Record back;
  ASSERT_TRUE(ReadRecordText(text, back)) << "value " << testing::PrintToString(value) << " text " << text;
  EXPECT_TRUE(back == record) << "value " << testing::PrintToString(value) << " text " << text;
}

// Pages 2 and 12 carry the mark, one in the middle and one at the end of the list. A marked page
// is written as its number, [EOP] and an empty field, so the end of the list is 12, [EOP] and a
// trailing tab.
const std::vector<RecordPage> kPages{{1}, {2, true}, {3}, {12, true}};

// Each value is put into the free text fields of the record types, sometimes in the two-character
// form and language fields too. Plain "01" and "EN" variants check that a difficult value also
// reads back next to ordinary neighbours.
TEST(CommandRecordText, EveryFieldReadsBackWhateverItHolds) {
  for (const std::string& v : kValues) {
    ExpectRoundTrip(FormRunRecord{false, v, v, kPages}, v);
    ExpectRoundTrip(FormRunRecord{true, "01", "EN", {}}, v);
    ExpectRoundTrip(EmailRecord{v, v, v, kPages}, v);
    ExpectRoundTrip(EmailRecord{"01", "EN", v, {{4, true}}}, v);
    ExpectRoundTrip(FaxRecord{"01", "EN", v, v, v, v, kPages}, v);
    ExpectRoundTrip(FaxRecord{v, v, "", "", "", "", {{5}}}, v);
    ExpectRoundTrip(OverlayRecord{1, v, {1, 3}}, v);
    ExpectRoundTrip(OverlayRecord{12345, v, {2}}, v);
    // The overlay number normally fills four digits, as in 0002. Here it is negative and the name
    // starts with a digit, so a reader that simply ran on through the digits would take -19
    // instead of -1.
    ExpectRoundTrip(OverlayRecord{-1, "9" + v, {}}, v);
    ExpectRoundTrip(AttachmentRecord{v, {7}}, v);
    ExpectRoundTrip(PrintRecord{v, v, ReadPrinterEntry(v), 3, v, v, v, 2, {1, 2}}, v);
    // Real marks follow the value here, so the printer entry has a tray and a copy box as well as
    // a difficult name.
    ExpectRoundTrip(PrintRecord{"01", "EN", ReadPrinterEntry(v + "[L1C2]~TTray 2~"), 0, "", "", "", 0, {4}}, v);
    ExpectRoundTrip(ArchiveRecord{v, v, v, v, v, std::nullopt, v, v, v, true, {1, 2, 3}, {}}, v);
    ExpectRoundTrip(ArchiveRecord{"01", "EN", v, v, v, std::nullopt, "", "", "", true, {2}, {v, "", v + " " + v}}, v);
    // A list with one empty entry must not come back as an empty list.
    ExpectRoundTrip(ArchiveRecord{"01", "EN", v, v, "", std::nullopt, "", "", "", false, {2}, {""}}, v);
    ExpectRoundTrip(ArchiveRecord{"01", "EN", v, v, "", ExtraDocumentPrinting{v, 3, v}, "", "", "", false, {9}, {}}, v);
    ExpectRoundTrip(BarcodeCommand{v, 2, 10, 20, 300, 40, v, v, v}, v);
  }
}

// Pins the exact text, which the round trip cannot do: a change made to writer and reader alike
// would pass there. In 101EN the first 1 is the flag, then form 01 and language EN follow without
// separators. A value that does not fit its two characters is wrapped, so an empty language is
// written as \{}.
TEST(CommandRecordText, PlainRecordsKeepTheListsLayout) {
  const std::pair<std::string, std::string> cases[] = {
      {RecordText(FormRunRecord{true, "01", "EN", {{1}, {2, true}, {3}}}), "101EN\t1\t2\t[EOP]\t\t3"},
      {RecordText(EmailRecord{"02", "DE", "a{079}b@x.de", {{1}, {2, true}}}), "02DEa{079}b@x.de\t1\t2\t[EOP]\t"},
      {RecordText(FaxRecord{"03", "FR", "+31 20 1234567", "", "", "Facture 2", {{2}}}),
       "03FR+31 20 1234567\t\t\tFacture 2\t2"},
      {RecordText(OverlayRecord{2, "forms/two.pdf", {2, 5}}), "0002forms/two.pdf\t2\t5"},
      {RecordText(AttachmentRecord{"/att/terms(s).pdf", {1}}), "/att/terms(s).pdf\t1"},
      {RecordText(PrintRecord{"01", "EN", ReadPrinterEntry("HP [L0]~TTray 2~"), 0, "", "", "", 2, {1, 2}}),
       "01ENHP [L0]~TTray 2~[FF]0||||2\t1\t2"},
      {RecordText(ArchiveRecord{"01", "EN", "/tmp/t.xml", "/tpl/label.rtf", "", ExtraDocumentPrinting{"2", 3, "Tray 2"},
                                "", "", "", false, {1}, {}}),
       "01EN/tmp/t.xml|/tpl/label.rtf|2[BEL]3[BEL]Tray 2||||0\t1"},
      {RecordText(BarcodeCommand{"bar", 1, 100, 100, 400, 120, "Code", "qrcode:size3", "https://example.com/4711"}),
       "bar:1\t100\t100\t400\t120\t%Code%\tqrcode:size3\thttps://example.com/4711"},
      // What a value would have made of the fields is escaped in it.
      {RecordText(ArchiveRecord{"01", "EN", "/a/A|_bin_sh|-c evil.pdf", "/usr/bin/post", "x", std::nullopt, "", "", "",
                                true, {1}, {}}),
       "01EN/a/A\\|_bin_sh\\|-c evil.pdf|/usr/bin/post|x||||1\t1"},
      {RecordText(PrintRecord{"01", "", ReadPrinterEntry("HP[FF]9\t\xFF"), 0, "", "", "", 1, {}}),
       "01\\{}HP\\[FF]9\\t\\xFF[FF]0||||1"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// Each text breaks one rule of the layout. The records are reused between calls because just the
// return value is checked.
TEST(CommandRecordText, TextsThatAreNoRecordAreRefused) {
  ArchiveRecord archive;
  PrintRecord print;
  FormRunRecord run;
  FaxRecord fax;
  OverlayRecord overlay;
  BarcodeCommand barcode;
  // A field that holds a separator unescaped has too many fields.
  EXPECT_FALSE(ReadRecordText("01EN/a/A|/bin/sh|-c evil.pdf|prog|par|||1\t1", archive));
  EXPECT_FALSE(ReadRecordText("01EN/a||||||2\t1", archive));  // store mode 0 or 1
  // The extra printing needs three parts split by [BEL]; this one has two.
  EXPECT_FALSE(ReadRecordText("01EN/a|p|x[BEL]y||||0", archive));
  EXPECT_FALSE(ReadRecordText("01ENHP[FF]0[FF]1||||1", print));
  EXPECT_FALSE(ReadRecordText("01ENHP[FF]x||||1", print));
  EXPECT_FALSE(ReadRecordText("01ENHP[FF]0||||1\t1\tpage", print));
  // The flag in front may be 0 or 1, not 2.
  EXPECT_FALSE(ReadRecordText("201EN\t1", run));
  EXPECT_FALSE(ReadRecordText("101EN\t[EOP]\t\t1", run));  // a mark before any page
  EXPECT_FALSE(ReadRecordText("101EN\t1\t[EOP]\t2", run));  // the mark's empty field is missing
  EXPECT_FALSE(ReadRecordText("101E", run));
  EXPECT_FALSE(ReadRecordText("101EN\\", run));
  // Three text fields where a fax record has four, even when the last ones are empty.
  EXPECT_FALSE(ReadRecordText("01EN+31 20\tAcme\t", fax));
  // An \x escape needs two hex digits.
  EXPECT_FALSE(ReadRecordText("01EN+31 20\\x4\tAcme\t\t", fax));
  EXPECT_FALSE(ReadRecordText("01x1one.pdf\t1", overlay));
  // The wrapped number is opened with \{ but not closed.
  EXPECT_FALSE(ReadRecordText("\\{1\t1", overlay));
  // The name of a barcode must stand between percent signs.
  EXPECT_FALSE(ReadRecordText("bar:1\t1\t2\t3\t4\tCode\tqr:1\tv", barcode));
  EXPECT_FALSE(ReadRecordText("bar:1:2\t1\t2\t3\t4\t%Code%\tqr:1\tv", barcode));
}

}  // namespace
}  // namespace zorv
