// Stores that hold passwords are never readable by other accounts: every
// writer leaves them 0600 (0640 for the job account's group), and start-up
// tightens one it finds open.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "core/settings/secret_stores.h"
#include "core/tables/users_table.h"
#include "settings_fixture.h"

namespace zorv::test {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

TEST(SecretStoreMode, LeavesOnlyTheOwnerAndTheJobGroup) {
  constexpr gid_t job = 110, other = 200;
  struct Case {
    mode_t mode;
    gid_t group;
    mode_t expected;
  };
  const Case cases[] = {
      {0644, job, 0640},   {0644, other, 0600}, {0666, job, 0640}, {0777, job, 0640},
      {0600, job, 0600},   {0640, other, 0600}, {0604, job, 0600}, {0660, job, 0640},
      {04755, job, 0640},  {0400, job, 0400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SecretStoreMode(c.mode, c.group, job), c.expected) << std::oct << c.mode << " group " << std::dec << c.group;
}

void AddUser(Runtime& rt) {
  UserRow row;
  row.UserName = "alice";
  row.password = "secret";
  rt.users.Rows.push_back(row);
}

// Each writer of a store that holds passwords, against the modes a store
// may have before it is written (07777: no file yet).
TEST(SecretStores, EveryWriterLeavesItsStoreClosed) {
  struct Writer {
    const char* name;
    StorageMode mode;
    std::function<std::string(Runtime&)> write;  // returns the file written
  };
  const Writer writers[] = {
      {"global INI", StorageMode::Ini,
       [](Runtime& rt) {
         rt.settings.set(S::SMTPPassword_Text, "secret");
         EXPECT_FALSE(SaveGlobalSettings(rt).failed());
         return StoreFile(rt, StoreId::Global);
       }},
      {"form INI", StorageMode::Ini,
       [](Runtime& rt) {
         rt.settings.set(S::PDFOwnerPassword1_Text, "secret");
         EXPECT_FALSE(SaveFormSettings(rt, rt.job).failed());
         return StoreFile(rt, StoreId::Form);
       }},
      {"form and language INI", StorageMode::Ini,
       [](Runtime& rt) {
         EXPECT_FALSE(SaveFormLanguageSettings(rt, rt.job).failed());
         return StoreFile(rt, StoreId::FormLanguage);
       }},
      {"form names INI", StorageMode::Ini,
       [](Runtime& rt) {
         EXPECT_FALSE(SaveFormNames(rt).failed());
         return StoreFile(rt, StoreId::FormNames);
       }},
      {"global XML", StorageMode::Xml,
       [](Runtime& rt) {
         rt.settings.set(S::SMTPPassword_Text, "secret");
         EXPECT_FALSE(SaveGlobalSettings(rt).failed());
         return StoreXmlFile(rt, StoreId::Global);
       }},
      {"users table", StorageMode::Ini,
       [](Runtime& rt) {
         AddUser(rt);
         EXPECT_FALSE(SaveUsers(rt).failed());
         return UsersFile(rt, false);
       }},
      {"users table XML", StorageMode::Xml,
       [](Runtime& rt) {
         AddUser(rt);
         EXPECT_FALSE(SaveUsers(rt).failed());
         return UsersFile(rt, true);
       }},
  };
  struct Before {
    mode_t mode;
    mode_t after;
  };
  // The test folder's group is the job account's: a store its group could
  // read stays readable to the group, nobody else reads it.
  const Before befores[] = {{07777, 0600}, {0644, 0640}, {0666, 0640}, {0600, 0600}, {0640, 0640}, {0604, 0600}};
  for (const Writer& w : writers)
    for (const Before& b : befores) {
      TempFolder home;
      auto rt = MakeRuntime(home, w.mode);
      UseJobFiles(*rt);
      std::string file = w.write(*rt);  // learns the file's name
      ASSERT_FALSE(file.empty()) << w.name;
      std::filesystem::remove(file);
      if (b.mode != 07777) {
        WriteFile(file, "");
        ASSERT_EQ(::chmod(file.c_str(), b.mode), 0);
      }
      file = w.write(*rt);
      EXPECT_EQ(ModeOf(file), b.after) << w.name << " from " << std::oct << b.mode;
      EXPECT_NE(ReadFile(file), "") << w.name;
    }
}

// A store that belongs to another account (an administrator's console)
// goes to the job account's group, which the jobs read it through.
TEST(SecretStores, AnotherAccountsStoreGoesToTheJobGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempFolder home;
  auto rt = MakeRuntime(home);
  ASSERT_EQ(::chown(home.path().c_str(), 4100, 4100), 0);
  const std::string file = StoreFile(*rt, StoreId::Global);
  WriteFile(file, "[TForm1]\r\n");
  ASSERT_EQ(::chown(file.c_str(), 4200, 4200), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  KeepSecretStore(file, rt->folders.ProgramFolder);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, 4100u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SecretStores, StartupTightensWhatOthersCanRead) {
  TempFolder home;
  auto rt = MakeRuntime(home);
  rt->settings.set(S::UserPath_Text, home.path() + "/userdata");
  struct File {
    const char* name;
    mode_t before, after;
  };
  const File files[] = {
      {"zorvdata/scrivanezorv.ini", 0644, 0640},
      {"zorvdata/scrivanezorvform01.ini", 0666, 0640},
      {"zorvdata/Backup/scrivanezorv.xml", 0604, 0600},
      {"zorvdata1/scrivanezorvusers.txt", 0644, 0640},
      {"zorvdata/xml.txt", 0644, 0640},
      {"vdd/vdd.ini", 0644, 0640},
      {"userdata/Common/login.txt", 0644, 0640},
      {"zorvdata/scrivanezorv1.ini", 0600, 0600},
      // Not stores: left as they are.
      {"zorvdata/scrivanezorvcolours01.txt", 0644, 0644},
      {"userpath.txt", 0644, 0644},
  };
  for (const File& f : files) {
    WriteFile(home.file(f.name), "x");
    ASSERT_EQ(::chmod(home.file(f.name).c_str(), f.before), 0);
  }
  const auto tightened = TightenSecretStores(*rt);
  for (const File& f : files) EXPECT_EQ(ModeOf(home.file(f.name)), f.after) << f.name;
  EXPECT_EQ(tightened.size(), 7u);
  const std::string log = ReadFile(home.file("zorvlog/log.txt"));
  EXPECT_NE(log.find("zorvdata/scrivanezorv.ini was readable by other accounts (mode 0644): now mode 0640"),
            std::string::npos)
      << log;
  // A second start finds nothing left to do.
  EXPECT_TRUE(TightenSecretStores(*rt).empty());
}

}  // namespace
}  // namespace zorv::test
