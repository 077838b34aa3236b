// The users table: both file forms, the DEFAULT USER fallback, keyword users.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "core/startup/user_folders.h"
#include "core/tables/users_table.h"
#include "core_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class UsersTableTest : public CoreTest {
 protected:
  UsersTableTest() {
    rt.settings.set(S::UserPath_Text, home.file("userdata"));
    rt.job.identity.UserName = "anna";  // a job process: no folder trees while loading
    rt.job.identity.JobOwnerLower = "anna";
  }

  static UserRow Sample() {
    UserRow r;
    r.UserName = "ANNA";
    r.FullName = "Anna Ødegård";
    r.Company = "Acme <Nordic> & Co";
    r.Department = "Sales";
    r.OfficeLocation = "Oslo";
    r.Title = "Head";
    r.EmailAddress = "anna@example.org";
    r.FaxNumber = "+47 22 00 00 00";
    r.OfficePhone = "1";
    r.HomePhone = "2";
    r.Remarks = "first line\r\nsecond line";
    r.Address = "Storgata 1\r\n0155 Oslo\twest";
    r.Printer = "laser";
    r.PrinterTray = "Tray 2";
    r.password = "pw";
    r.Domain = "ACME";
    r.Printer2 = "label";
    r.PrinterTray2 = "";
    r.Printer3 = "";
    r.Printer4 = "colour";
    r.PrinterTray4 = "Manual";
    return r;
  }
  static UserRow Fallback() {
    UserRow r;
    r.UserName = "DEFAULT USER";
    r.FullName = "Everyone";
    r.EmailAddress = "office@example.org";
    r.FaxNumber = "+47 1";
    return r;
  }

  Outcome Reload(const std::string& user = "") {
    rt.users.UsersTableKey.clear();
    return LoadUsers(rt, rt.job, user);
  }

  static void ExpectSameRow(const UserRow& a, const UserRow& b) {
    for (const char* f : {"UserName", "FullName", "Company", "Department", "OfficeLocation", "Title", "EmailAddress",
                          "FaxNumber", "OfficePhone", "HomePhone", "Remarks", "Address", "Printer", "PrinterTray",
                          "password", "Domain", "Printer2", "PrinterTray2", "Printer3", "PrinterTray3", "Printer4",
                          "PrinterTray4"}) {
      UserRow x = a, y = b;
      EXPECT_EQ(*UserField(x, f), *UserField(y, f)) << f;
    }
  }
};

TEST_F(UsersTableTest, TextFormRoundTrip) {
  rt.users.Rows = {Fallback(), Sample()};
  SaveUsers(rt);
  const std::string file = ReadFile(UsersFile(rt, false));
  // Line breaks travel as one 0x08 byte; the address keeps its TAB as the
  // last column.
  EXPECT_NE(file.find("Storgata 1\x08" "0155 Oslo\twest\r\n"), std::string::npos);
  EXPECT_NE(file.find("\tlaser~Tray 2\tpw\tACME\tlabel~\t~\tcolour~Manual\t"), std::string::npos);
  Reload();
  ASSERT_EQ(rt.users.Rows.size(), 2u);
  EXPECT_EQ(rt.users.Rows[0].UserName, "ANNA");  // sorted on the user name
  ExpectSameRow(rt.users.Rows[0], Sample());
  ExpectSameRow(rt.users.Rows[1], Fallback());
}

TEST_F(UsersTableTest, TextFormCannotHoldATabOutsideTheAddress) {
  UserRow r = Sample();
  r.Remarks = "a\tb";
  rt.users.Rows = {r};
  SaveUsers(rt);
  Reload();
  ASSERT_EQ(rt.users.Rows.size(), 1u);
  EXPECT_EQ(rt.users.Rows[0].Remarks, "a b");
  EXPECT_EQ(rt.users.Rows[0].Printer, "laser");  // the columns did not shift
}

TEST_F(UsersTableTest, XmlFormRoundTrip) {
  rt.Storage = StorageMode::Xml;
  WriteFile(UsersFile(rt, false), "OLD\r\n");
  rt.users.Rows = {Sample(), Fallback()};
  SaveUsers(rt);
  const std::string xml = ReadFile(UsersFile(rt, true));
  EXPECT_NE(xml.find("<Company>Acme &lt;Nordic&gt; &amp; Co</Company>"), std::string::npos);
  EXPECT_NE(xml.find("<Printer3/>"), std::string::npos);
  EXPECT_EQ(xml.find("user_code"), std::string::npos);
  // The old text form moved into Backup.
  EXPECT_FALSE(fs::exists(UsersFile(rt, false)));
  EXPECT_EQ(ReadFile(home.file("zorvdata/Backup/scrivanezorvusers.txt")), "OLD\r\n");
  Reload();
  ASSERT_EQ(rt.users.Rows.size(), 2u);
  ExpectSameRow(rt.users.Rows[0], Sample());
  ExpectSameRow(rt.users.Rows[1], Fallback());
}

TEST_F(UsersTableTest, XmlFormWithoutRowsGetsTheDefaultUser) {
  rt.Storage = StorageMode::Xml;
  WriteFile(UsersFile(rt, true), "<?xml version=\"1.0\"?>\r\n  <Configuration>\r\n  </Configuration>");
  Reload();
  ASSERT_EQ(rt.users.Rows.size(), 1u);
  EXPECT_EQ(rt.users.Rows[0].UserName, "DEFAULT USER");
  EXPECT_EQ(rt.users.Rows[0].FullName, "Full name of DEFAULT USER");
  EXPECT_EQ(GetUserField(rt.users, rt.job.identity.JobOwnerLower, "someone", "emailaddress"), kDefaultUserPlaceholderAddress);
}

TEST_F(UsersTableTest, UnreadableXmlFallsBackToTheTextForm) {
  rt.Storage = StorageMode::Xml;
  WriteFile(UsersFile(rt, true), "<Configuration><item>");
  WriteFile(UsersFile(rt, false), "bob\tBob\r\n");
  const Outcome loaded = Reload();
  ASSERT_EQ(rt.users.Rows.size(), 1u);
  EXPECT_EQ(rt.users.Rows[0].UserName, "BOB");
  EXPECT_TRUE(loaded.failed());
}

TEST_F(UsersTableTest, LineWithOnlyAUserName) {
  WriteFile(UsersFile(rt, false), "carl\r\n");
  Reload();
  ASSERT_EQ(rt.users.Rows.size(), 1u);
  EXPECT_EQ(rt.users.Rows[0].UserName, "CARL");
  EXPECT_EQ(rt.users.Rows[0].FullName, "dummy");
  EXPECT_EQ(rt.users.Rows[0].EmailAddress, kLoaderPlaceholderAddress);
}

TEST_F(UsersTableTest, WindowsFileWithOldAddressBreaks) {
  // A file written on Windows: Windows-1252 text, the address break as 0x08.
  WriteFile(UsersFile(rt, false),
            "j\xF6rg\tJ\xF6rg\t\t\t\t\t\t\t\t\t\t~\t\t\t~\t~\t~\tLine 1\x08Line 2\r\n");
  Reload();
  ASSERT_EQ(rt.users.Rows.size(), 1u);
  EXPECT_EQ(rt.users.Rows[0].UserName, "JÖRG");
  EXPECT_EQ(rt.users.Rows[0].FullName, "Jörg");
  EXPECT_EQ(rt.users.Rows[0].Address, "Line 1\r\nLine 2");
}

TEST_F(UsersTableTest, GetUserFieldFallbacksAndKeywordUsers) {
  WriteFile(UsersFile(rt, false), UserLine(Fallback()) + "\r\n" + UserLine(Sample()) + "\r\n");
  Reload();
  struct Case {
    const char* user;
    const char* field;
    std::string expected;
  } cases[] = {
      {"anna", "fullname", "Anna Ødegård"},
      {"Anna", "PRINTER4", "colour"},
      {"anna", "printertray", "Tray 2"},
      {"stranger", "fullname", "Everyone"},
      {"stranger", "faxnumber", "+47 1"},
      {"NO CC", "emailaddress", ""},
      {"NO TO", "fullname", ""},
      {"NO BCC", "fullname", ""},
      {"NO OVERRULE", "emailaddress", "anna"},
      {"CREATOR/OWNER", "emailaddress", "anna@example.org"},
      {"ASK TO", "emailaddress", std::string(kAskToPlaceholderAddress)},
      {"ASK TO", "fullname", "Everyone"},
      {"anna", "nosuchfield", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetUserField(rt.users, rt.job.identity.JobOwnerLower, c.user, c.field), c.expected) << c.user << "/" << c.field;
}

TEST_F(UsersTableTest, BlankUserIsTheProcessAccount) {
  UserRow me;
  me.UserName = ToUpper(CurrentUserName());
  me.FullName = "Process Account";
  rt.users.Rows = {Fallback(), me};
  rt.users.Current = 0;
  EXPECT_EQ(GetUserField(rt.users, rt.job.identity.JobOwnerLower, "", "fullname"), "Process Account");
}

TEST_F(UsersTableTest, WithoutADefaultUserAnUnknownUserHasNoFields) {
  rt.users.Rows = {Sample()};
  EXPECT_EQ(GetUserField(rt.users, rt.job.identity.JobOwnerLower, "stranger", "fullname"), "");
  rt.users.Rows.clear();
  EXPECT_EQ(GetUserField(rt.users, rt.job.identity.JobOwnerLower, "anna", "fullname"), "");
}

TEST_F(UsersTableTest, SavingAnEmptyTableKeepsTheFile) {
  WriteFile(UsersFile(rt, false), "KEEP\r\n");
  rt.users.Rows.clear();
  SaveUsers(rt);
  EXPECT_EQ(ReadFile(UsersFile(rt, false)), "KEEP\r\n");
}

TEST_F(UsersTableTest, ReloadsOnlyWhenTheKeyChanges) {
  WriteFile(UsersFile(rt, false), "one\r\n");
  Reload();
  WriteFile(UsersFile(rt, false), "one\r\ntwo\r\n");
  LoadUsers(rt, rt.job, "");
  EXPECT_EQ(rt.users.Rows.size(), 1u);
  rt.settings.set(S::CompanyBase_Text, "Other Ltd");
  LoadUsers(rt, rt.job, "two");
  EXPECT_EQ(rt.users.Rows.size(), 2u);
  EXPECT_EQ(rt.users.Rows[rt.users.Current].UserName, "TWO");
}

TEST_F(UsersTableTest, ConsoleLoadAndSaveCompleteTheFolderTrees) {
  WriteFile(UsersFile(rt, false), "Dora\r\n");
  Reload();
  EXPECT_FALSE(IsUserFolderTreeComplete(rt, "dora"));  // a job process leaves them
  rt.job.identity.UserName.clear();
  Reload();
  EXPECT_TRUE(IsUserFolderTreeComplete(rt, "dora"));
  rt.users.Rows.push_back(Sample());
  SaveUsers(rt);
  EXPECT_TRUE(fs::is_directory(home.file("userdata/anna/Output Tray")));
}

TEST_F(UsersTableTest, DefaultUserFromTheMailIdentity) {
  UserRow placeholder = Fallback();
  placeholder.FullName = std::string(kDefaultUserPlaceholderName);
  rt.users.Rows = {placeholder};
  setenv("NAME", "Mail Person", 1);
  setenv("EMAIL", "mail.person@example.org", 1);
  SetDefaultUserFromMailAccount(rt);
  EXPECT_EQ(rt.users.Rows[0].FullName, "Mail Person");
  EXPECT_EQ(rt.users.Rows[0].EmailAddress, "mail.person@example.org");
  // A row already filled in is left alone.
  rt.users.Rows = {Fallback()};
  SetDefaultUserFromMailAccount(rt);
  EXPECT_EQ(rt.users.Rows[0].FullName, "Everyone");
  unsetenv("NAME");
  unsetenv("EMAIL");
}

TEST_F(UsersTableTest, DefaultUserTemplateReadsTheTextFormEvenInXmlMode) {
  rt.Storage = StorageMode::Xml;
  WriteFile(UsersFile(rt, false), UserLine(Sample()) + "\r\n" + UserLine(Fallback()) + "\r\n");
  LoadDefaultUserTemplate(rt);
  ASSERT_EQ(rt.users.DefaultUserTemplate.size(), 1u);
  EXPECT_EQ(rt.users.DefaultUserTemplate[0].FullName, "Everyone");
}

TEST_F(UsersTableTest, RecipientPickListsStartWithTheKeywordUsers) {
  UserRow blankName = Sample();
  blankName.UserName = "GHOST";
  blankName.FullName = "";
  rt.users.Rows = {Fallback(), Sample(), blankName};
  FillRecipientPickLists(rt);
  const RecipientPickLists& p = rt.users.PickLists;
  EXPECT_EQ(p.EmailTO.front(), "NO TO");
  EXPECT_EQ(p.EmailTO[1], "ASK TO");
  EXPECT_EQ(p.EmailCC.front(), "NO CC");
  EXPECT_EQ(p.EmailBCC.front(), "NO BCC");
  EXPECT_EQ(p.EMailOverrule.front(), "NO OVERRULE");
  EXPECT_EQ(p.SendFaxUsing, (std::vector<std::string>{"CREATOR/OWNER", "DEFAULT USER", "ANNA"}));
}

TEST_F(UsersTableTest, ErpUserQueryTakesCaptureDefaults) {
  rt.job.VariableDefinitions.assign(3, VariableDefinition{});
  rt.job.VariableDefinitions[1].Name = "cust";
  rt.job.VariableDefinitions[1].DefaultValue = "  C1 ";
  rt.job.VariableDefinitions[2].Name = "ref";
  rt.job.VariableDefinitions[2].DefaultValue = "INV-??";
  rt.job.CapturedVariables = {"", "", ""};
  rt.settings.setLines(S::UserQueryLines_Lines, {"select * from OUSR", "where USER_CODE='%sapuser%' and c='%cust%'"});
  LookupErpUser(rt, rt.job, false);  // not the ERP brand: nothing happens
  EXPECT_EQ(rt.job.CapturedVariables[1], "");
  rt.brand.BrandMode = BrandKind::Erp;
  const Outcome looked = LookupErpUser(rt, rt.job, false);
  EXPECT_EQ(rt.job.CapturedVariables[1], "C1");
  EXPECT_EQ(rt.job.CapturedVariables[2], "");
  EXPECT_TRUE(looked.failed());  // no look-up connection here
}

}  // namespace
}  // namespace zorv::test
