// Posts from the accounts grid: each finds its row by the queue ID it had,
// changes only what the grid shows (and the company name looked up), and
// leaves counts and rows written meanwhile alone.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "common/prompter.h"
#include "lpdserver/lpd_session.h"
#include "test_support.h"

namespace zorv::lpd {
namespace {

// Checks that posting an edited row touches nothing but that row's visible columns. The first test
// works on LpdAccountTable alone: PostEdit gets the ID the row had and the edited copy, and
// answers with an outcome. The second goes through the session as the window does: reload, insert,
// edit in memory, post. Account supplies rows with an address column the grid does not show, so
// that a post overwriting it would be noticed.
LpdAccount Account(const std::string& guid, long long documents = 0) {
  LpdAccount a;
  a.GUID = guid;
  a.DOCUMENTS = documents;
  a.COMPANYADDRESS1 = "Main Street 1";
  return a;
}

TEST(LpdGridPost, EachOutcomeChangesOnlyWhatItMay) {
  // former is the ID under which the row is looked up; empty, it asks for a new row. newGuid is
  // the ID after the edit.
  const struct {
    const char* name;
    std::string former;
    std::string newGuid;
    LpdPostResult result;
  } cases[] = {
      {"changed", "Q", "Q2", LpdPostResult::Posted},
      {"duplicate", "Q", "R", LpdPostResult::DuplicateId},
      {"blank in the id", "Q", "Q 2", LpdPostResult::InvalidId},
      {"empty id", "Q", "", LpdPostResult::InvalidId},
      {"control character", "Q", "Q\x01", LpdPostResult::InvalidId},
      {"vanished", "gone", "Q3", LpdPostResult::Vanished},
      {"new row", "", "N", LpdPostResult::Posted},
      {"new row, duplicate", "", "Q", LpdPostResult::DuplicateId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    LpdAccountTable table(dir.file("ScrivaneLPDUsers.txt"));
    ASSERT_TRUE(table.Post(Account("Q", 5)));
    ASSERT_TRUE(table.Post(Account("R")));
    const std::string before = test::ReadFile(dir.file("ScrivaneLPDUsers.txt"));
    // The grid's copy: edited while 20 jobs were counted on disk.
    LpdAccount edited = Account(c.newGuid, 0);
    // This value and the count of 0 in the copy are both out of date on purpose; neither may reach
    // the file.
    edited.COMPANYADDRESS1 = "grid never shows this";
    edited.USERNAME = "alice";
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(table.CountDocument("Q"));
    // Taken after the counting, since a refused post must leave exactly this content, the 20 new
    // jobs included.
    const std::string counted = test::ReadFile(dir.file("ScrivaneLPDUsers.txt"));
    EXPECT_EQ(table.PostEdit(c.former, edited), c.result);
    if (c.result != LpdPostResult::Posted) {
      EXPECT_EQ(test::ReadFile(dir.file("ScrivaneLPDUsers.txt")), counted) << "nothing changed";
      continue;
    }
    const auto rows = table.Load();
    if (c.former.empty()) {
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[2].GUID, "N");
      // 5 at the start and 20 counted since make 25; adding a row does not disturb them.
      EXPECT_EQ(rows[0].DOCUMENTS, 25);
    } else {
      ASSERT_EQ(rows.size(), 2u);
      // The row keeps its place when its ID changes, so it is still the first.
      EXPECT_EQ(rows[0].GUID, c.newGuid);
      EXPECT_EQ(rows[0].USERNAME, "alice");
      EXPECT_EQ(rows[0].DOCUMENTS, 25) << "jobs counted meanwhile stay";
      EXPECT_EQ(rows[0].COMPANYADDRESS1, "Main Street 1") << "columns the grid does not show stay";
      EXPECT_EQ(rows[1].GUID, "R");
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("ScrivaneLPDUsers.txt").c_str(), &st), 0);
    // The table may be read and written by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    (void)before;
  }
}

TEST(LpdGridPost, APostLooksUpTheCompanyAndKeepsARowAddedByHand) {
  test::TempFolder home;
  std::filesystem::create_directories(home.file("companies/12 - Acme/3 - Sales"));
  test::WriteFile(home.file("ScrivaneLPDLPRStorage.ini"),
                  "[TForm1]\r\nScanDir_Text=" + home.file("companies") + "\r\n[Listener]\r\nPort=0\r\n");
  std::ostringstream said;
  ScriptedPrompter prompter(said);
  LpdServer server(nullptr, home.path());
  LpdSession session(server, home.path() + "/", prompter);
  // There is no accounts file yet, so the grid starts empty and the inserted row is its only one.
  ReloadLpdGrid(session);
  InsertLpdRow(session);
  ASSERT_EQ(session.Rows.size(), 1u);
  // A new row gets a ready-made ID of 32 characters, which the test then replaces.
  EXPECT_EQ(session.Rows[0].Account.GUID.size(), 32u);
  session.Rows[0].Account.GUID = "Q";
  session.Rows[0].Account.COMPANYNUMBER = "12";
  session.Rows[0].Account.JOURNAL = "3";
  // Meanwhile an administrator adds a row to the file by hand.
  LpdAccountTable(home.file("ScrivaneLPDUsers.txt")).Post(Account("HAND"));
  ASSERT_TRUE(PostLpdRow(session)) << said.str();
  const auto rows = server.Accounts().Load();
  ASSERT_EQ(rows.size(), 2u);
  // The row written by hand reached the file first, so the posted one comes behind it and neither
  // replaces the other.
  EXPECT_EQ(rows[0].GUID, "HAND");
  // Number 12 finds the folder 12 - Acme and journal 3 the folder 3 - Sales inside it.
  EXPECT_EQ(rows[1].COMPANYNAME, "Acme");
  EXPECT_EQ(rows[1].DOCUMENTDIRECTORY, "12 - Acme/3 - Sales");
  EXPECT_EQ(session.Rows.size(), 2u) << "the grid shows the table as it is now";

  // A refused post is said and leaves the grid's edit for the user.
  session.Rows[static_cast<std::size_t>(session.Current)].Account.GUID = "HAND";
  EXPECT_FALSE(PostLpdRow(session));
  // This is all that was said, so the earlier successful post made no prompt.
  EXPECT_EQ(said.str(), "PROMPT error: The Queue ID HAND is in use already\n");
}

}  // namespace
}  // namespace zorv::lpd
