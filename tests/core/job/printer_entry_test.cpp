// A print record's printer entry: the text of the records file and of the
// printer lists read into fields and written back as it was.
#include "core/job/printer_entry.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

using LM = LetterheadMark;

// Values are passed by position, so the order here must follow that of the fields in PrinterEntry.
PrinterEntry Entry(std::string name, int up, LM mark, unsigned boxes, std::string tray, bool a, bool g) {
  return PrinterEntry{std::move(name), up, mark, boxes, std::move(tray), a, g};
}

// The marks form a tail in fixed order: [up][n], the letterhead marks, the tray, ~A~, ~G~. What
// does not fit that order stays in the name, so the text can be written back unchanged.
TEST(PrinterEntry, ReadsTheMarkersAndWritesTheSameText) {
  struct Case {
    std::string text;
    PrinterEntry fields;
  };
  // The boxes are bits: C1 is 1, C2 is 2, C3 is 4, so C1 with C3 gives 5 and all three give 7. Box
  // marks must rise in number and share one letterhead digit; [L1C2][L1C1] therefore remains name
  // text. For [up], 2 to 4 are read, while 1 and 5 are not.
  const Case cases[] = {
      {"HP [L0]~TTray 2~", Entry("HP", 0, LM::Plain, 0, "Tray 2", false, false)},
      {"HP LaserJet [L1C2]~TTray 2~", Entry("HP LaserJet", 0, LM::Letterhead, 2, "Tray 2", false, false)},
      {"HP [L1C1][L1C2][L1C3]", Entry("HP", 0, LM::Letterhead, 7, "", false, false)},
      {"HP [L0C1][L0C3]~A~", Entry("HP", 0, LM::Plain, 5, "", true, false)},
      {"Plain [L0]~A~~G~", Entry("Plain", 0, LM::Plain, 0, "", true, true)},
      {"Hall [L1]~TManual Feed~~G~", Entry("Hall", 0, LM::Letterhead, 0, "Manual Feed", false, true)},
      {"Office A", Entry("Office A", 0, LM::None, 0, "", false, false)},
      {"Desk [up][2][L1C1]~TTray 1 (15)~", Entry("Desk", 2, LM::Letterhead, 1, "Tray 1 (15)", false, false)},
      {" [up][3][L0]", Entry("", 3, LM::Plain, 0, "", false, false)},
      {"Label [up][4]", Entry("Label", 4, LM::None, 0, "", false, false)},
      // A line that ends in a blank keeps it: the marks follow one more.
      {"HP  [L0]", Entry("HP ", 0, LM::Plain, 0, "", false, false)},
      {" [L1]", Entry("", 0, LM::Letterhead, 0, "", false, false)},
      // Codes typed into a name stay in it.
      {"Front [C0][C2]~TTray 2 (3)~", Entry("Front [C0][C2]", 0, LM::None, 0, "Tray 2 (3)", false, false)},
      {"Front[L1]", Entry("Front[L1]", 0, LM::None, 0, "", false, false)},
      {"Front [C2L1][L0]", Entry("Front [C2L1][L0]", 0, LM::None, 0, "", false, false)},
      {"HP [L1C2][L1C1]", Entry("HP [L1C2][L1C1]", 0, LM::None, 0, "", false, false)},
      {"HP [L0C1][L1C2]", Entry("HP [L0C1][L1C2]", 0, LM::None, 0, "", false, false)},
      {"HP [L1C1] [L1C2]", Entry("HP [L1C1]", 0, LM::Letterhead, 2, "", false, false)},
      {"X [up][1] [L0]", Entry("X [up][1]", 0, LM::Plain, 0, "", false, false)},
      {"X [up][5][L0]", Entry("X [up][5][L0]", 0, LM::None, 0, "", false, false)},
      {"HP [L0C4]", Entry("HP [L0C4]", 0, LM::None, 0, "", false, false)},
      // Markers out of their order, and trays that are none.
      {"HP~G~~A~", Entry("HP~G~", 0, LM::None, 0, "", true, false)},
      {"HP~T~", Entry("HP~T~", 0, LM::None, 0, "", false, false)},
      {"HP~TA~B~", Entry("HP~TA~B~", 0, LM::None, 0, "", false, false)},
      {"HP~A~~TTray~", Entry("HP~A~", 0, LM::None, 0, "Tray", false, false)},
      {"HP~g~", Entry("HP~g~", 0, LM::None, 0, "", false, false)},
      {"", Entry("", 0, LM::None, 0, "", false, false)},
      {"~A~~G~", Entry("", 0, LM::None, 0, "", true, true)},
  };
  for (const Case& c : cases) {
    const PrinterEntry read = ReadPrinterEntry(c.text);
    EXPECT_EQ(read, c.fields) << c.text << " read as name \"" << read.Name << "\" tray \"" << read.Tray << "\"";
    EXPECT_EQ(PrinterEntryText(read), c.text);
    // Writing from the expected fields as well shows that the text depends on the fields alone,
    // not on something the reader kept.
    EXPECT_EQ(PrinterEntryText(c.fields), c.text);
  }
}

// Pairs each name with each tail and checks just the round trip, because the joined text may split
// elsewhere than where it was put together: "~T" and "~A~" make "~T~A~".
TEST(PrinterEntry, AnyTextReadsBackAsItWas) {
  const std::string names[] = {"", "A|/bin/sh|-c evil", "x[EOP]y", "tab\there", "[", "]", "~", "~T", "[L1", "\xFF"};
  const std::string tails[] = {"", " [L0]", "[L1C2]", " [up][1]", "~TTray ~", "~A~", "~G~", " [L1C3]~TT~~A~~G~"};
  for (const std::string& name : names)
    for (const std::string& tail : tails) {
      const std::string text = name + tail;
      EXPECT_EQ(PrinterEntryText(ReadPrinterEntry(text)), text) << testing::PrintToString(text);
    }
}

// Marks that were parsed and codes that stayed in the name both count for these questions; the
// tray text does not.
TEST(PrinterEntry, CopiesAndLetterheadsCountCodesTypedIntoTheName) {
  const PrinterEntry boxes = ReadPrinterEntry("HP [L1C2]~TTray C1]~");
  EXPECT_FALSE(WantsCopy(boxes, 1));  // a tray is no code
  EXPECT_TRUE(WantsCopy(boxes, 2));
  // The entry asks for copy 2 and has no [C0], so the main print is not kept.
  EXPECT_FALSE(KeepsMainPrint(boxes));
  EXPECT_TRUE(CarriesLetterhead(boxes, LM::Letterhead));
  EXPECT_FALSE(CarriesLetterhead(boxes, LM::Plain));

  // None of this is a valid mark, so it all stays in the name and is searched there. The lower
  // case [c3] still asks for copy 3, and " L0]" counts as plain even without its opening bracket.
  const PrinterEntry typed = ReadPrinterEntry("Front [C0][c3] L0]");
  EXPECT_TRUE(WantsCopy(typed, 3));
  EXPECT_FALSE(WantsCopy(typed, 2));
  EXPECT_TRUE(KeepsMainPrint(typed));
  EXPECT_TRUE(CarriesLetterhead(typed, LM::Plain));
  EXPECT_FALSE(CarriesLetterhead(typed, LM::Letterhead));
  // Unlike the copy codes, C0 must be in upper case.
  EXPECT_FALSE(KeepsMainPrint(ReadPrinterEntry("Front [c0]")));
}

}  // namespace
}  // namespace zorv
