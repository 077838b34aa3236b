// The command table compiled into translation rules, and the rules applied
// to sorted page text records and to the document name.
#include <gtest/gtest.h>

#include "core/tables/command_table.h"
#include "core/core_fixture.h"
#include "jobengine/analysis/pattern_helpers.h"
#include "jobengine/analysis/translation_rules.h"

namespace zorv::test {
namespace {

TEST(PatternHelpers, MatchAndFill) {
  std::string captures;
  EXPECT_TRUE(MatchPattern("AB", "???", captures));
  EXPECT_EQ(captures, "AB ");
  EXPECT_TRUE(MatchPattern("INV123456", "INV??????", captures));
  EXPECT_EQ(captures, "123456");
  EXPECT_FALSE(MatchPattern("inv123456", "INV??????", captures));  // letter case counts
  EXPECT_FALSE(MatchPattern("Quote 17", "Quote*", captures));       // '*' is an ordinary character
  EXPECT_FALSE(MatchPattern("x", "", captures));
  EXPECT_TRUE(MatchPattern("", "? ?", captures));
  // Characters, not bytes: one '?' takes the whole of a letter.
  EXPECT_TRUE(MatchPattern("M\xC3\xBCller", "M?ller", captures));
  EXPECT_EQ(captures, "\xC3\xBC");
  // Plain ASCII and other texts follow one rule: a short text is padded with
  // 67 blanks at most, and the text's characters are taken as they decode.
  struct Case {
    std::string text, pattern;
    bool matches;
    std::string captures;
  } cases[] = {
      {"A", "?" + std::string(67, '?'), true, "A" + std::string(67, ' ')},
      {"A", "?" + std::string(68, '?'), true, "A" + std::string(67, ' ')},
      {"A", "?" + std::string(67, '?') + "x", false, ""},
      {"\xC3\xA9", "?" + std::string(68, '?'), true, "\xC3\xA9" + std::string(67, ' ')},
      {"a\x80", "a?", true, "\xE2\x82\xAC"},  // a Windows-1252 byte is taken as its character
      {"ab ", "ab", false, ""},
      {"ab", "ab  ", true, ""},
  };
  for (const Case& c : cases) {
    captures = "old";
    EXPECT_EQ(MatchPattern(c.text, c.pattern, captures), c.matches) << c.text << " / " << c.pattern;
    EXPECT_EQ(captures, c.captures) << c.text << " / " << c.pattern;
  }
  EXPECT_EQ(FillPatternCaptures("??" "-?", "1"), "1-");
  EXPECT_EQ(FillPatternCaptures("No ??", "12345"), "No 12");
  EXPECT_EQ(FillPatternCaptures("[?][?]", "?x"), "[?][x]");
  EXPECT_EQ(ReverseRtlText("\xD7\x90\xD7\x91"), "\xD7\x91\xD7\x90");
  EXPECT_EQ(ReverseRtlText("\xD7\x90 \xD7\x91"), "\xD7\x90 \xD7\x91");
}

class TranslationTest : public CoreTest {
 protected:
  TranslationTest() {
    rt.settings.setValue(S::commandred_Value, 254);
    rt.settings.setValue(S::CommandGreen_Value, 1);
    rt.settings.setValue(S::CommandBlue_Value, 1);
    rt.job.identity.JobForm = "01";
    rt.job.identity.UserName = "anna";
    rt.job.identity.JobOwnerLower = "anna";
    rt.settings.setValue(S::LogLevel_Value, 5);
  }
  void Rules(const std::vector<CommandRow>& rows) {
    rt.commands.Rows = rows;
    CompileCommandTable(rt);
  }
  static CommandRow Rule(std::string field, std::string to, int r = 0, int g = 0, int b = 0, int rTo = 0, int gTo = 0,
                         int bTo = 0, std::string form = "") {
    CommandRow row;
    row.Field = std::move(field);
    row.TranslatesTo = std::move(to);
    row.Red = r;
    row.Green = g;
    row.Blue = b;
    row.RedTo = rTo;
    row.GreenTo = gTo;
    row.BlueTo = bTo;
    row.Form = std::move(form);
    return row;
  }
  std::vector<std::string> Translate(const std::vector<std::string>& lines) { return TranslateRecords(rt, lines); }
};

TEST_F(TranslationTest, CompilingTheTable) {
  Rules({});
  EXPECT_EQ(rt.commands.CompiledCount, -1);
  CommandRow fivefold = Rule(std::string(200, 'f'), std::string(150, 't'), 1, 2, 3, 4, 5, 6, "5");
  CommandRow name = Rule("Quote ??", "2");
  Rules({fivefold, name});
  ASSERT_EQ(rt.commands.CompiledCount, 2);
  const TranslationRule& r = rt.commands.TranslationRules[0];
  EXPECT_EQ(r.Form, "05");
  EXPECT_EQ(r.Word.size(), 128u);
  EXPECT_EQ(r.Replacement.size(), 128u);
  EXPECT_EQ(r.Colour, 1 + 2 * 256 + 3 * 65536);
  EXPECT_EQ(r.TargetColour, 4 + 5 * 256 + 6 * 65536);
  const TranslationRule& n = rt.commands.TranslationRules[1];
  EXPECT_EQ(n.Colour + n.Left + n.Top + n.Right + n.Bottom, 0);
  EXPECT_EQ(n.Form, "");
}

TEST_F(TranslationTest, WithoutRulesRecordsAreCopiedTrimmedLessEmptyOnes) {
  Rules({});
  EXPECT_EQ(Translate({"PAGE:1", "  REC(1,2,3,4):RGB(0,0,0):Hello  ", "no colon", "PAGE:", "REC(1,2,3,4):   ",
                       "REC(5,6,7,8):RGB(0,0,0):"}),
            (std::vector<std::string>{"PAGE:1", "REC(1,2,3,4):RGB(0,0,0):Hello", "REC(5,6,7,8):RGB(0,0,0):"}));
}

struct RuleCase {
  const char* what;
  std::vector<CommandRow> rules;
  std::vector<std::string> records;
  std::vector<std::string> expected;
  std::string jobForm;  // after translation
};

TEST_F(TranslationTest, RulesApplyToRecords) {
  CommandRow region = Rule("Total ????", "??????", 0, 0, 0, 10, 20, 30);
  region.Left = 100;
  region.Top = 100;
  region.Right = 500;
  region.Bottom = 300;
  CommandRow onlyForm2 = Rule("Due", "X", 0, 0, 0, 9, 9, 9, "2");
  const std::vector<RuleCase> cases = {
      {"black INV?????? to the command colour, the REC part kept",
       {Rule("INV??????", "??????")},
       {"PAGE:1", "REC(10,20,300,40):RGB(0,0,0):INV123456"},
       {"PAGE:1", "REC(10,20,300,40):RGB(0,0,0):INV123456", "REC(10,20,300,40):RGB(254,1,1):123456"},
       "01"},
      {"two rules on one record follow it in row order",
       {Rule("A?", "first ?", 0, 0, 0, 1, 0, 0), Rule("?B", "second ?", 0, 0, 0, 2, 0, 0)},
       {"REC(1,1,2,2):RGB(0,0,0):AB"},
       {"REC(1,1,2,2):RGB(0,0,0):AB", "REC(1,1,2,2):RGB(1,0,0):first B", "REC(1,1,2,2):RGB(2,0,0):second A"},
       "01"},
      {"the rule's colour must be the record's",
       {Rule("Hi", "x", 255, 0, 0)},
       {"REC(1,1,2,2):RGB(0,0,0):Hi", "REC(1,1,2,2):RGB(255,0,0):Hi"},
       {"REC(1,1,2,2):RGB(0,0,0):Hi", "REC(1,1,2,2):RGB(255,0,0):Hi", "REC(1,1,2,2):RGB(254,1,1):x"},
       "01"},
      {"a region rule takes records inside it only",
       {region},
       {"REC(100,100,500,300):RGB(0,0,0):Total 12.5", "REC(99,100,500,300):RGB(0,0,0):Total 99.9",
        "REC(-1,100,500,300):RGB(0,0,0):Total 1.00"},
       {"REC(100,100,500,300):RGB(0,0,0):Total 12.5", "REC(100,100,500,300):RGB(10,20,30):12.5",
        "REC(99,100,500,300):RGB(0,0,0):Total 99.9", "REC(-1,100,500,300):RGB(0,0,0):Total 1.00"},
       "01"},
      {"a form rule waits for its form in the command colour",
       {onlyForm2},
       {"REC(1,1,2,2):RGB(0,0,0):Due", "REC(1,1,2,2):RGB(254,1,1):2", "REC(3,3,4,4):RGB(0,0,0):Due"},
       {"REC(1,1,2,2):RGB(0,0,0):Due", "REC(1,1,2,2):RGB(254,1,1):2", "REC(3,3,4,4):RGB(0,0,0):Due",
        "REC(3,3,4,4):RGB(9,9,9):X"},
       "01"},
      {"a form number written in the command colour switches the job's form",
       {Rule("Invoice", "3")},
       {"REC(1,1,2,2):RGB(0,0,0):Invoice"},
       {"REC(1,1,2,2):RGB(0,0,0):Invoice", "REC(1,1,2,2):RGB(254,1,1):3"},
       "03"},
      {"a value that is no form number switches nothing",
       {Rule("Invoice", "+3"), Rule("Invoice", "100")},
       {"REC(1,1,2,2):RGB(0,0,0):Invoice"},
       {"REC(1,1,2,2):RGB(0,0,0):Invoice", "REC(1,1,2,2):RGB(254,1,1):+3", "REC(1,1,2,2):RGB(254,1,1):100"},
       "01"},
      {"a pattern ending in ? takes shorter texts; the captured blanks are trimmed away",
       {Rule("Ref ????", "%username%-????", 0, 0, 0, 5, 5, 5)},
       {"REC(1,1,2,2):RGB(0,0,0):Ref 12"},
       {"REC(1,1,2,2):RGB(0,0,0):Ref 12", "REC(1,1,2,2):RGB(5,5,5):anna-12"},
       "01"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    rt.job.identity.JobForm = "01";
    Rules(c.rules);
    EXPECT_EQ(Translate(c.records), c.expected);
    EXPECT_EQ(rt.job.identity.JobForm, c.jobForm);
  }
}

TEST_F(TranslationTest, DocumentNameRules) {
  rt.job.identity.DocumentName = "Quote 17";
  Rules({Rule("Quote*", "4"), Rule("Quote ??", "5"), Rule("Quote ??", "Q??", 0, 0, 0, 7, 7, 7, "05"),
         Rule("Quote ??", "never", 0, 0, 0, 7, 7, 7, "02")});
  const std::vector<std::string> out = Translate({"PAGE:1", "REC(1,1,2,2):RGB(0,0,0):Quote 17"});
  // The name's records come first, before the first page line; the form they
  // set is the one the later rules are tested on.
  EXPECT_EQ(out, (std::vector<std::string>{"RGB(254,1,1):5", "RGB(7,7,7):Q17", "PAGE:1",
                                           "REC(1,1,2,2):RGB(0,0,0):Quote 17", "REC(1,1,2,2):RGB(254,1,1):5",
                                           "REC(1,1,2,2):RGB(7,7,7):Q17"}));
  EXPECT_EQ(rt.job.identity.JobForm, "05");
  EXPECT_EQ(rt.job.RuleForm, "05");
  EXPECT_NE(LogText().find("Translation found for [Quote ??] RGB(0,0,0):5 colour 254,1,1"), std::string::npos);
}

TEST_F(TranslationTest, NoProcessingReadsEveryColourAsBlack) {
  rt.job.identity.NoProcessing = true;
  Rules({Rule("Hi", "x")});
  EXPECT_EQ(Translate({"REC(1,1,2,2):RGB(9,9,9):Hi"}),
            (std::vector<std::string>{"REC(1,1,2,2):RGB(9,9,9):Hi", "REC(1,1,2,2):RGB(254,1,1):x"}));
}

TEST_F(TranslationTest, HebrewTextIsReversedBeforeMatching) {
  rt.settings.set(S::CharacterTable_Text, "ISO-8859-8 (Hebrew)");
  Rules({Rule("\xD7\x91\xD7\x90", "ok")});
  EXPECT_EQ(Translate({"REC(1,1,2,2):RGB(0,0,0):\xD7\x90\xD7\x91"}).back(), "REC(1,1,2,2):RGB(254,1,1):ok");
}

TEST_F(TranslationTest, LinesKeptHandTheirReadPartsOn) {
  Rules({Rule("INV??????", "??????")});
  std::vector<std::string> records;
  for (int page = 1; page <= 40; ++page) {
    records.push_back("PAGE:" + std::to_string(page));
    records.push_back("  REC(10,20,300,40):RGB(0,0,0):INV" + std::to_string(100000 + page) + " ");
    records.push_back("REC(10,60,300,80):RGB(0,2,1):Text " + std::to_string(page));
    records.push_back("no colon");
  }
  const RecordSet set = TranslateRecordSet(rt, records);
  EXPECT_EQ(set.Lines, Translate(records));
  ASSERT_EQ(set.Parts.size(), set.Lines.size());
  for (std::size_t i = 0; i < set.Lines.size(); ++i) {
    SCOPED_TRACE(set.Lines[i]);
    // What the rules wrote is read where detection uses it.
    const bool written = set.Lines[i].find("RGB(254,1,1)") != std::string::npos;
    const RecordParts& parts = set.Parts[i];
    EXPECT_EQ(parts.Status == RecordParts::State::Read, !IsPageLine(set.Lines[i]) && !written);
    if (parts.Status != RecordParts::State::Read) continue;
    const TextRecord expected = ReadTextRecord(set.Lines[i]);
    EXPECT_EQ(parts.RegionPart(set.Lines[i]), expected.RegionPart);
    EXPECT_EQ(parts.Text(set.Lines[i]), expected.Text);
    EXPECT_EQ(parts.Green, expected.Green);
  }
}

TEST_F(TranslationTest, MalformedNumbersEndTheTranslation) {
  Rules({});
  EXPECT_THROW(Translate({"REC(1,x,2,2):RGB(0,0,0):a"}), std::runtime_error);
  EXPECT_THROW(Translate({"REC(1,1,2,2):RGB(0,,0):a"}), std::runtime_error);
}

}  // namespace
}  // namespace zorv::test
