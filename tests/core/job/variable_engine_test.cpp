// Placeholder expansion: every job, date, user, captured and list placeholder
// and every modifier, for one fixed job.
#include <gtest/gtest.h>

#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "core/job/variable_engine.h"
#include "core_fixture.h"

namespace zorv::test {
namespace {

// Holds one complete job, its settings and two user rows, so the tests can compare whole strings.
// Tests change single fields of rt and call Expand; a fresh fixture per test keeps these changes
// apart.
class VariableEngineTest : public CoreTest {
 protected:
  VariableEngineTest() {
    // A reference, so the assignments below land in the runtime's own job.
    JobIdentity& id = rt.job.identity;
    id.JobTime = LocalTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday, ISO week 10
    // Mixed case here, lower case for the job owner and upper case in the user row: finding the
    // row must not depend on case.
    id.UserName = "JSmith";
    id.JobOwnerLower = "jsmith";
    id.MachineName = "pc-07";
    // Chosen to serve several placeholders: %docname% drops the program in front and the
    // extension, and %documentnumber% keeps the digits, 2024117.
    id.DocumentName = "Microsoft Word - Invoice 2024-117.docx";
    id.JobTitle = "Quarterly report March";
    id.JobPort = "ZORVThread03";
    id.PortNumber = "03";
    id.QueueDirectory = "/var/spool/in";
    id.JobPrinter = "Scrivane ZORV";
    id.PrinterLocation = "Floor 2";
    id.JobTray = 7;
    rt.job.CurrentPage = 3;
    rt.job.CurrentForm = "04";
    rt.job.CurrentLanguage = "EN";
    rt.job.folders.PortTempFolder = home.file("zorvtemp/ZORVThread03");
    rt.DesktopFolder = "/home/jsmith/Desktop";
    rt.DocumentsFolder = "/home/jsmith/Documents";
    rt.settings.set(S::DocumentRoot_Text, "/srv/docs");
    rt.settings.set(S::UserPath_Text, home.file("userdata"));
    rt.settings.set(S::Form_Text, "Invoices");

    UserRow jsmith;
    jsmith.UserName = "JSMITH";
    jsmith.FullName = "John Smith";
    jsmith.Company = "Acme";
    jsmith.Department = "Sales";
    jsmith.OfficeLocation = "Leeds";
    jsmith.Title = "Manager";
    jsmith.EmailAddress = "john@example.org";
    jsmith.FaxNumber = "+44 113 000";
    jsmith.OfficePhone = "0113 1";
    jsmith.HomePhone = "07700 2";
    jsmith.Remarks = "none";
    jsmith.Address = "1 Road\r\nLeeds";
    jsmith.password = "secret";
    jsmith.Domain = "ACME\\jsmith";
    UserRow fallback;
    fallback.UserName = "DEFAULT USER";
    fallback.FullName = "Default Person";
    // The order matters: several tests change the jsmith row as Rows[1].
    rt.users.Rows = {fallback, jsmith};
  }

  // Form variables: slot 5 is "total", the others unnamed.
  void LoadForm(const std::string& captured5, const std::string& default5 = "") {
    // Both lists are replaced as a whole, so a second LoadForm in one test starts clean. Names for
    // other slots must be set after this call.
    rt.job.VariableDefinitions.assign(200, VariableDefinition{});
    rt.job.CapturedVariables.assign(202, "");
    rt.job.VariableDefinitions[5].Name = "total";
    rt.job.VariableDefinitions[5].DefaultValue = default5;
    rt.job.CapturedVariables[5] = captured5;
  }

  // The mail being sent goes to sales@example.org.
  std::string Expand(std::string_view text, std::string_view user = "") {
    // This address feeds %email% and %emaildomain%. %emailaddress% is a different placeholder and
    // reads the user row.
    VariableOptions toSales;
    toSales.EmailAddress = "sales@example.org";
    return ApplyVariables(rt, rt.job, text, user, toSales);
  }
};

struct Case {
  const char* text;
  const char* expected;
};

// Folder placeholders end in a slash and absorb a separator that follows them, so
// %DocumentRoot%\Invoices gives /srv/docs/Invoices without a double slash.
TEST_F(VariableEngineTest, JobValuesFoldersAndDateParts) {
  const std::string temp = rt.job.folders.PortTempFolder + "/";
  const std::string userdir = home.file("userdata") + "/jsmith";
  const std::string program = home.path() + "/";
  // Ranges count from 1 and include both ends: (11,16) cuts "report" out of "Quarterly report
  // March". Without a start, (,9) begins at the first character. With a single number, as in (5),
  // the modifier vanishes and the whole value stays. (18,3), which ends before it starts, gives
  // the single character "a".
  const Case cases[] = {
      {"%DocumentRoot%\\Invoices", "/srv/docs/Invoices"},
      {"%documentroot%", "/srv/docs/"},
      {"%queuedirectory%\\a.txt", "/var/spool/in/a.txt"},
      {"%page%", "3"},
      {"%computername%", "PC-07"},
      {"%documentname%", "Microsoft Word - Invoice 2024-117.docx"},
      {"%jobname%", "Microsoft Word - Invoice 2024-117.docx"},
      {"%docname%", "Invoice 2024-117"},
      {"%documentnumber%", "2024117"},
      {"[%queuename%]", "[]"},
      {"%portname% %portnumber%", "ZORVThread03 03"},
      {"%formnumber%-%language%", "04-EN"},
      {"%formname%", "Invoices"},
      {"%tray%", "7"},
      {"%yyyy% %yy% %mm% %dd%", "2024 24 03 05"},
      {"%hh%:%nn%:%ss% %z% %zzz%", "14:07:09 45 045"},
      {"%w% %ww% %q% %qq%", "10 10 1 1"},
      {"%time%", "14:07:09"},
      {"%desktop% %mydocuments%", "/home/jsmith/Desktop /home/jsmith/Documents"},
      {"%email% %emaildomain%", "sales@example.org example.org"},
      {"%username% %printername% %location%", "JSmith Scrivane ZORV Floor 2"},
      {"%JOBTITLE%", "Quarterly report March"},
      {"%jobtitle%(1,10)|", "Quarterly |"},
      {"%jobtitle%(5)|", "Quarterly report March|"},
      {"%jobtitle%(11,16)", "report"},
      {"%jobtitle%(,9)", "Quarterly"},
      {"%jobtitle%(18,3)", "a"},
      {"%unknown% stays", "%unknown% stays"},
      {"no placeholder", "no placeholder"},
      {"   ", "   "},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
  EXPECT_EQ(Expand("%temproot%\\x"), temp + "x");
  // The user's folder is the configured user path plus the name in lower case, although the job's
  // user name is JSmith.
  EXPECT_EQ(Expand("%userdir%"), userdir);
  EXPECT_EQ(Expand("%programroot%\\gs"), program + "gs");
}

// The date stays the same and just the job's language changes, which switches month and day names
// as well as the order and the separators of the short and long forms.
TEST_F(VariableEngineTest, DateNamesFollowTheJobLanguage) {
  const Case english[] = {
      {"%mmm% %mmmm% %ddd% %dddd%", "Mar March Tue Tuesday"},
      {"%date%", "5 March 2024"},
      {"%usdate%", "March 5 2024"},
      {"%shortdate% %ddddd%", "05/03/2024 05/03/2024"},
      {"%longdate% / %dddddd%", "05 March 2024 / 05 March 2024"},
  };
  for (const auto& c : english) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
  rt.job.CurrentLanguage = "DE";
  EXPECT_EQ(Expand("%mmmm% %dddd% %date% %shortdate% %longdate%"),
            "März Dienstag 5 März 2024 05.03.2024 Dienstag, 5. März 2024");
  rt.job.CurrentLanguage = "ES";
  EXPECT_EQ(Expand("%longdate%"), "martes, 5 de marzo de 2024");
}

// An ISO week belongs to the year that holds its Thursday. Friday 1 January 2021 is therefore
// still in week 53, while Monday 30 December 2024 is already in week 1. %w% is written without
// padding and %ww% with two digits.
TEST_F(VariableEngineTest, IsoWeekAtTheTurnOfTheYear) {
  struct WeekCase {
    int y, m, d;
    const char* expected;
  } cases[] = {{2021, 1, 1, "53 53"}, {2024, 12, 30, "1 01"}, {2026, 1, 4, "1 01"}, {2020, 12, 31, "53 53"},
               {2023, 1, 1, "52 52"}, {2024, 1, 1, "1 01"}};
  for (const auto& c : cases) {
    rt.job.identity.JobTime = LocalTime(c.y, c.m, c.d, 12, 0, 0);
    EXPECT_EQ(Expand("%w% %ww%"), c.expected) << c.y << "-" << c.m << "-" << c.d;
  }
  rt.job.identity.JobTime = LocalTime(2024, 11, 30, 12, 0, 0);
  EXPECT_EQ(Expand("%q%"), "4");
}

// Several placeholders read one field: %domain%, %sapuser%, %loginname% and %mapiprofile% share
// the domain, %title% and %position% the title, and %homephone% and %mobilephone% the home number.
TEST_F(VariableEngineTest, UserFieldsOfTheUserOrTheJobOwner) {
  const Case cases[] = {
      {"%fullname%", "John Smith"},         {"%domain% %sapuser% %loginname% %mapiprofile%",
                                             "ACME\\jsmith ACME\\jsmith ACME\\jsmith ACME\\jsmith"},
      {"%mapipassword%", "secret"},         {"%company% %department%", "Acme Sales"},
      {"%officelocation%", "Leeds"},        {"%title% %position%", "Manager Manager"},
      {"%emailaddress%", "john@example.org"}, {"%faxnumber%", "+44 113 000"},
      {"%officephone%", "0113 1"},          {"%homephone% %mobilephone%", "07700 2 07700 2"},
      {"%remarks%", "none"},                {"%address%", "1 Road\r\nLeeds"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.text, "jsmith"), c.expected) << c.text;
  // Keyword users and a blank user read the job owner's row.
  for (const char* user : {"", "CREATOR/OWNER", "NO TO", "NO CC", "NO BCC", "NO OVERRULE"})
    EXPECT_EQ(Expand("%fullname%", user), "John Smith") << user;
  // A user without a row reads the DEFAULT USER row.
  EXPECT_EQ(Expand("%fullname%", "nobody"), "Default Person");
}

// The level is the number of passes over the text. One pass replaces %remarks% and leaves the
// placeholder inside its value; the second pass turns that into 04. With 0 nothing is replaced at
// all.
TEST_F(VariableEngineTest, RecursionLevelDecidesWhetherValuesAreExpandedAgain) {
  rt.users.Rows[1].Remarks = "form %formnumber%";
  rt.settings.setValue(S::Recursionlevel_Value, 1);
  EXPECT_EQ(Expand("%remarks%", "jsmith"), "form %formnumber%");
  rt.settings.setValue(S::Recursionlevel_Value, 2);
  EXPECT_EQ(Expand("%remarks%", "jsmith"), "form 04");
  rt.settings.setValue(S::Recursionlevel_Value, 0);
  EXPECT_EQ(Expand("%formnumber%"), "%formnumber%");
}

// Slot 5 can be reached by its name, as %5% and as %69%.
TEST_F(VariableEngineTest, FormVariablesWithModifiers) {
  LoadForm("ABCDEFG");
  // A negative end counts back from the last character: for the seven letters here, (2,-1) ends at
  // 6 and gives BCDEF, and (6,-3) ends at 4, before its start, and gives nothing. An end past the
  // value is cut off, as in (2,99). A range that starts at 0, starts past the end or runs
  // backwards stays behind the whole value as text.
  const Case cases[] = {
      {"%5%(2,4)", "BCD"},       {"%5%(2,-1)", "BCDEF"},      {"%5%(4,2)", "ABCDEFG(4,2)"},
      {"%69%", "ABCDEFG"},       {"%TOTAL%|%5%|%69%", "ABCDEFG|ABCDEFG|ABCDEFG"},
      {"%total%(3,3)", "C"},     {"%5%(6,-3)", ""},           {"%5%(0,3)", "ABCDEFG(0,3)"},
      {"%5%(2,99)", "BCDEFG"},   {"%5%(10,100)", "ABCDEFG(10,100)"},
      {"50%%", "50"},            {"%69% %5%", "ABCDEFG ABCDEFG"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

TEST_F(VariableEngineTest, BlankCapturesTakeTheDefaultUnlessItIsAPattern) {
  LoadForm("", "0.00");
  EXPECT_EQ(Expand("[%total%]"), "[0.00]");
  // A default with question marks describes what to look for rather than a value, so the variable
  // becomes empty.
  LoadForm("", "INV-????");
  EXPECT_EQ(Expand("[%total%]"), "[]");
  // The two-byte marks in a captured value become a blank, a line break and an HTML break. The
  // literal is split in places because a hex escape runs on through following hex digits, and b, c
  // and d are such digits.
  LoadForm("a\xFD\xFA" "b\xFD\xFB" "c\xFD\xFC" "d");
  EXPECT_EQ(Expand("%total%"), "a b\r\nc<br>d");
  // Without a loaded form the references stay.
  rt.job.VariableDefinitions.clear();
  EXPECT_EQ(Expand("%5% 50%%"), "%5% 50%%");
}

// The reference by name is removed even though the variable holds ABC, while the reference by
// number stays.
TEST_F(VariableEngineTest, BlankFormVariablesRemovesTheReferences) {
  LoadForm("ABC");
  VariableOptions blank;
  blank.BlankFormVariables = true;
  EXPECT_EQ(ApplyVariables(rt, rt.job, "x%TOTAL%y %5%", "", blank), "xy %5%");
}

TEST_F(VariableEngineTest, TaskVariablesComeFromTheCommandLine) {
  // Five fixed arguments come first, so %var1% is the sixth entry. The list ends with v9, and
  // %var10% becomes empty instead of staying in the text.
  rt.Parameters = {"3", "EN", "Acme", "PC", "jsmith", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9"};
  EXPECT_EQ(Expand("%var1%-%var9%-%var10%"), "v1-v9-");
}

TEST_F(VariableEngineTest, MappedDriveAtTheStartOnly) {
  rt.NetworkDriveList = {"x:\\", "y:\\"};
  rt.UncPathList = {"//srv/share/", "//srv/other/"};
  EXPECT_EQ(Expand("Y:\\docs\\%yyyy%"), "//srv/other/docs\\2024");
  EXPECT_EQ(Expand("in Y:\\docs"), "in Y:\\docs");
}

// Names and values are kept in parallel lists, and the names match without regard to case in both
// directions: the column is stored in lower case, the company key in upper case.
TEST_F(VariableEngineTest, ErpColumnsAndCompanyKeysAfterThePasses) {
  rt.users.ErpQueryColumnList = {"cardcode"};
  rt.users.ErpQueryValueList = {"C100"};
  rt.company.CompanyKeyList = {"VAT"};
  rt.company.CompanyValueList = {"NL001"};
  EXPECT_EQ(Expand("%CardCode% %vat% %yyyy%"), "C100 NL001 2024");
}

TEST_F(VariableEngineTest, VendorVariablesInTheInvoiceBrand) {
  rt.brand.BrandMode = BrandKind::Invoice;
  LoadForm("");
  // Set after LoadForm, which clears the names.
  rt.job.VariableDefinitions[6].Name = "VendorABN";
  rt.settings.set(S::BilvaneVendorABN_Text, "51 824 753 556");
  EXPECT_EQ(Expand("%vendorabn%"), "51 824 753 556");
  // Expanding has a side effect here: the vendor setting is also stored as the captured value of
  // the slot.
  EXPECT_EQ(rt.job.CapturedVariables[6], "51 824 753 556");
}

// Job, user and form values take different ways into the text, so one of each is checked. Single
// quotes inside them are doubled, while those of the surrounding statement stay as they are.
TEST_F(VariableEngineTest, SqlQuotingCoversEveryInsertedValue) {
  LoadForm("O'Brien");
  rt.job.identity.JobTitle = "Mr O'Brien's file";
  rt.users.Rows[1].FullName = "D'Arcy";
  VariableOptions sql;
  sql.QuoteValuesForSql = true;
  EXPECT_EQ(ApplyVariables(rt, rt.job, "x='%jobtitle%' and y='%fullname%' and z='%total%'", "jsmith", sql),
            "x='Mr O''Brien''s file' and y='D''Arcy' and z='O''Brien'");
  // A part of a value is cut before quoting, so a quote is never split.
  EXPECT_EQ(ApplyVariables(rt, rt.job, "'%5%(1,2)'", "jsmith", sql), "'O'''");
  // The first five characters are "Mr O" and a quote; that quote is then doubled, and the closing
  // one of the statement makes three.
  EXPECT_EQ(ApplyVariables(rt, rt.job, "'%jobtitle%(1,5)'", "jsmith", sql), "'Mr O'''");
}

// Separators inside a value become underscores, so a/b\c cannot open a subfolder, and a value that
// is just ".." becomes "__". The folder placeholder keeps its slashes, since it is meant to be a
// path.
TEST_F(VariableEngineTest, FileNameModeKeepsValuesInsideTheirFolder) {
  LoadForm("../../etc");
  rt.job.identity.JobTitle = "a/b\\c";
  rt.job.identity.DocumentName = "..";
  VariableOptions path;
  path.ValuesForFileName = true;
  EXPECT_EQ(ApplyVariables(rt, rt.job, "%documentroot%%jobtitle%/%total%/%jobname%.pdf", "", path),
            "/srv/docs/a_b_c/.._.._etc/__.pdf");
  // Without the mode the values are inserted as they are.
  EXPECT_EQ(Expand("%jobtitle%"), "a/b\\c");
}

TEST(VariableHelpers, DocNameOf) {
  // The program name in front is dropped up to the dash, but a short rest such as abcd leaves the
  // whole title alone. Just the last extension is cut, as in report.v2, and an ending as long as
  // .report is kept. Without a dash nothing changes.
  const Case cases[] = {
      {"Microsoft Word - Invoice.docx", "Invoice"},
      {"Notepad - readme.txt", "readme"},
      {"App - abcd", "App - abcd"},
      {"App - abcdefgh", "abcdefgh"},
      {"App - a.b.report", "a.b.report"},
      {"no dash.pdf", "no dash.pdf"},
      {"X - report.v2.pdf", "report.v2"},
  };
  for (const auto& c : cases) EXPECT_EQ(DocNameOf(c.text), c.expected) << c.text;
}

TEST(VariableHelpers, SmallHelpers) {
  EXPECT_EQ(DocumentNumberOf("INV-2024/117a"), "2024117");
  EXPECT_EQ(EmailDomainOf("a@b.example"), "b.example");
  EXPECT_EQ(EmailDomainOf("nobody"), "");
  EXPECT_TRUE(ContainsNoCase("Hello World", "WORLD"));
  // SplitAtComma changes its argument: it returns the part before the first comma and leaves the
  // rest behind. Without a comma it returns the whole text and leaves it empty, so a caller can
  // loop until then.
  std::string t = "1,2,3";
  EXPECT_EQ(SplitAtComma(t), "1");
  EXPECT_EQ(t, "2,3");
  t = "7";
  EXPECT_EQ(SplitAtComma(t), "7");
  EXPECT_EQ(t, "");
  // Positions are characters, not bytes: the umlaut takes two bytes in UTF-8 and still counts as
  // one.
  EXPECT_EQ(CharRange("Zürich", 2, 3), "ür");
}

// The helper works on one named placeholder and changes the text in place, so the case is copied
// into a string first. Two references in a row are cut separately: BC from (2,3) and E from (5,5).
// A modifier that is no valid range stays as text behind the full value.
TEST(VariableHelpers, SubstringModifierOfExtraDocuments) {
  const Case cases[] = {
      {"%name%(2,4)", "BCD"},
      {"[%NAME%(1,1)] %name%", "[A] ABCDEFG"},
      {"%name%(4,2)", "ABCDEFG(4,2)"},
      {"%name%(x,3)", "ABCDEFG(x,3)"},
      {"%name%(123456789)", "ABCDEFG(123456789)"},
      {"%name%(2,3)%name%(5,5)", "BCE"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ApplySubstringModifier(text, "%name%", "ABCDEFG");
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(VariableHelpers, DateTimeAndGuid) {
  // The stamp's length can differ by one, so a range is checked; KeepDigits returning it unchanged
  // shows that it holds digits alone.
  const std::string stamp = ApplyDateTimeGuid("%currentdatetime%");
  EXPECT_GE(stamp.size(), 14u);
  EXPECT_LE(stamp.size(), 15u);
  EXPECT_EQ(KeepDigits(stamp), stamp);
  const std::string guid = ApplyDateTimeGuid("%GUID%");
  // A GUID in braces has 32 hex digits, 4 hyphens and 2 braces, 38 characters in all.
  EXPECT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), '{');
  // A second call must make a new GUID, and the placeholder works in lower case too.
  EXPECT_NE(ApplyDateTimeGuid("%guid%"), guid);
}

}  // namespace
}  // namespace zorv::test
