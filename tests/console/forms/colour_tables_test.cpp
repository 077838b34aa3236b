/*
 * Checks the way of a colour word from the log's list into the tables of a form and on to their
 * files. Rows of the list are sorted, exported or merged into a ColourClip; the clip waits in the
 * session's view until it is pasted into the current variable or into the translations. Cell edits
 * and pastes change the tables in memory and leave the settings dirty, and saving or switching the
 * form writes the file. The last tests read the written files back, one of them from a second
 * thread while the table is being saved.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/forms/colour_tables.h"
#include "console/forms/form_selection.h"
#include "console_fixture.h"
#include "core/tables/colour_table.h"
#include "core/tables/command_table.h"
#include "core/tables/form_definitions.h"

namespace zorv::test {
namespace {

// The text comes before the colours here but after them in the row, so that most cases can leave
// the colours out. The page is fixed at "1".
ColourWordRow Word(std::string left, std::string top, std::string right, std::string bottom, std::string text = "w",
                   std::string red = "0", std::string green = "0", std::string blue = "0") {
  return ColourWordRow{"1", left, top, right, bottom, red, green, blue, text};
}

TEST(ColourWordsOrder, NumbersComparePaddedAndTextIgnoresCase) {
  const struct {
    ColourWordRow a, b;
    // Column numbers are one higher than the field's index in ColourWordRow: 2 is Left, 6 is Red
    // and 9 is Text.
    int column;
    int sign;
  } cases[] = {
      {Word("100", "0", "0", "0"), Word("20", "0", "0", "0"), 2, 1},    // 000100 after 000020
      {Word("7", "0", "0", "0"), Word("7", "0", "0", "0"), 2, 0},
      {Word("0", "0", "0", "0", "apple"), Word("0", "0", "0", "0", "Banana"), 9, -1},
      {Word("0", "0", "0", "0", "ABC"), Word("0", "0", "0", "0", "abc"), 9, 0},
      {Word("0", "0", "0", "0", "x", "255"), Word("0", "0", "0", "0", "x", "9"), 6, 1},
  };
  for (const auto& c : cases) {
    const int got = CompareColourWords(c.a, c.b, c.column);
    // Reduces the result to -1, 0 or 1, so the test depends on its sign and not on its size.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a.Left << " " << c.a.Text << " col " << c.column;
  }
}

TEST_F(ConsoleTest, SortingTheColourWordsByAColumnButNotTheFirst) {
  auto& words = session().view.Log.ColourWords;
  words = {Word("100", "1", "1", "1", "b"), Word("20", "1", "1", "1", "A"), Word("3", "1", "1", "1", "c")};
  // Column 0 must leave the order alone. The generation is read after this call, so the later
  // check speaks of the sort by column 2 only.
  SortColourWords(session(), 0);
  EXPECT_EQ(words[0].Left, "100");
  const int generation = session().view.Log.ColourWordsGeneration;
  SortColourWords(session(), 2);
  // As plain text the order would be 100, 20, 3; having 3 in front shows that the values are
  // compared as numbers.
  EXPECT_EQ(words[0].Left, "3");
  EXPECT_EQ(words[2].Left, "100");
  EXPECT_GT(session().view.Log.ColourWordsGeneration, generation);
  SortColourWords(session(), 9);
  EXPECT_EQ(words[0].Text, "A");
}

TEST(ColourClipCopy, SelectedRowsWidenTheFirstAndTheMarginGoesRound) {
  const std::vector<ColourWordRow> rows = {Word("100", "200", "300", "400", "first", "1", "2", "3"),
                                           Word("50", "250", "350", "380", "second", "9", "9", "9"),
                                           Word("0", "0", "500", "500", "third"),
                                           Word("5", "5", "6", "6", "not selected")};
  const ColourClip clip = CopyColourWords(rows, {0, 1, 2}, 3, {});
  // The smallest left is 50 and the smallest top 200, because the zeros of the third row count as
  // not set; its 500s are the largest right and bottom. The margin of 3 then gives 47, 197, 503,
  // 503. Colour and text come from the first selected row alone.
  EXPECT_EQ(clip, (ColourClip{47, 197, 503, 503, 1, 2, 3, "first"}));
  // A region-less row keeps its sides at 0, margin or not.
  const ColourClip bare = CopyColourWords({Word("0", "0", "0", "0", "t", "255")}, {0}, 3, {});
  EXPECT_EQ(bare, (ColourClip{0, 0, 0, 0, 255, 0, 0, "t"}));
  // Nothing selected keeps the previous clip (widened again by the margin).
  const ColourClip again = CopyColourWords(rows, {}, 3, clip);
  // 47 - 3 = 44 and 503 + 3 = 506: every further copy with an empty selection grows the region by
  // the margin again.
  EXPECT_EQ(again, (ColourClip{44, 194, 506, 506, 1, 2, 3, "first"}));
}

// Gives the tests the table in memory and the table on disk. The two count differently: row()
// takes an index from 0, ColoursLine() a variable number from 1, so row(6) and ColoursLine(7) mean
// the same variable.
struct VariablesTest : ConsoleTest {
  // The reference is into the live table, so it must not be kept across a change of the table's
  // size. An index past the end throws instead of reading beyond the rows.
  ColorRow& row(int n) { return rt().colours.Rows.at(n); }
  // Reads form 01's file anew at each call, so it shows what was really written. 7 looks for a
  // line beginning with "Variable 007" and a tab; the result is empty when the file cannot be read
  // or has no such line.
  std::string ColoursLine(int variable) {
    const auto text = ReadWholeFile(ColoursFile(rt(), "01", false));
    if (!text) return {};
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("Variable " + PadLeft(std::to_string(variable), 3, '0') + "\t", 0) == 0) return line;
    return {};
  }
};

TEST_F(VariablesTest, PastingTakesTheRegionOnlyWithABlackColour) {
  ASSERT_EQ(rt().colours.Rows.size(), 199u);
  const struct {
    ColourClip clip;
    bool regionTaken;
  } cases[] = {{{47, 197, 503, 503, 0, 0, 0, "t"}, true}, {{47, 197, 503, 503, 1, 0, 0, "t"}, false}};
  for (const auto& c : cases) {
    // Region, dirty mark and unreadable file are all set back for each case, since the paste of
    // the case before may have changed them and would hide a paste that does nothing.
    row(6).Left = row(6).Top = row(6).Right = row(6).Bottom = 0;
    rt().settings.clearDirty();
    rt().colours.UnreadableFile = "/some/unreadable";
    session().view.Forms.Tables.Clip = c.clip;
    session().view.Forms.Tables.CurrentVariable = 6;
    PasteIntoVariable(session());
    EXPECT_EQ(row(6).Red, c.clip.Red);
    // The colour is taken in both cases. Black (0,0,0) brings the region 47 to 503 along; with red
    // at 1 the region stays 0.
    EXPECT_EQ(row(6).Left, c.regionTaken ? 47 : 0);
    EXPECT_EQ(row(6).Bottom, c.regionTaken ? 503 : 0);
    // A table edit is unsaved work, and may replace a file that could not be read.
    EXPECT_TRUE(rt().settings.dirty());
    EXPECT_TRUE(session().view.ApplyEnabled);
    EXPECT_TRUE(rt().colours.UnreadableFile.empty());
  }
}

TEST_F(VariablesTest, AGridEditReachesTheFileOfItsFormWhenAnotherFormIsChosen) {
  settings().setLines(S::Form_Items, {"01. One", "02. Two"});
  ASSERT_TRUE(SetVariableCell(session(), 6, VarLeft, "47"));
  ASSERT_TRUE(SetVariableCell(session(), 6, VarRight, "503"));
  // Index 1 is the second form, "02. Two". The edits belong to form 01 and ColoursLine reads form
  // 01's file, so finding 47 there shows that the old table was written before the new form took
  // its place.
  SwitchToForm(session(), 1);
  EXPECT_NE(ColoursLine(7).find("\t47\t"), std::string::npos) << ColoursLine(7);
  EXPECT_FALSE(rt().settings.dirty());
}

TEST_F(VariablesTest, CellsRefuseWhatTheirColumnCannotHold) {
  const struct {
    int column;
    std::string text;
    bool taken;
    std::string said;
  } cases[] = {
      {VarRed, "300", false, "'300' is not a valid value for field 'Red'. The allowed range is 0 to 255"},
      {VarGreen, "abc", false, "'abc' is not a valid integer value"},
      {VarBottom, "10000", false, "The allowed range is 0 to 9999"},
      {VarName, "  ", false, "Field 'Name' must have a value"},
      {VarLeft, "9999", true, ""},
      {VarName, std::string(50, 'n'), true, ""},
  };
  for (const auto& c : cases) {
    prompter().asked.clear();
    // This has to be a copy: a reference would change along with the row and the comparison below
    // would prove nothing.
    const ColorRow before = row(10);
    EXPECT_EQ(SetVariableCell(session(), 10, c.column, c.text), c.taken) << c.text;
    if (c.taken) continue;
    ASSERT_EQ(prompter().asked.size(), 1u) << c.text;
    EXPECT_NE(prompter().asked[0].Text.find(c.said), std::string::npos) << prompter().asked[0].Text;
    // A refused value must leave the cell as it was, besides being reported in exactly one prompt.
    EXPECT_EQ(VariableCell(row(10), c.column), VariableCell(before, c.column));
  }
  // The accepted name of 50 characters is stored cut to 40, without a prompt.
  EXPECT_EQ(row(10).Name, std::string(40, 'n'));
}

TEST_F(VariablesTest, ReservedNamesAreRefusedAndTheRowRenamed) {
  // Names are matched without regard to case or surrounding blanks, and a "$" ending does not hide
  // them: "JobName$3" still meets jobname. The ending alone is no reason to refuse, as
  // "InvoiceNumber$n" shows.
  const struct {
    std::string name;
    const char* kind;  // nullptr: taken
  } cases[] = {{"JobName$3", "system"}, {"  PAGE ", "system"}, {"company$n", "user"},
               {"InvoiceNumber$n", nullptr}, {"Variable 007", nullptr}};
  for (const auto& c : cases) {
    prompter().asked.clear();
    // True for the reserved names as well: unlike a number out of range, the edit goes through,
    // and the name is then replaced by the row's default.
    ASSERT_TRUE(SetVariableCell(session(), 6, VarName, c.name));
    if (!c.kind) {
      EXPECT_EQ(row(6).Name, c.name);
      EXPECT_TRUE(prompter().asked.empty()) << c.name;
      continue;
    }
    // The default name comes from the row's place, index 6 + 1 = 7, padded to three digits.
    EXPECT_EQ(row(6).Name, "Variable 007") << c.name;
    ASSERT_EQ(prompter().asked.size(), 1u);
    const std::string& text = prompter().asked[0].Text;
    EXPECT_EQ(prompter().asked[0].Kind, PromptKind::Error);
    // The message quotes the name as it was typed, so the blanks around "  PAGE " are expected in
    // it.
    EXPECT_EQ(text.rfind("Variable \"" + c.name + "\" is already in use as a predefined " + c.kind + " variable!\r\n\r\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("\r\n\r\nPress <F1> to see a list of predefined System and User Variables"), std::string::npos);
  }
  // The line of the help text that names it is quoted.
  SetVariableCell(session(), 6, VarName, "JobName$3");
  EXPECT_NE(prompter().asked.back().Text.find("%jobname% : the document name of the print job\r\n\r\n"),
            std::string::npos)
      << prompter().asked.back().Text;
}

TEST_F(VariablesTest, AVariableInTheCommandColourIsAnError) {
  settings().setValue(S::commandred_Value, 255);
  settings().setValue(S::CommandGreen_Value, 0);
  settings().setValue(S::CommandBlue_Value, 0);
  const struct {
    int blue;
    bool clash;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    prompter().asked.clear();
    // Red and green are written straight into the row, past the cell checks, so the edit of blue
    // is what completes the colour. Blue 0 makes (255,0,0), the command colour; blue 1 is a single
    // step away and passes.
    row(3).Red = 255;
    row(3).Green = 0;
    ASSERT_TRUE(SetVariableCell(session(), 3, VarBlue, std::to_string(c.blue)));
    ASSERT_EQ(prompter().asked.size(), c.clash ? 1u : 0u);
    if (c.clash) {
      EXPECT_EQ(prompter().asked[0].Text, "ERROR: Colour for variable \"" + row(3).Name +
                                              "\" in FORM #01\r\nis equal to the Command colour: (255,0,0), this is "
                                              "not allowed!");
    }
    // The row stays as stored.
    EXPECT_EQ(row(3).Blue, c.blue);
  }
}

TEST_F(VariablesTest, FlagsToggleAndTheTableKeepsItsLimit) {
  ToggleVariableFlag(session(), 0, VarAttach);
  ToggleVariableFlag(session(), 0, VarHeader);
  // The second toggle takes the first one back, while the attach flag set before stays on.
  ToggleVariableFlag(session(), 0, VarHeader);
  EXPECT_TRUE(row(0).Xml);
  EXPECT_FALSE(row(0).XmlHeader);
  // The table starts with its full 199 rows, so an append must be refused without changing the
  // count. Cutting it to 5 below makes room, and the new row then gets index 5.
  EXPECT_FALSE(AppendVariable(session()));
  EXPECT_EQ(rt().colours.Rows.size(), 199u);
  rt().colours.Rows.resize(5);
  ASSERT_TRUE(AppendVariable(session()));
  // The new row has no region but does have a colour: red and blue are 1, so it does not start as
  // black.
  EXPECT_EQ(row(5).Red, 1);
  EXPECT_EQ(row(5).Blue, 1);
  EXPECT_EQ(row(5).Left, 0);
}

TEST_F(VariablesTest, OnlyTheHotSpotOfThePictureSwitchesTheGrid) {
  const struct {
    // (15, 9) and (20, 14) are accepted; x 14 is one step too far left and y 15 one too far down.
    // The last case lies between the accepted points and fails for its mouse button alone.
    int x, y;
    bool right, switches;
  } cases[] = {{15, 9, true, true}, {20, 14, true, true}, {14, 9, true, false}, {17, 15, true, false},
               {17, 11, false, false}};
  for (const auto& c : cases) {
    const bool before = session().view.Forms.Tables.CompactGrid;
    ToggleCompactGrid(session(), c.x, c.y, c.right);
    EXPECT_EQ(session().view.Forms.Tables.CompactGrid != before, c.switches) << c.x << "," << c.y;
  }
}

TEST_F(ConsoleTest, TheColourWordsGoToTheDesktopAndAreSaidSavedOnlyWhenWritten) {
  session().view.Log.ColourWords = {Word("1", "2", "3", "4", "Grüße")};
  rt().DesktopFolder = home("Desktop");
  ExportColourWords(session());
  const auto text = ReadWholeFile(home("Desktop/colours.xlt"));
  ASSERT_TRUE(text);
  // The export has a heading line, tabs between the fields and \r\n after each line, and the
  // umlauts go out as the same bytes they came in.
  EXPECT_EQ(*text, "Page\tLeft\tTop\tRight\tBottom\tRed\tGreen\tBlue\tText\r\n1\t1\t2\t3\t4\t0\t0\t0\tGrüße\r\n");
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Text, "Colours/Words saved in \"" + home("Desktop/colours.xlt") + "\"");
  // A desktop that is a file cannot take it.
  WriteWholeFile(home("NotAFolder"), "x");
  rt().DesktopFolder = home("NotAFolder");
  ExportColourWords(session());
  EXPECT_EQ(prompter().asked.back().Kind, PromptKind::Error);
  // The failed export must end in an error prompt, not in the "saved in" message the first export
  // gave.
  EXPECT_EQ(prompter().asked.back().Text.rfind("Colours/Words could not be saved in", 0), 0u);
}

TEST_F(ConsoleTest, TakingColourWordsOpensTheirTablePages) {
  session().view.Log.ColourWords = {Word("10", "20", "30", "40", "Total", "0", "0", "0")};
  // The list holds the indexes of the selected rows. Both calls fill the clip from them before
  // their page opens, so the page is ready for a paste.
  TakeColourWordsToVariables(session(), {0});
  EXPECT_EQ(session().view.Page, PageVariables);
  EXPECT_TRUE(session().view.MainBarVisible);
  EXPECT_EQ(session().view.Forms.Tables.Clip.Text, "Total");
  TakeColourWordsToTranslations(session(), {0});
  EXPECT_EQ(session().view.Page, PageTranslations);
  BackToColourWords(session());
  EXPECT_EQ(session().view.Page, PageLog);
  // Going back has to choose the tab within the log page as well as the page itself.
  EXPECT_EQ(session().view.Log.ShowTab, 2);
}

TEST_F(ConsoleTest, PastedTranslationsStayOpenUntilTheyHaveTheirReplacement) {
  rt().commands.Rows.clear();
  session().view.Forms.Tables.Clip = ColourClip{5, 6, 7, 8, 0, 0, 0, "Total"};
  // The paste adds a row without a replacement text. Such a row stays open, and until it is
  // completed the next paste goes into it instead of adding another.
  PasteIntoTranslations(session());
  ASSERT_EQ(rt().commands.Rows.size(), 1u);
  EXPECT_EQ(rt().commands.Rows[0].Field, "Total");
  EXPECT_EQ(rt().commands.Rows[0].Bottom, 8);
  // The open row takes the next paste.
  session().view.Forms.Tables.Clip = ColourClip{5, 6, 7, 8, 9, 0, 0, "Sum"};
  PasteIntoTranslations(session());
  ASSERT_EQ(rt().commands.Rows.size(), 1u);
  EXPECT_EQ(rt().commands.Rows[0].Field, "Sum");
  EXPECT_EQ(rt().commands.Rows[0].Red, 9);
  // Both refusals leave the row open: the replacement may not be empty, and 256 is one above the
  // highest colour value.
  EXPECT_FALSE(SetTranslationCell(session(), 0, TrTranslatesTo, ""));
  EXPECT_FALSE(SetTranslationCell(session(), 0, TrRedTo, "256"));
  ASSERT_TRUE(SetTranslationCell(session(), 0, TrTranslatesTo, "%total%"));
  EXPECT_FALSE(session().view.Forms.Tables.TranslationOpen);
  PasteIntoTranslations(session());
  // With the first row completed, the same clip now adds a second row.
  EXPECT_EQ(rt().commands.Rows.size(), 2u);
  DeleteTranslation(session(), 1);
  EXPECT_EQ(rt().commands.Rows.size(), 1u);
  EXPECT_TRUE(rt().settings.dirty());
}

// Apply replaces the tables while jobs may start: a job reads the old table
// or the new one, never a part.
TEST_F(VariablesTest, AJobStartingDuringApplyReadsAWholeTable) {
  const std::string path = ColoursFile(rt(), "01", false);
  SetVariableCell(session(), 0, VarDefault, "x");
  // The first save happens before the reader starts, so there is a whole file to read from the
  // beginning.
  ASSERT_FALSE(SaveColorTable(rt(), rt().job, "01").failed());
  std::atomic<bool> done{false};
  std::atomic<int> partial{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      std::ifstream in(path, std::ios::binary);
      // An open that fails is tried again and not counted; only files that could be read are
      // judged.
      if (!in) continue;
      std::string line;
      int lines = 0;
      while (std::getline(in, line)) ++lines;
      // The file has one line for each of the 199 variables, so any other count means a table
      // caught half written.
      if (lines != 199) ++partial;
      ++reads;
    }
  });
  for (int i = 0; i < 60; ++i) {
    // The text grows from 0 to 59 characters over the 60 saves, so the file's length changes from
    // one save to the next.
    SetVariableCell(session(), 0, VarDefault, std::string(static_cast<std::size_t>(i % 80), 'd'));
    ASSERT_FALSE(SaveColorTable(rt(), rt().job, "01").failed());
  }
  // The reader loops until this is set, so it has to come before the join.
  done = true;
  reader.join();
  // Without a single read the check for partial tables would pass while proving nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(partial.load(), 0);
}

TEST_F(ConsoleTest, TheCommandTableIsWrittenWhole) {
  rt().commands.Rows = {CommandRow{"01", "Total", 1, 2, 3, 4, 5, 6, 7, "%total%", 0, 0, 0}};
  ASSERT_FALSE(SaveCommandTable(rt()).failed());
  const auto text = ReadWholeFile(CommandFile(rt(), false));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, CommandTableLine(rt().commands.Rows[0]) + "\r\n");
  // No temporary file is left beside it.
  int files = 0;
  // Counts the names that begin with the table's own file name. The file itself makes 1; a
  // temporary file named after it with an added ending would make 2.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CommandFile(rt(), false)).parent_path()))
    files += entry.path().filename().string().rfind(std::filesystem::path(CommandFile(rt(), false)).filename().string(), 0) == 0;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace zorv::test
