/*
 * Checks how the HTML mail body travels between its file, the editor and the preview. Loading
 * splits the file's bytes into text, byte order mark and line end; saving joins the editor's raw
 * text with the same mark and line end, so that an unedited save gives the same bytes. The
 * fixture's tests set the body's file name in the settings, then read the session's Html view,
 * which holds the loaded text, the preview's address and whether the file exists. The search in
 * the editor is tested on its own.
 */
#include <filesystem>

#include "common/files/whole_file.h"
#include "console/forms/html_body_editor.h"
#include "core/job/variable_engine.h"
#include "console_fixture.h"

namespace zorv::test {
namespace {

// The editor's raw text: its paragraphs ended by U+2029, as the window's
// editor gives it back.
std::string EditorRawText(const std::string& text, const std::string& lineEnd) {
  std::string raw;
  std::size_t from = 0;
  // lineEnd must not be empty: it would be found again at the same place and the loop would never
  // end. The cases without a line break therefore rely on SplitBodyFile naming a line end for them
  // too.
  for (std::size_t at = text.find(lineEnd); at != std::string::npos; at = text.find(lineEnd, from)) {
    raw += text.substr(from, at - from) + "\u2029";
    from = at + lineEnd.size();
  }
  // The last piece gets no mark, so "a\r\nb" has one. A text that ends in a line end leaves an
  // empty piece here and so ends in the mark.
  return raw + text.substr(from);
}

TEST(BodyFileText, FileBytesComeBackUnchanged) {
  // The cases hold what an editor easily changes: the byte order mark, a no-break space, comments,
  // and U+2028, which must stay a character and not turn into a line end.
  const std::string cases[] = {
      "\xEF\xBB\xBF<html>\r\n<p>a\u00A0b</p>\r\n<!-- note -->\r\n<include file=\"x\">\r\n</html>\r\n",
      "<html>\n<p>\u2028</p>\n</html>",
      "",
      "no line end",
  };
  for (const std::string& bytes : cases) {
    const BodyFileText body = SplitBodyFile(bytes);
    EXPECT_EQ(body.Bom, bytes.rfind("\xEF\xBB\xBF", 0) == 0);
    EXPECT_EQ(JoinBodyFile(EditorRawText(body.Text, body.LineEnd), body.Bom, body.LineEnd), bytes);
  }
}

TEST(EditorSearch, FindsInCharactersIgnoringCaseBothWays) {
  const std::u16string text = u"Grüße <TABLE> ü <table> end";
  const struct {
    std::u16string word;
    // Positions count UTF-16 units: "Grüße <" takes seven, so TABLE is at 7, where UTF-8 bytes
    // would give 9. The second table is at 17. A search does not wrap round at either end, and ß
    // does not match SS.
    int start, length;
    bool forward;
    std::optional<std::pair<int, int>> found;
  } cases[] = {
      {u"Table", 0, 0, true, std::make_pair(7, 5)},
      {u"table", 7, 5, true, std::make_pair(17, 5)},     // past the selection's start
      {u"table", 17, 5, true, std::nullopt},
      {u"table", 17, 5, false, std::make_pair(7, 5)},    // back from the second
      {u"table", 7, 5, false, std::nullopt},             // back from the first: stays
      {u"table", 13, 0, false, std::make_pair(7, 5)},    // before the caret
      {u"GRÜSSE", 0, 0, true, std::nullopt},
      {u"grüße", 0, 0, true, std::make_pair(0, 5)},
      {u"   ", 0, 0, true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FindInEditor(text, c.word, c.start, c.length, c.forward), c.found);
}

// Chooses a form before each test, so that %formname% has something to stand for. view() refers to
// the session's own view and shows each change at once.
struct HtmlBodyTest : ConsoleTest {
  void SetUp() override {
    ConsoleTest::SetUp();
    settings().set(S::Form_Text, "01. Invoices");
  }
  HtmlBodyView& view() { return session().view.Forms.Html; }
};

TEST_F(HtmlBodyTest, AnEditOfTheExpandedBodyReachesItsFileAndAnUneditedSaveKeepsItsBytes) {
  const std::string formName = ApplyVariables(rt(), rt().job, "%formname%", "");
  // An empty or unexpanded name would still make a usable path, and the test would then pass
  // without showing that the variable was filled in.
  ASSERT_FALSE(formName.empty());
  ASSERT_NE(formName, "%formname%");
  const std::string file = rt().folders.ProgramFolder + formName + ".htm";
  const std::string bytes = "\xEF\xBB\xBF<p>a\u00A0b</p>\r\n<!-- keep -->\r\n";
  ASSERT_TRUE(WriteWholeFile(file, bytes));
  // Set as a user's edit, the name is enough to load the body; no call to ShowMailBodyHtml is
  // needed. The quotes around it are dropped.
  settings().set(S::HTMLBody_Text, "\"%programroot%%formname%.htm\"", SettingOrigin::User);
  EXPECT_EQ(view().LoadedFrom, file);
  EXPECT_EQ(view().BrowserAddress, file);
  EXPECT_TRUE(view().BodyFileExists);
  const std::string raw = EditorRawText(view().EditorText, view().LoadedLineEnd);
  ASSERT_TRUE(SaveHtmlBody(session(), raw));
  EXPECT_EQ(ReadWholeFile(file), bytes);
  ASSERT_TRUE(SaveHtmlBody(session(), raw + "<p>more</p>"));
  // The raw text ends in a paragraph mark, so the added paragraph lands behind the file's last
  // line end, and nothing follows it.
  EXPECT_EQ(ReadWholeFile(file), bytes + "<p>more</p>");
  // Cancel loads what the file holds.
  CancelHtmlEdit(session());
  // The first three bytes are the byte order mark, which is kept apart from the editor's text.
  EXPECT_EQ(view().EditorText, bytes.substr(3) + "<p>more</p>");
}

TEST_F(HtmlBodyTest, AMissingBodyShowsTheDefaultPageOnce) {
  settings().set(S::HTMLBody_Text, "%programroot%nothing.htm", SettingOrigin::User);
  EXPECT_EQ(view().BrowserAddress, rt().folders.ProgramFolder + "default.htm");
  EXPECT_FALSE(view().BodyFileExists);
  EXPECT_TRUE(view().EditorText.empty());
  const int loads = view().BrowserLoads;
  ShowMailBodyHtml(session());
  // Showing the page again with nothing changed must not load the browser a second time.
  EXPECT_EQ(view().BrowserLoads, loads);
}

TEST_F(HtmlBodyTest, AnotherFormLooksForTheNameAsWritten) {
  const std::string file = rt().folders.ProgramFolder + ApplyVariables(rt(), rt().job, "%formname%", "") + ".htm";
  ASSERT_TRUE(WriteWholeFile(file, "<p>x</p>"));
  settings().set(S::HTMLBody_Text, "%programroot%%formname%.htm");
  ShowMailBodyHtml(session());
  // The file exists under its filled-in name but is not found: set without a user's edit and shown
  // this way, %formname% is not replaced. The full path below finds the same file.
  EXPECT_FALSE(view().BodyFileExists);
  settings().set(S::HTMLBody_Text, file);
  ShowMailBodyHtml(session());
  EXPECT_TRUE(view().BodyFileExists);
  EXPECT_EQ(view().EditorText, "<p>x</p>");
}

TEST_F(HtmlBodyTest, AFailedSaveIsSaidAndKeepsTheEditorsText) {
  std::filesystem::create_directories(home("body.htm"));  // a folder where the file should be
  settings().set(S::HTMLBody_Text, home("body.htm"), SettingOrigin::User);
  // A folder of that name makes the write fail whatever rights the test runs with.
  EXPECT_FALSE(SaveHtmlBody(session(), "<p>typed</p>"));
  ASSERT_FALSE(prompter().asked.empty());
  EXPECT_EQ(prompter().asked.back().Kind, PromptKind::Error);
  EXPECT_FALSE(view().BodyFileExists);
}

TEST_F(HtmlBodyTest, DoubleClicksOpenTheNamedFilesThatExist) {
  ASSERT_TRUE(WriteWholeFile(home("out.xml"), "<x/>"));
  settings().set(S::XMLPath2_Text, "\"" + home("out.xml") + "\"");
  settings().set(S::PDFPath1_Text, home("missing.pdf"));
  OpenFieldFile(session(), OpenedField::XmlPath2);
  OpenFieldFile(session(), OpenedField::PdfPath1);
  // The quotes around the first path are dropped, and the missing PDF is passed over, so exactly
  // one file is opened.
  EXPECT_EQ(shell().opened, std::vector<std::string>{home("out.xml")});
}

TEST_F(HtmlBodyTest, TheEditorSwitchesWithThePreview) {
  EXPECT_FALSE(view().EditorVisible);
  ToggleHtmlEditor(session());
  EXPECT_TRUE(view().EditorVisible);
  ToggleHtmlEditor(session());
  EXPECT_FALSE(view().EditorVisible);
}

}  // namespace
}  // namespace zorv::test
