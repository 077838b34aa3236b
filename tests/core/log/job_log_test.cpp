#include "core/log/job_log.h"
#include "core/runtime.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/text/name_helpers.h"
#include "common/text/utf8_text.h"
#include "core/log/log_queue.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) {
    EXPECT_TRUE(!l.empty() && l.back() == '\r') << "line without CR LF: " << l;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

struct LogFixture : ::testing::Test {
  test::TempFolder home;
  Runtime rt;
  void SetUp() override {
    rt.folders.ProgramFolder = rt.folders.DataRoot = home.path() + "/";
    rt.log.EchoLostRecordsToStderr = false;
  }
  std::vector<std::string> Log() { return ReadLines(LogQueueFile(rt)); }
};

TEST(LogLevelFilter, Table) {
  struct Case {
    long long level;
    int code;
    bool passes;
  } cases[] = {
      {0, 2, true}, {0, 3, true}, {0, 4, true}, {0, 9, true}, {0, 12, false}, {0, 42, false},
      {1, 12, true}, {1, 22, false}, {2, 22, true}, {2, 32, false}, {4, 42, true}, {4, 52, false},
      {5, 52, true}, {7, 52, true}, {-1, 52, true},
  };
  for (const auto& c : cases) EXPECT_EQ(LogLevelPasses(c.level, c.code), c.passes) << c.level << "/" << c.code;
}

TEST_F(LogFixture, NormalLineWritesStatusAndPrefixedDetail) {
  rt.job.identity.UserName = "alice";
  rt.settings.setValue(S::LogLevel_Value, 0);
  WriteLog(rt, "Converting\r\nto PDF", LogNormal);
  WriteLog(rt, "not at level 0", LogDebug4);
  auto lines = Log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "1Converting to PDF");
  EXPECT_TRUE(lines[1].starts_with("2alice: ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("   Converting to PDF")) << lines[1];
  EXPECT_EQ(rt.log.StatusText, "Converting to PDF");
}

TEST_F(LogFixture, DebugCodesPassByLevelAndBecomeNormalLines) {
  rt.settings.setValue(S::LogLevel_Value, 2);
  WriteLog(rt, "debug 22", LogDebug2);
  WriteLog(rt, "debug 32", LogDebug3);
  auto lines = Log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "1debug 22");
  EXPECT_TRUE(lines[1].starts_with("2Console: ")) << lines[1];
}

TEST_F(LogFixture, SeparatorsRecordsAndWindowCloses) {
  rt.settings.set(S::CompanyBase_Text, "ACME");
  WriteLog(rt, std::string(kLogSeparatorUtf8) + " next job", LogDetail);
  WriteLog(rt, std::string(kLogSeparatorAnsi), LogNormal);
  WriteLog(rt, "52\t13/12/26 10:00:00\talice\t01/EN\tbob@x.com\t2", LogRecord);
  WriteLog(rt, "Form Variables", LogCloseWindow);
  auto lines = Log();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "4");
  EXPECT_EQ(lines[1], "1");
  EXPECT_EQ(lines[2], "2" + std::string(kLogSeparatorUtf8));  // the log is UTF-8
  EXPECT_EQ(lines[3], "352\t13/12/26 10:00:00\talice\t01/EN\tbob@x.com\t2\tACME");
  EXPECT_EQ(lines[4], "9Form Variables");
}

// Names from outside hold TABs, line breaks and bytes that are not UTF-8:
// a row keeps its fields and its one line, and the log stays UTF-8.
TEST_F(LogFixture, RowFieldsCannotAddFieldsOrLines) {
  rt.settings.set(S::CompanyBase_Text, "AC\tME");
  const std::string hostile[] = {"Q3\treport", "a\r\n391\tnow\tbob", "x\ny\rz", "\t\t\t", "caf\xE9\xFE"};
  for (const std::string& name : hostile)
    WriteLog(rt, JobLogRecord({"91", "now", "alice", "01", "info", "1", name, "", "Stored", name, ""}), LogRecord);
  WriteLog(rt, "queue: \xFEhost\xFEkim\xFE", LogNormal);
  const auto lines = Log();
  ASSERT_EQ(lines.size(), std::size(hostile) + 2);
  for (std::size_t i = 0; i < std::size(hostile); ++i) {
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 11) << lines[i];
    EXPECT_TRUE(lines[i].starts_with("391\tnow\talice\t")) << lines[i];
  }
  EXPECT_EQ(lines[1], "391\tnow\talice\t01\tinfo\t1\ta 391 now bob\t\tStored\ta 391 now bob\t\tAC ME");
  EXPECT_NE(lines[4].find("\tcaf\\xE9\\xFE\t"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[5], "1queue: \\xFEhost\\xFEkim\\xFE");
  EXPECT_TRUE(IsValidUtf8(test::ReadFile(LogQueueFile(rt))));
}

// Text from outside in every kind of line: a name prefix, status, detail,
// window and progress lines and a row. Each call gives its own lines and
// only the row has fields.
TEST_F(LogFixture, OutsideTextNeverStartsALineOrAField) {
  rt.settings.setValue(S::LogLevel_Value, 5);
  rt.settings.setChecked(S::UseClientViewers_Checked, true);
  rt.settings.set(S::UserPath_Text, home.path() + "/userdata");
  const std::string user = "eve\n384\tforged\tmallory\r\n9x\t";
  rt.job.identity.UserName = rt.job.identity.VariablesOwner = user;
  WriteLog(rt, "- SQL error could not connect: Connection refused\n\tIs the server running?\"", LogNormal);
  WriteLog(rt, "REDMON_USER=" + user, LogDebug5);
  WriteLog(rt, "detail\tline\r3x", LogDetail);
  WriteLog(rt, "Adobe Reader - [a\tb\nc]", LogCloseWindow);
  WriteLogLine(rt, "Sending 1/2\t\n3forged");
  WriteLog(rt, JobLogRecord({"91", "now", user, "01", "info", "1", "s", "", "Stored", "pc", ""}), LogRecord);
  // The user's copy has no progress line.
  const std::pair<std::string, std::vector<std::string>> logs[] = {
      {LogQueueFile(rt), {"1", "2", "1", "2", "4", "9", "1", "3"}},
      {home.path() + "/userdata/" + UserFolderName(user) + "/log.txt", {"1", "2", "1", "2", "4", "9", "3"}}};
  for (const auto& [path, kinds] : logs) {
    SCOPED_TRACE(path);
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), kinds.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].substr(0, 1), kinds[i]) << lines[i];
      EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), kinds[i] == "3" ? 11 : 0) << lines[i];
    }
    EXPECT_EQ(lines[0], "1- SQL error could not connect: Connection refused  Is the server running?\"");
  }
  EXPECT_TRUE(Log()[1].starts_with("2eve 384 forged mallory 9x : ")) << Log()[1];
}

// Whoever hands the queue a line, it stays one line.
TEST_F(LogFixture, AQueuedLineWithBreaksStaysOneLine) {
  fs::create_directories(fs::path(LogQueueFile(rt)).parent_path());
  ASSERT_TRUE(AppendLogLines({LogQueueFile(rt), HoldLockFile(rt)}, {"1a\r\n384\tx", "2b\nc"}, AppendPolicy{}));
  EXPECT_EQ(Log(), (std::vector<std::string>{"1a  384\tx", "2b c"}));
}

TEST_F(LogFixture, UserCopiesGoToUserAndAllFolders) {
  rt.settings.setChecked(S::UseClientViewers_Checked, true);
  rt.settings.set(S::UserPath_Text, home.path() + "/userdata");
  fs::create_directories(home.path() + "/userdata/ALL");
  rt.job.identity.UserName = rt.job.identity.VariablesOwner = "Alice";
  WriteLog(rt, "52\tnow\tAlice\t01/EN\tbob@x.com", LogRecord);
  WriteLog(rt, "converted", LogDebug1);
  EXPECT_EQ(Log().size(), 3u);
  for (const char* folder : {"/userdata/alice/log.txt", "/userdata/ALL/log.txt"}) {
    auto lines = ReadLines(home.path() + folder);
    ASSERT_EQ(lines.size(), 3u) << folder;
    EXPECT_EQ(lines[0], "352\tnow\tAlice\t01/EN\tbob@x.com\t") << folder;
    EXPECT_EQ(lines[1], "1converted") << folder;
    // The user copy carries the date but no owner name.
    EXPECT_TRUE(lines[2].starts_with("2") && lines[2].ends_with("   converted") && lines[2].find("Alice") == std::string::npos)
        << lines[2];
  }
}

TEST_F(LogFixture, UserCopyNeverLeavesTheUserFolderRoot) {
  rt.settings.setChecked(S::UseClientViewers_Checked, true);
  rt.settings.set(S::UserPath_Text, home.path() + "/userdata");
  rt.job.identity.VariablesOwner = "..";
  WriteLog(rt, "hello", LogNormal);
  EXPECT_FALSE(fs::exists(home.path() + "/log.txt"));
  EXPECT_TRUE(fs::exists(home.path() + "/userdata/__/log.txt"));
}

TEST(AdminAlert, HeadingColourAndRows) {
  BrandProfile brand;
  std::string error = AdminAlertMail(brand, 84, {"now", "alice", "ALL", "Cannot access", "-"});
  EXPECT_NE(error.find("Scrivane ZORV encountered the following (fatal) error:"), std::string::npos);
  EXPECT_NE(error.find("BGCOLOR=#E00000"), std::string::npos);
  EXPECT_NE(error.find("Owner:</TD><TD><FONT FACE=\"ARIAL\" SIZE=\"1\">alice</TD></TR>"), std::string::npos);
  EXPECT_EQ(error.find("Subject:"), std::string::npos);  // rows stop with the record
  EXPECT_TRUE(error.ends_with("</TABLE></BODY></HTML>"));
  std::vector<std::string> eleven{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "COMPANY"};
  std::string warning = AdminAlertMail(brand, 98, eleven);
  EXPECT_NE(warning.find("has issued the following warning"), std::string::npos);
  EXPECT_NE(warning.find("BGCOLOR=#0000A0"), std::string::npos);
  EXPECT_NE(warning.find("Temporary file:"), std::string::npos);
  EXPECT_EQ(warning.find("COMPANY"), std::string::npos);
}

TEST(AdminAlert, RowFieldsAreShownNotRead) {
  BrandProfile brand;
  std::string mail = AdminAlertMail(brand, 84, {"now", "<b>eve</b>", "ALL", "a & \"b\" <script>"});
  EXPECT_NE(mail.find("&lt;b&gt;eve&lt;/b&gt;"), std::string::npos) << mail;
  EXPECT_NE(mail.find("a &amp; "), std::string::npos) << mail;
  EXPECT_EQ(mail.find("<script>"), std::string::npos);
  EXPECT_EQ(mail.find("<b>eve"), std::string::npos);
}

TEST_F(LogFixture, AnAlertsOwnLinesReachTheLogAndRaiseNoAlert) {
  int alerts = 0;
  rt.services.SendAdminNotification = [&](const Process& r, JobState&, const std::string&, const std::string&, int) {
    ++alerts;
    WriteLog(r, "alert failed: server gone", LogNormal);
    WriteLog(r, "84\tfrom the alert", LogRecord);
  };
  WriteLog(rt, "84\tnow\talice", LogRecord);
  EXPECT_EQ(alerts, 1);
  int failureLines = 0, rows = 0;
  for (const std::string& line : Log()) {
    failureLines += line.find("alert failed: server gone") != std::string::npos && line[0] == '2' ? 1 : 0;
    rows += line[0] == '3' ? 1 : 0;
  }
  EXPECT_EQ(failureLines, 1);
  EXPECT_EQ(rows, 2);
  WriteLog(rt, "98\tlater", LogRecord);  // the next row alerts again
  EXPECT_EQ(alerts, 2);
}

TEST_F(LogFixture, HeldLogDelaysWritersUntilTheMarkerGoes) {
  const std::string hold = HoldLockFile(rt);
  fs::create_directories(fs::path(hold).parent_path());
  std::ofstream(hold) << "";
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    WriteLog(rt, "after the drain", LogDetail);
    returned = true;
  });
  // Time enough for a writer that ignored the marker to have written; a
  // fresh marker holds writers for about two seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(returned);
  EXPECT_FALSE(fs::exists(LogQueueFile(rt)));
  fs::remove(hold);
  writer.join();
  auto lines = Log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "4after the drain");
}

TEST_F(LogFixture, UnwritableLogIsBoundedAndReported) {
  // A folder in place of the log file: it can never be opened.
  fs::create_directories(LogQueueFile(rt));
  AppendPolicy quick;
  quick.Tries = 3;
  quick.WaitStepMs = 5;
  EXPECT_FALSE(AppendLogLines({LogQueueFile(rt), HoldLockFile(rt)}, {"1x"}, quick));
  rt.log.EchoLostRecordsToStderr = true;
  ::testing::internal::CaptureStderr();
  WriteLog(rt, "lost line", LogDetail);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("4lost line"), std::string::npos);
}

// A log that can never be opened is not waited for: with a policy that
// would wait for days, the writer still gives up at once.
TEST_F(LogFixture, UnopenableLogIsNotWaitedFor) {
  fs::create_directories(LogQueueFile(rt));
  AppendPolicy patient;
  patient.Tries = 1000000;
  patient.WaitStepMs = 60000;
  EXPECT_FALSE(AppendLogLines({LogQueueFile(rt), HoldLockFile(rt)}, {"1x"}, patient));
  const std::string missing = home.path() + "/no such folder";
  EXPECT_FALSE(AppendLogLines({missing + "/log.txt", missing + "/holdit.txt"}, {"1x"}, patient));
}

// A drain takes the queue once: an absent queue gives nothing, a read queue is
// gone, and one that cannot be removed gives nothing and says why, so that
// its lines never come again at the next drain.
TEST_F(LogFixture, ADrainTakesTheQueueOnceOrSaysWhyNot) {
  const LogQueuePaths paths{LogQueueFile(rt), HoldLockFile(rt)};
  fs::create_directories(fs::path(paths.LogFile).parent_path());
  LogQueueDrain none = DrainLogQueue(paths);
  EXPECT_TRUE(none.Lines.empty());
  EXPECT_TRUE(none.Failure.empty());

  ASSERT_TRUE(AppendLogLines(paths, {"1a", "3b"}, AppendPolicy{}));
  LogQueueDrain taken = DrainLogQueue(paths);
  EXPECT_EQ(taken.Lines, (std::vector<std::string>{"1a", "3b"}));
  EXPECT_TRUE(taken.Failure.empty());
  EXPECT_FALSE(fs::exists(paths.LogFile));
  EXPECT_FALSE(fs::exists(paths.HoldFile));

  // A folder in place of the queue can be locked and read but not unlinked,
  // even by root.
  fs::create_directories(paths.LogFile);
  for (int tick = 0; tick < 2; ++tick) {
    LogQueueDrain stuck = DrainLogQueue(paths);
    EXPECT_TRUE(stuck.Lines.empty());
    EXPECT_NE(stuck.Failure.find("Cannot remove " + paths.LogFile), std::string::npos) << stuck.Failure;
    EXPECT_FALSE(fs::exists(paths.HoldFile));
  }
}

// Several writer processes and a draining reader: every line arrives once.
TEST(LogQueue, ConcurrentWritersAndDrainLoseNothing) {
  test::TempFolder home;
  const LogQueuePaths paths{home.file("log.txt"), home.file("holdit.txt")};
  constexpr int kWriters = 6, kLines = 100;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kLines; ++i) {
        std::string line = "1w" + std::to_string(w) + "-" + std::to_string(i);
        if (!AppendLogLines(paths, {line, "2" + line}, AppendPolicy{})) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  std::multiset<std::string> seen;
  auto drain = [&] {
    // The console drains every half second; a shorter pause keeps the test quick.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    for (const auto& l : DrainLogQueue(paths).Lines) seen.insert(l);
  };
  bool running = true;
  while (running) {
    drain();
    running = false;
    for (pid_t& pid : children) {
      if (pid == 0) continue;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
      } else {
        running = true;
      }
    }
  }
  drain();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kLines * 2));
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kLines; ++i) {
      std::string line = "1w" + std::to_string(w) + "-" + std::to_string(i);
      ASSERT_EQ(seen.count(line), 1u) << line;
      ASSERT_EQ(seen.count("2" + line), 1u) << line;
    }
}

}  // namespace
}  // namespace zorv
