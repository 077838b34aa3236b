// Captured variables: type modifiers, character ranges, patterns, colour
// and region, value history and the values file.
#include "jobengine/analysis/captured_variables.h"

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "core/tables/form_definitions.h"

namespace zorv::test {
namespace {

// These numbers must equal the 10, 20, 30 in the Colours rows below: a record finds its variable
// by this colour.
constexpr const char* kBlue = "RGB(10,20,30)";

// The modifier is the "$" part of Name. Default serves two ends: a text with "?" in it is a
// pattern to match, not a default value.
struct ModifierCase {
  std::string Name, Default, Text, Stored;  // Stored empty: the variable does not take the text
};

class ModifierCaseTest : public AnalysisTest, public ::testing::WithParamInterface<ModifierCase> {};

// A page's values are kept as one line of slot, tab, value, tab. The form has a single variable,
// so the slot is 1, and a refused text leaves the line empty.
TEST_P(ModifierCaseTest, StoresTheCheckedValue) {
  const ModifierCase& c = GetParam();
  Colours("01", {{c.Name, 10, 20, 30, false, false, 0, 0, 0, 0, c.Default}});
  Detect({"PAGE:1", Rec(kBlue, c.Text)});
  EXPECT_EQ(lists().PageVariableValues[0], c.Stored.empty() ? "" : "1\t" + c.Stored + "\t") << c.Name << " " << c.Text;
}

// Modifiers differ in how they treat a bad text: $n, $c and $g refuse it, while $d and $f store it
// unchanged, as with 31.11.24, a day that does not exist. $p003005 keeps characters 3 to 5, and a
// modifier after it checks only that cut: "AB123CD" becomes "123", which passes $n. A pattern
// strips its fixed letters and accepts fewer characters than it has question marks, so "INV12"
// gives "12".
INSTANTIATE_TEST_SUITE_P(
    Modifiers, ModifierCaseTest,
    ::testing::Values(ModifierCase{"Text$a", "", "any text", "any text"},
                      ModifierCase{"Count$n", "", "-42", "-42"},
                      ModifierCase{"Count$n", "", "1.5", ""},
                      ModifierCase{"Count$n", "", "99999999999", ""},
                      ModifierCase{"Amount$c", "", "$ 1.234,50", "1234.50"},
                      ModifierCase{"Amount$c", "", "EUR 12", "12.00"},
                      ModifierCase{"Amount$c", "", "no digits", ""},
                      ModifierCase{"Due$d", "", "31.12.24", "2024-12-31"},
                      ModifierCase{"Due$d", "", "311224", "2024-12-31"},
                      ModifierCase{"Due$d", "", "31.11.24", "31.11.24"},
                      ModifierCase{"Pieces$g", "", "1.000", "1.000"},
                      ModifierCase{"Pieces$g", "", "0", ""},
                      ModifierCase{"Pieces$g", "", "-5", ""},
                      ModifierCase{"Rate$f", "", "1,50000", "1.5"},
                      ModifierCase{"Rate$f", "", "n/a", "n/a"},
                      ModifierCase{"Code$p003005", "", "ABCDEFG", "CDE"},
                      ModifierCase{"Code$p003005$n", "", "AB123CD", "123"},
                      ModifierCase{"Invoice", "INV??????", "INV123456", "123456"},
                      ModifierCase{"Invoice", "INV??????", "INV12", "12"},
                      ModifierCase{"Invoice", "INV??????", "Order 77", ""}));

using CapturedVariablesTest = AnalysisTest;

// Zone takes text by its place whatever the colour, and Blue by colour alone. "inside" fits both
// and goes to slot 1; "outside" at 950 misses the region, which ends at 900, and falls to slot 2.
// On page 2 the text fits neither.
TEST_F(CapturedVariablesTest, ColourAndRegionTheLowerSlotWins) {
  Colours("01", {{"Zone", 0, 0, 0, false, false, 50, 50, 900, 900}, {"Blue", 10, 20, 30}});
  Detect({"PAGE:1", Rec(kBlue, "inside"), "REC(950,950,990,990):RGB(10,20,30):outside", Black("black", 300),
          "PAGE:2", "REC(0,0,0,0):RGB(0,0,0):nowhere"});
  EXPECT_EQ(lists().PageVariableValues[0], "1\tinside\t2\toutside\t1\tblack\t");
  EXPECT_EQ(lists().PageVariableValues[1], "");
}

// Black is the colour of ordinary text, so without a region it cannot mark a variable. The form is
// noted between tabs in FormsWithoutRegions.
TEST_F(CapturedVariablesTest, BlackTextOfAFormWithoutRegionsIsNeverStored) {
  Colours("01", {{"Blue", 10, 20, 30}});
  Detect({"PAGE:1", Black("black"), Rec(kBlue, "blue", 200)});
  EXPECT_EQ(lists().PageVariableValues[0], "1\tblue\t");
  EXPECT_EQ(rt.job.captures.FormsWithoutRegions, "\t01\t");
}

// Tabs separate the slots and values of a line, so a tab inside a value would shift each pair
// after it. It is stored as a space.
TEST_F(CapturedVariablesTest, AValueWithATabStaysOnItsLine) {
  Colours("01", {{"Note", 10, 20, 30}});
  Detect({"PAGE:1", Rec(kBlue, "first\tsecond"), "PAGE:2", Rec(kBlue, "third")});
  EXPECT_EQ(lists().PageVariableValues[0], "1\tfirst second\t");
  EXPECT_EQ(lists().PageVariableValues[1], "1\tthird\t");
  // Pages count from 1 but PageVariableValues from 0, so page 1 is read from entry 0.
  LoadPageValues(rt.job, 1);
  EXPECT_EQ(rt.job.CapturedVariables[1], "first second");
  EXPECT_EQ(rt.job.CurrentPage, 1);
}

// Both values of page 1 stay on its line, in the order found. PageValueLists starts again on page
// 2, which is why it holds "C" alone.
TEST_F(CapturedVariablesTest, PageValuesOfALineItemAndItsLatestValue) {
  Colours("01", {{"Item", 10, 20, 30}});
  Detect({"PAGE:1", Rec(kBlue, "A"), Rec(kBlue, "B", 200), "PAGE:2", Rec(kBlue, "C")});
  EXPECT_EQ(lists().PageVariableValues[0], "1\tA\t1\tB\t");
  const CapturedValueState& s = rt.job.captures;
  EXPECT_EQ(s.LatestValues[1], "C");
  EXPECT_EQ(s.PageValueLists[1], "C");
  // A reader takes the last pair of a slot.
  LoadPageValues(rt.job, 1);
  EXPECT_EQ(rt.job.CapturedVariables[1], "B");
}

// Each find writes the whole list so far: "A", then "A" and "B" joined by \xFD and the modifier's
// separator. The second "A" is already in the list, so the same list is written again. Page 2
// starts a new one.
TEST_F(CapturedVariablesTest, HeaderVariablesAccumulateWithinAPage) {
  const std::pair<std::string, char> cases[] = {{"Lines$s", '\xFA'}, {"Lines$l", '\xFB'}, {"Lines$b", '\xFC'}};
  for (const auto& [name, separator] : cases) {
    // The rounds share one job and one form, so the history has to be cleared and the form loaded
    // again, or values and the variable's name would carry over from the round before.
    ClearCapturedValueHistory(rt.job);
    Colours("01", {{name, 10, 20, 30, true, true}});
    LoadFormDefinition(rt, rt.job, "01");
    Detect({"PAGE:1", Rec(kBlue, "A"), Rec(kBlue, "B", 200), Rec(kBlue, "A", 300), "PAGE:2", Rec(kBlue, "C")});
    const std::string both = std::string("A\xFD") + separator + "B";
    EXPECT_EQ(lists().PageVariableValues[0], "1\tA\t1\t" + both + "\t1\t" + both + "\t") << name;
    EXPECT_EQ(lists().PageVariableValues[1], "1\tC\t") << name;
  }
}

TEST_F(CapturedVariablesTest, ExportedVariablesBringInTheirDefaults) {
  Colours("01", {{"Number", 10, 20, 30, true, true},
                 {"Currency", 40, 40, 40, true, false, 0, 0, 0, 0, "EUR"},
                 {"Vendor", 50, 50, 50, true, true, 0, 0, 0, 0, "ACME"},
                 {"Pattern", 60, 60, 60, true, true, 0, 0, 0, 0, "X??"}});
  Detect({"PAGE:1", Rec(kBlue, "4711")});
  // The header default goes through the variables like a found value.
  EXPECT_EQ(lists().PageVariableValues[0], "3\tACME\t1\t4711\t");
  EXPECT_EQ(rt.job.captures.LatestValues[2], "");
  EXPECT_NE(LogText().find("Default value found for [Vendor]: ACME"), std::string::npos);
}

// The name splits into variable, destination and definition, and the definition is lower-cased.
// The value keeps its own colons and case. An unknown symbology requests nothing.
TEST_F(CapturedVariablesTest, BarcodeVariablesRequestABarcode) {
  Colours("01", {{"Code:bar:QRCODE:Size3", 10, 20, 30}, {"Other:barmain:NOSUCH:x", 40, 40, 40}});
  Detect({"PAGE:1", Rec(kBlue, "https://example.com/4711"), Rec("RGB(40,40,40)", "skipped", 200)});
  EXPECT_EQ(Shown(rt.job.BarcodeCommandList), (Lines{"bar:1^100^100^400^120^%Code%^qrcode:size3^https://example.com/4711"}));
}

// The records are black, so the letter between the tildes decides. C is the third letter and finds
// colour 3,3,3; D finds 4,4,4; A has no such colour and falls back to slot 1. The $c check is
// skipped, but the pattern still cuts "R-12" to "12".
TEST_F(CapturedVariablesTest, PclLettersWithoutTypeChecks) {
  Colours("01", {{"Amount$c", 3, 3, 3}, {"Ref", 4, 4, 4, false, false, 0, 0, 0, 0, "R-???"}});
  rt.job.identity.PostScriptData = false;
  Detect({"PAGE:1", Black("~Cnot an amount~"), Black("~DR-12~", 200), Black("~Afirst slot~", 300)});
  // C and D find the variables of their colours, A the slot of its number.
  EXPECT_EQ(lists().PageVariableValues[0], "1\tnot an amount\t2\t12\t1\tfirst slot\t");
}

// Integers must fit in 32 signed bits, so 2147483648 is just too large. Zero is not positive, and
// an amount needs a digit and at most one decimal comma.
TEST(CapturedValueChecks, Tables) {
  const std::pair<std::string, bool> integers[] = {{"42", true},         {"-2147483648", true}, {"2147483648", false},
                                                   {"4 2", false},       {"0x10", false},       {"", false}};
  for (const auto& [text, ok] : integers) EXPECT_EQ(IsIntegerText(text), ok) << text;
  const std::pair<std::string, bool> positives[] = {{"1.000,5", true}, {"0,0", false}, {"+7", true}, {"-7", false}};
  for (const auto& [text, ok] : positives) EXPECT_EQ(IsPositiveNumberText(text), ok) << text;
  const std::pair<std::string, bool> amounts[] = {{"1 $", true}, {"\u20AC 3,50", true}, {"$", false}, {"12,3,4", false}};
  for (const auto& [text, ok] : amounts) EXPECT_EQ(IsCurrencyText(text), ok) << text;
}

}  // namespace
}  // namespace zorv::test
