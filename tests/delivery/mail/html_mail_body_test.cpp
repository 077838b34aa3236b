// HTML bodies: references made absolute with their letter case, includes and
// pictures only from the folders allowed, pictures carried as cid: parts.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "delivery/mail/html_mail_body.h"
#include "test_support.h"

namespace zorv::test {
namespace {

// templates/mail/body.htm with Logo.png and "My Pic.png" beside it,
// Parent.png one folder up, Top.png two up, and page.htm beside the template.
class HtmlBodyTest : public ::testing::Test {
 protected:
  // Each of these files holds its own relative path as content, so a test can tell from the text
  // alone which file was read: an include of part.txt shows up as templates/mail/part.txt.
  void SetUp() override {
    for (const char* name : {"templates/mail/Logo.png", "templates/mail/My Pic.png", "templates/Parent.png",
                             "Top.png", "templates/mail/page.htm", "templates/mail/part.txt"})
      WriteFile(dir.file(name), name);
    // An allowed file that itself contains an include, to show that the inner one is not followed.
    WriteFile(dir.file("templates/mail/nested.txt"), "<include>part.txt</include>");
    // Lies outside templates/mail, so its text must not turn up in any body.
    WriteFile(dir.file("x.txt"), "secret outside");
  }
  std::string Template() const { return dir.file("templates/mail/body.htm"); }
  std::string Mail(const std::string& name) const { return dir.file("templates/mail/" + name); }
  // Allows paths inside the template's folder. The folder is captured by value, so the gate stays
  // usable after this method has returned.
  MailFileGate TemplateGate() const {
    const std::string folder = dir.file("templates/mail");
    return [folder](const std::string& path) { return IsInsideFolder(folder, path); };
  }
  TempFolder dir;
};

TEST_F(HtmlBodyTest, ReferencesBecomeAbsoluteWithTheirCaseKept) {
  // Ends with a slash, so file names can be appended directly.
  const std::string mail = dir.file("templates/mail/");
  // Besides the path, the rows fix how the text around it is rewritten: SRC= comes out as the
  // attribute was passed in, single quotes stay, and an unquoted value gains double quotes.
  // My%20Pic.png is found on disk as "My Pic.png", yet the body keeps its %20.
  struct Case {
    const char* attribute;
    std::string body, expected;
  } cases[] = {
      {"src=", "<img src=\"Logo.png\">", "<img src=\"" + mail + "Logo.png\">"},
      {"src=", "<img SRC='Logo.png'>", "<img src='" + mail + "Logo.png'>"},
      {"src=", "<img src=Logo.png alt=x>", "<img src=\"" + mail + "Logo.png\" alt=x>"},
      {":url", "a{background:url(Logo.png)}", "a{background:url(" + mail + "Logo.png)}"},
      {"src=", "<img src=\"../Parent.png\">", "<img src=\"" + dir.file("templates/") + "Parent.png\">"},
      {"src=", "<img src=\"..\\Parent.png\">", "<img src=\"" + dir.file("templates/") + "Parent.png\">"},
      {"src=", "<img src=\"../../Top.png\">", "<img src=\"" + dir.path() + "/Top.png\">"},
      {"src=", "<img src=\"My%20Pic.png\">", "<img src=\"" + mail + "My%20Pic.png\">"},
      {"href=", "<a href=\"page.htm\">", "<a href=\"page.htm\">"},          // a page stays relative
      {"src=", "<img src=\"missing.png\">", "<img src=\"missing.png\">"},   // so does a missing file
      {"src=", "<img src=\"logo.png\">", "<img src=\"logo.png\">"},         // Linux names keep their case
  };
  // The template file itself is not written in this test: its path serves as the base that
  // references are resolved against.
  for (const Case& c : cases)
    EXPECT_EQ(MakeBodyUrlsAbsolute(c.body, Template(), c.attribute), c.expected) << c.body;
}

TEST_F(HtmlBodyTest, IncludesComeOnlyFromAllowedFolders) {
  const std::string folder = dir.file("templates/mail");
  // An include that is refused, missing or nested vanishes together with its tags, so the text
  // closes up to "ab" and no error text reaches the reader. Relative and absolute paths pass
  // through the same gate.
  struct Case {
    std::string body, expected;
  } cases[] = {
      {"a<include>part.txt</include>b", "atemplates/mail/part.txtb"},
      {"a<INCLUDE>\"part.txt\"</Include>b", "atemplates/mail/part.txtb"},
      {"a<include>" + Mail("part.txt") + "</include>b", "atemplates/mail/part.txtb"},
      {"a<include>../../x.txt</include>b", "ab"},
      {"a<include>" + dir.file("x.txt") + "</include>b", "ab"},
      {"a<include>/etc/hostname</include>b", "ab"},
      {"a<include>missing.txt</include>b", "ab"},
      {"a<include>nested.txt</include>b", "ab"},  // no nesting
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyIncludes(c.body, folder, TemplateGate()), c.expected) << c.body;
}

TEST_F(HtmlBodyTest, AnIncludeInsideAValueIsNotExpanded) {
  WriteFile(Template(), "<html><body>Dear %slot3%, <include>part.txt</include></body></html>");
  // Names a file the gate would allow, so the gate cannot be the reason it stays unexpanded.
  const std::string value = "<include>" + dir.file("templates/mail/part.txt") + "</include>";
  // Plays the part of the variable expansion and puts an include tag into the text by way of a
  // value.
  const std::string body = PrepareHtmlBody(Template(), TemplateGate(), [&](std::string_view text) {
    std::string s(text);
    ReplaceAllIgnoreCase(s, "%slot3%", value);
    return s;
  });
  // The template's own include is replaced while the one from the value stays as plain text.
  // Includes therefore have to be resolved before the variables are filled in; the reverse order
  // would let data pull in files.
  EXPECT_EQ(body, "<html><body>Dear " + value + ", templates/mail/part.txt</body></html>");
}

TEST_F(HtmlBodyTest, PicturesTravelAsCidParts) {
  WriteFile(Template(),
            "<html><body><img src=\"Logo.png\"><img src='My%20Pic.png'><img src=\"../../Top.png\">"
            "<img src=\"../Parent.png\"></body></html>");
  MailMessage m;
  m.Html = true;
  // PrepareHtmlBody comes first, because it turns the references into the absolute paths that the
  // embedding step then looks up. With no expander given, the text keeps its placeholders.
  m.Text = PrepareHtmlBody(Template(), TemplateGate(), nullptr);
  // The passes work on the same message one after another: each rewrites m.Text and adds to
  // m.InlineImages, so the pictures of earlier attributes are kept.
  for (const char* attribute : {"url", "src=", "href=", "value=", "background="})
    EmbedImagesSmtp(m, attribute, TemplateGate());
  EXPECT_NE(m.Text.find("src=\"cid:Logo.png\""), std::string::npos) << m.Text;
  // The blank is dropped from the content name, so My%20Pic.png becomes cid:MyPic.png, while the
  // single quotes stay as they were.
  EXPECT_NE(m.Text.find("src='cid:MyPic.png'"), std::string::npos) << m.Text;
  // Outside the template's folder: left as a path, not carried.
  EXPECT_NE(m.Text.find("src=\"" + dir.path() + "/Top.png\""), std::string::npos) << m.Text;
  // Four pictures in the body, two parts: Top.png and Parent.png lie outside the folder the gate
  // allows.
  ASSERT_EQ(m.InlineImages.size(), 2u);
  EXPECT_EQ(m.InlineImages[0].FileName, "Logo.png");
  EXPECT_EQ(m.InlineImages[0].Path, Mail("Logo.png"));
  EXPECT_EQ(m.InlineImages[1].FileName, "MyPic.png");
  // FileName and Path differ here: the part is called MyPic.png, but the bytes come from the file
  // with the blank in its name. The cid in the text has to match FileName.
  EXPECT_EQ(m.InlineImages[1].Path, Mail("My Pic.png"));
}

TEST_F(HtmlBodyTest, TheHandOverFormCopiesPicturesBesideTheHandOverFile) {
  // Paths are already absolute, as they are once the body has been prepared. The last picture lies
  // outside the allowed folder.
  const std::string body = "<img src=\"" + Mail("Logo.png") + "\"><img src=\"" + Mail("My%20Pic.png") +
                           "\"><img src=\"" + dir.file("Top.png") + "\">";
  std::string embed;
  std::vector<std::string> heard;
  // Returns the rewritten body, collects the names in embed and reports each copied picture to the
  // callback.
  const std::string out = EmbedImagesMapi(body, "src=", dir.file("handover"), embed, TemplateGate(),
                                          [&](const std::string& name) { heard.push_back(name); });
  EXPECT_EQ(out, "<img src=\"cid:Logo.png\"><img src=\"cid:MyPic.png\"><img src=\"" + dir.file("Top.png") + "\">");
  // Names are joined by CRLF with none at the end, one name per line as in the hand-over file.
  EXPECT_EQ(embed, "Logo.png\r\nMyPic.png");
  EXPECT_EQ(heard, (std::vector<std::string>{"Logo.png", "MyPic.png"}));
  // The content shows that the copy was made from "My Pic.png", although it is stored under the
  // name without a blank.
  EXPECT_EQ(ReadFile(dir.file("handover/MyPic.png")), "templates/mail/My Pic.png");
  EXPECT_FALSE(std::filesystem::exists(dir.file("handover/Top.png")));
}

TEST(HtmlBodyRows, ValueRanges) {
  // A range counts characters from 1 and includes both ends: (2,4) of ABCDEFG gives BCD. It
  // applies to the placeholder it follows, so the next plain one gets the whole value. In the last
  // row the value is inserted once and not searched again, which would otherwise go on without
  // end.
  struct Case {
    const char* text;
    const char* value;
    const char* expected;
  } cases[] = {
      {"[%n%]", "ABCDEFG", "[ABCDEFG]"},
      {"[%N%(2,4)] [%n%]", "ABCDEFG", "[BCD] [ABCDEFG]"},
      {"[%n%(2,3)]", "Müller", "[ül]"},             // characters, not bytes
      {"[%n%(0,3)] [%n%]", "ABC", "[%n%(0,3)] [%n%]"},  // not above 0: nothing more
      {"[%n%(2,3] [%n%]", "ABC", "[%n%(2,3] [%n%]"},    // no closing bracket
      {"[%n%]", "a %n% b", "[%n%]"},                    // the value holds the placeholder
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // Changes text in place, hence the copy made from the table row.
    SubstituteValueRanges(text, "%n%", c.value);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(HtmlBodyRows, OneRowPerItemAndHeaderValues) {
  TempFolder dir;
  // number stands outside the items and is a header value; code and text repeat in each item. The
  // &amp; has to be read as a plain ampersand.
  WriteFile(dir.file("data.xml"),
            "<?xml version=\"1.0\"?><invoice><number>17</number>"
            "<item><code>A1</code><text>Screws</text></item>"
            "<item><code>B2</code><text>Bolts &amp; nuts</text></item></invoice>");
  // The header row holds no item variable and appears once; the second row is repeated per item
  // with its upper-case TR kept. The range (1,5) cuts Screws to Screw and "Bolts & nuts" to Bolts.
  const std::string templ =
      "<p>Invoice %number%</p><table><tr><th>Code</th></tr><TR><td>%code%</td><td>%text%(1,5)</td></TR></table>";
  EXPECT_EQ(ExpandHtmlRows(dir.file("data.xml"), templ, {"code", "text"}),
            "<p>Invoice 17</p><table><tr><th>Code</th></tr><TR><td>A1</td><td>Screw</td></TR>"
            "<TR><td>B2</td><td>Bolts</td></TR></table>");
  // Without readable data the template comes back as it was, placeholders included.
  EXPECT_EQ(ExpandHtmlRows(dir.file("missing.xml"), templ, {"code"}), templ);
  // No item variable in the template: items leave their names out.
  EXPECT_EQ(ExpandHtmlRows(dir.file("data.xml"), "<p>%number% %code%</p>", {"other"}), "<p>17 </p>");
}

TEST(HtmlBodyText, OneLineAndFirstLineAndFooter) {
  EXPECT_EQ(OneLineText("one\r\ntwo"), "one two");
  EXPECT_EQ(OneLineText("a   b"), "a  b");  // one pass: three blanks become two
  std::string text = "first\r\nsecond\r\nthird";
  // Returns the first line and removes it from the argument together with its line break. When
  // there is no break, the whole text is taken and the argument is left empty.
  EXPECT_EQ(TakeFirstLine(text), "first");
  EXPECT_EQ(text, "second\r\nthird");
  std::string last = "only";
  EXPECT_EQ(TakeFirstLine(last), "only");
  EXPECT_EQ(last, "");
  // The footer goes in front of the closing tag, which is found in any letter case and written
  // back as </html>.
  const std::string footer = AppendDeliveredViaFooter("<html>x</HTML>", "Scrivane ZORV");
  EXPECT_NE(footer.find("Automatically created and delivered via Scrivane ZORV</span></p></html>"),
            std::string::npos);
  // A body that already mentions the product, in any letter case, gets no second footer.
  EXPECT_EQ(AppendDeliveredViaFooter("<html>by scrivane zorv</html>", "Scrivane ZORV"), "<html>by scrivane zorv</html>");
  // Without a closing html tag there is no place for the footer, so plain text stays unchanged.
  EXPECT_EQ(AppendDeliveredViaFooter("plain text", "Scrivane ZORV"), "plain text");
}

}  // namespace
}  // namespace zorv::test
