// The setup's "Users" tab without a window: rows stored on leaving them,
// names kept unique, the DEFAULT USER row protected, the users file
// replaced whole on Apply.
#include <fcntl.h>
#include <unistd.h>

#include "common/files/file_lock.h"
#include "common/text/text_helpers.h"
#include "console/users/users_page.h"
#include "console_fixture.h"
#include "core/tables/users_table.h"
#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"

namespace zorv::test {
namespace {

// Works the users page through the session and checks the rows in memory, the view and the users
// file. A row passes through three stages: AddUserRow and EditUserField build a waiting row,
// StorePendingUserRow moves it into rt().users.Rows, and ApplyConsoleSettings stores what still
// waits and writes the file. Add() stops at the first stage, so a test decides how the row is
// left. Storing keeps the rows sorted and can move them, so tests find rows by name and not by a
// remembered index.
class UsersPageTest : public ConsoleTest {
 protected:
  std::string UsersTxt() { return home("zorvdata/scrivanezorvusers.txt"); }
  // Adds a row with a name and an address, as typed.
  void Add(const std::string& name, const std::string& email) {
    AddUserRow(session());
    EditUserField(session(), "UserName", name);
    EditUserField(session(), "EmailAddress", email);
  }
  // Gives the number of rows when the name is not found, so callers must test for that. The
  // comparison is exact, and stored names are in upper case: ask for JSMITH, not jsmith.
  std::size_t RowOf(const std::string& name) {
    const auto& rows = rt().users.Rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].UserName == name) return i;
    return rows.size();
  }
  // The pointer leads into the row vector, so it must be fetched again after rows are added,
  // deleted or sorted.
  const UserRow* Row(const std::string& name) {
    const std::size_t i = RowOf(name);
    return i < rt().users.Rows.size() ? &rt().users.Rows[i] : nullptr;
  }
};

TEST_F(UsersPageTest, ARowIsStoredNormalisedWhenItIsLeft) {
  // Names go to upper case. An address that is empty or has no address form becomes the
  // placeholder, while a list separated by semicolons stays as typed.
  const struct {
    const char* typedName;
    const char* typedEmail;
    const char* name;
    std::string email;
  } cases[] = {
      {"jsmith", "abc", "JSMITH", std::string(kLoaderPlaceholderAddress)},
      {"Anna", "anna@example.com;boss@example.com", "ANNA", "anna@example.com;boss@example.com"},
      {"bob", "", "BOB", std::string(kLoaderPlaceholderAddress)},
  };
  for (const auto& c : cases) {
    Add(c.typedName, c.typedEmail);
    EXPECT_EQ(Row(c.name), nullptr) << "stored before the row was left";
    ASSERT_TRUE(StorePendingUserRow(session()));
    ASSERT_NE(Row(c.name), nullptr) << c.name;
    EXPECT_EQ(Row(c.name)->EmailAddress, c.email);
    // Sorting can put the new row anywhere in the table, and the selection has to follow it there.
    EXPECT_EQ(ShownUserRow(session()).UserName, c.name) << "the stored row stays shown";
  }
  // Sorted without regard to case.
  std::vector<std::string> names;
  for (const UserRow& r : rt().users.Rows) names.push_back(r.UserName);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const std::string& a, const std::string& b) { return ToLower(a) < ToLower(b); }));
  // The rows are only in memory so far; Apply must stay on offer until they are in the file.
  EXPECT_TRUE(session().view.ApplyEnabled);
}

TEST_F(UsersPageTest, ApplyWritesTheRowAndATakenOrEmptyNameIsRefused) {
  Add("jsmith", "abc");
  ApplyConsoleSettings(session());
  const std::string saved = ReadFile(UsersTxt());
  EXPECT_NE(saved.find("JSMITH\t"), std::string::npos) << saved;
  EXPECT_NE(saved.find(std::string(kLoaderPlaceholderAddress)), std::string::npos);

  // The same name, the same name in another case and no name at all: the first two both become
  // JSMITH and meet the stored row.
  for (const char* name : {"jsmith", "JSmith", ""}) {
    prompter().asked.clear();
    Add(name, "j@example.com");
    ApplyConsoleSettings(session());
    ASSERT_EQ(prompter().asked.size(), 1u) << name;
    EXPECT_EQ(prompter().asked[0].Kind, PromptKind::Warning);
    // A refused row stops the whole Apply, so the file stays as it was, byte for byte.
    EXPECT_EQ(ReadFile(UsersTxt()), saved) << name;
    EXPECT_TRUE(session().view.ApplyEnabled) << "the refused row still waits";
    // The refused row would otherwise still be waiting when the next pass calls Add.
    CancelUserEdit(session());
  }
  // Renaming a row to its own name is no clash.
  ASSERT_TRUE(SelectUserRow(session(), RowOf("JSMITH")));
  EditUserField(session(), "UserName", "jsmith");
  // Choosing another row first stores the edited one, so true means the name was accepted. The
  // search for a clash must leave out the row being edited.
  EXPECT_TRUE(SelectUserRow(session(), 0));
}

TEST_F(UsersPageTest, ALeftRowThatCannotBeStoredStaysShown) {
  Add("jsmith", "");
  ASSERT_TRUE(StorePendingUserRow(session()));
  Add("", "");
  // The move needs the waiting row stored first. Its name is empty, so it is refused and the
  // selection stays where it is.
  EXPECT_FALSE(SelectUserRow(session(), 0));
  EXPECT_TRUE(session().view.Users.Inserted);
  AddUserRow(session());
  // The move and the second AddUserRow each tried to store the row, and each was refused with one
  // message.
  EXPECT_EQ(prompter().asked.size(), 2u);
  EXPECT_EQ(ShownUserRowCount(session()), rt().users.Rows.size() + 1) << "one new row at a time";
}

TEST_F(UsersPageTest, CopyFromTheDefaultUserFillsOnlyEmptyFields) {
  UserRow def;
  def.UserName = "DEFAULT USER";
  def.FullName = "Default";
  def.Company = "Default Company";
  def.Department = "Sales";
  def.Printer = "Office";
  def.PrinterTray = "Tray 2";
  def.Address = "Street 1\r\nTown";
  def.password = "secret";
  // The default row is written to the file only and not put into rt().users, so the copied values
  // have to come from the file.
  WriteFile(UsersTxt(), UserLine(def) + "\r\n");
  Add("jsmith", "j@example.com");
  EditUserField(session(), "Company", "Own Company");
  CopyUserFromDefault(session());
  ASSERT_TRUE(StorePendingUserRow(session()));
  const UserRow* row = Row("JSMITH");
  ASSERT_NE(row, nullptr);
  // This field was filled before the copy, so the default's company must not replace it.
  EXPECT_EQ(row->Company, "Own Company");
  EXPECT_EQ(row->Department, "Sales");
  EXPECT_EQ(row->Printer, "Office");
  EXPECT_EQ(row->PrinterTray, "Tray 2");
  // The line break has to survive both the writing of the user line and its reading.
  EXPECT_EQ(row->Address, "Street 1\r\nTown");
  EXPECT_EQ(row->EmailAddress, "j@example.com");
  EXPECT_EQ(row->FullName, "") << "names and passwords are never copied";
  EXPECT_EQ(row->password, "");
}

TEST_F(UsersPageTest, TheDefaultUserRowCannotBeRenamedOrDeleted) {
  // The table may lack this row at the start, so it is added directly, past the page's own checks.
  if (RowOf("DEFAULT USER") == rt().users.Rows.size()) {
    UserRow row;
    row.UserName = "DEFAULT USER";
    rt().users.Rows.push_back(row);
  }
  Add("zed", "");
  ASSERT_TRUE(StorePendingUserRow(session()));
  // Looked up only after ZED is stored, since that can shift the row.
  const std::size_t def = RowOf("DEFAULT USER");
  ASSERT_LT(def, rt().users.Rows.size());
  ASSERT_TRUE(SelectUserRow(session(), def));
  EXPECT_FALSE(session().view.Users.DeleteVisible);
  EXPECT_FALSE(session().view.Users.NameEditable);
  prompter().asked.clear();
  EXPECT_TRUE(UserNameKeyRefused(session()));
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Text,
            "You cannot change the name DEFAULT USER.\r\nPlease select another user or press the + button to add a "
            "new user");
  // The view already bars both actions. Calling them anyway shows that the functions refuse by
  // themselves and do not rely on disabled controls.
  EditUserField(session(), "UserName", "OTHER");
  DeleteUserRow(session());
  // The same index under the same name proves that the row was neither renamed nor removed.
  EXPECT_EQ(RowOf("DEFAULT USER"), def);

  ASSERT_TRUE(SelectUserRow(session(), RowOf("ZED")));
  EXPECT_TRUE(session().view.Users.DeleteVisible);
  EXPECT_FALSE(UserNameKeyRefused(session()));
  // Deleting asks first, so the answer has to be ready before the call.
  prompter().answers = {PromptReply::Yes};
  DeleteUserRow(session());
  EXPECT_EQ(Row("ZED"), nullptr);
}

TEST_F(UsersPageTest, TheNameBoxDropsDownAtMostTwentyFiveLines) {
  // The list grows with its entries up to 25 lines: 24 and 25 are shown in full, 40 still gives
  // 25.
  for (const auto& [entries, lines] : {std::pair{0, 0}, {3, 3}, {24, 24}, {25, 25}, {40, 25}}) {
    OpenUserNameList(session(), entries);
    EXPECT_EQ(session().view.Users.DropDownLines, lines) << entries;
  }
}

TEST_F(UsersPageTest, TheTableHoldsAtMostAThousandRows) {
  // One place is left free, so the row added below is the last that fits. The names are set by
  // hand because resize makes empty rows.
  rt().users.Rows.resize(kMaxUserRows - 1);
  for (std::size_t i = 0; i < rt().users.Rows.size(); ++i) rt().users.Rows[i].UserName = "U" + std::to_string(i);
  Add("last", "");
  ASSERT_TRUE(StorePendingUserRow(session()));
  EXPECT_EQ(rt().users.Rows.size(), kMaxUserRows);
  AddUserRow(session());
  // At the limit no waiting row is even started.
  EXPECT_FALSE(session().view.Users.Inserted);
}

TEST_F(UsersPageTest, AJobReadingDuringApplyFindsEveryRow) {
  Add("jsmith", "j@example.com");
  ApplyConsoleSettings(session());
  const std::string before = ReadFile(UsersTxt());
  // A job that opened the table just before Apply reads it whole.
  UniqueFd reader(::open(UsersTxt().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(reader.valid());
  Add("anna", "a@example.com");
  ApplyConsoleSettings(session());
  // Room for 64 bytes more than the old file, so that added text would be read too and break the
  // comparison.
  std::string seen(before.size() + 64, '\0');
  const ssize_t n = ::read(reader.get(), seen.data(), seen.size());
  ASSERT_GE(n, 0);
  seen.resize(static_cast<std::size_t>(n));
  // Apply puts a new file in place of the old one, and a descriptor opened earlier keeps the old
  // content. Writing into the same file would let this reader see the new rows or part of them.
  EXPECT_EQ(seen, before);
  EXPECT_NE(ReadFile(UsersTxt()).find("ANNA\t"), std::string::npos);
  EXPECT_NE(ReadFile(UsersTxt()).find("JSMITH\t"), std::string::npos);
}

TEST_F(UsersPageTest, ThePasswordShowsOnlyAsStars) {
  UserRow row;
  row.password = "Secret-1";
  row.UserName = "X";
  EXPECT_EQ(UserCellText(row, "password"), "********");
  EXPECT_EQ(UserCellText(row, "UserName"), "X");
  row.password.clear();
  // An empty password shows no stars, so one can see that none is set.
  EXPECT_EQ(UserCellText(row, "password"), "");
}

// The first brand mode: the chosen ERP user's columns fill the row's fields
// of those names from a real database (SQLite over ODBC).
TEST_F(UsersPageTest, TheChosenErpUserCompletesTheRow) {
  UsePrivateOdbcConfig();
  const std::string connection = "Provider=SQLite;Data Source=" + home("erp.db");
  {
    db::Connection db;
    // The setting keeps the Provider form of the connection text; ODBC needs it translated first,
    // here as well.
    db.open(db::OdbcConnectionString(connection));
    db.execute("CREATE TABLE OUSR (USER_CODE varchar(20), Department varchar(40), OfficePhone varchar(20), "
               "Shoe varchar(5))");
    db.execute("INSERT INTO OUSR VALUES ('manager', 'Finance', '+31 20 555', '44')");
    db.execute("INSERT INTO OUSR VALUES ('clerk', 'Sales', '+31 20 666', '41')");
  }
  rt().brand.BrandMode = BrandKind::Erp;
  settings().set(S::ConnectionString_Text, connection);
  // The two lines form one statement, in which %sapuser% stands for the chosen user.
  settings().setLines(S::UserQueryLines_Lines, {"select USER_CODE, Department, OfficePhone, Shoe from OUSR",
                                                "where USER_CODE='%sapuser%'"});
  Add("jsmith", "j@example.com");
  ChooseErpUser(session(), "manager");
  const UserRow* row = Row("JSMITH");
  ASSERT_NE(row, nullptr) << "the row is stored at once";
  // Domain takes the chosen name itself, while the other fields come from the columns, matched
  // without regard to case: USER_CODE fills user_code.
  EXPECT_EQ(row->Domain, "manager");
  EXPECT_EQ(row->Department, "Finance");
  EXPECT_EQ(row->OfficePhone, "+31 20 555");
  EXPECT_EQ(row->user_code, "manager");
  EXPECT_EQ(session().view.Users.LastError, "Field 'shoe' not found") << "a column without a field is passed over";

  ChooseErpUser(session(), "clerk");
  // A new choice replaces values already there, Finance becoming Sales, unlike the copy from the
  // default user, which fills only empty fields.
  EXPECT_EQ(Row("JSMITH")->Department, "Sales");
}

}  // namespace
}  // namespace zorv::test
