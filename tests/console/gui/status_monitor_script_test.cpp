// The Log page of a running console: job processes append to the log queue
// while the console drains it; Clear Log archives what was shown.
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "common/process/process_runner.h"
#include "core/log/log_queue.h"
#include "console/gui/console_script_run.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Checks the Log page across process borders: the test and its child processes append rows to the
// queue files while a console started by script drains them into its list and its archive. Request
// builds the console run, Row the queue lines, and Archives finds the dated files that clearing
// leaves. The tests read the console's printed output, then the log folder after it has quit, so
// that rows lost, doubled or overwritten show up.
class LogPageScriptTest : public ::testing::Test {
 protected:
  ProcessRequest Request(const std::vector<std::string>& lines) {
    ProcessRequest request = ConsoleScriptRequest(home_.path(), scripts_, lines);
    // This has to exceed the 60 seconds for which the second test may wait for the first clear.
    request.Timeout = std::chrono::seconds(90);
    return request;
  }
  LogQueuePaths Queue() { return {home_.file("zorvlog/log.txt"), home_.file("zorvlog/holdit.txt")}; }
  // The dated archives of the log folder, by name.
  std::set<std::string> Archives() {
    std::set<std::string> names;
    // The folder may not exist yet, and directory_iterator throws on a missing one.
    if (!fs::exists(home_.file("zorvlog"))) return names;
    // The blank at the end of the prefix keeps zorvlogall.txt, the undated list, out of the
    // result.
    for (const auto& e : fs::directory_iterator(home_.file("zorvlog")))
      if (e.path().filename().string().rfind("zorvlog ", 0) == 0) names.insert(e.path().filename().string());
    return names;
  }

  TempFolder home_, scripts_;
};

// The leading 3 marks the line as a job row; the record proper starts with the code. Row("52",
// "w0", "7") therefore begins with 352, and its owner and subject identify it later.
std::string Row(const std::string& code, const std::string& owner, const std::string& subject) {
  return "3" + code + "\t01/02/2026 10:00:00\t" + owner + "\t01/EN\tinfo\t1\t" + subject + "\tAttn\tOK\tPC\t\tACME\t";
}

TEST_F(LogPageScriptTest, RowsAppendedDuringDrainsArriveOnceAndOutliveTheConsole) {
  // Four writers with 500 rows each give the 2000 rows that the console's script waits for.
  constexpr int kWriters = 4, kRows = 500;
  std::string error;
  // The console is started before the writers, so that its drains overlap with their appends.
  ChildProcess console =
      ChildProcess::Start(Request({"until ListView1.rowCount=2000 60000", "dump ListView1.rowCount", "quit"}), error);
  ASSERT_TRUE(console.started()) << error;
  fs::create_directories(home_.file("zorvlog"));
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    // The child leaves through _exit. A normal return would carry on with the test in a second
    // process and remove the folders that the parent still uses.
    if (pid == 0) {
      for (int i = 0; i < kRows; ++i)
        if (!AppendLogLines(Queue(), {Row("52", "w" + std::to_string(w), std::to_string(i))}, AppendPolicy{}))
          ::_exit(1);
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A writer exits with 1 as soon as one append fails, so a failed append is told apart from a
    // row lost in a drain.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const ProcessResult r = console.Wait();
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "ListView1.rowCount=2000\n");
  EXPECT_FALSE(fs::exists(home_.file("zorvlog/log.txt")));
  EXPECT_FALSE(fs::exists(home_.file("zorvlog/holdit.txt")));
  // A multiset keeps repeats, so a row drained twice shows as a count of 2.
  std::multiset<std::string> kept;
  std::string archive = ReadFile(home_.file("zorvlog/zorvlogall.txt"));
  while (!archive.empty()) {
    const std::size_t end = archive.find("\r\n");
    // A rest without a line end would be a row written only in part.
    ASSERT_NE(end, std::string::npos);
    const std::string line = archive.substr(0, end);
    archive.erase(0, end + 2);
    // code, submitted, owner, form, info, pages, subject
    std::size_t field = 0, start = 0;
    std::string owner, subject;
    // The loop runs one step past the last character, so that a field with no tab behind it is
    // closed as well.
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && line[i] != '\t') continue;
      if (field == 2) owner = line.substr(start, i - start);
      if (field == 6) subject = line.substr(start, i - start);
      ++field;
      start = i + 1;
    }
    kept.insert(owner + "/" + subject);
  }
  // The total rules out extra rows; the loop below then finds each writer's rows exactly once.
  EXPECT_EQ(kept.size(), static_cast<std::size_t>(kWriters * kRows));
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kRows; ++i) {
      const std::string key = "w" + std::to_string(w) + "/" + std::to_string(i);
      ASSERT_EQ(kept.count(key), 1u) << key;
    }
}

TEST_F(LogPageScriptTest, CodesRaiseCountersAndClearLogKeepsEveryArchive) {
  // The list of the last run, and what jobs left since.
  WriteFile(home_.file("zorvlog/zorvlogall.txt"), "90\t01/02/2026 09:00:00\tanna\t01/EN\tx.xml\t1\t\t\t\t\t\t\r\n");
  // With the stored row these make 5. Code 52 counts as mail, 42 as voice, and both 98 and the
  // unreadable x as errors, hence ErrorDigits 2. XMLDigits is 1 from the stored row alone, while
  // XMLDigits1 stays 0 because loading a list does not raise the home counters.
  WriteFile(home_.file("zorvlog/log.txt"), Row("52", "a", "mail") + "\r\n" + Row("42", "b", "call") + "\r\n" +
                                               Row("98", "c", "warn") + "\r\n" + Row("x", "d", "odd") + "\r\n");
  // Archives already named for every second this test may take: each clear
  // finds its name taken, as a second clear in the same second does.
  fs::create_directories(home_.file("zorvlog"));
  std::set<std::string> taken;
  const std::time_t now = std::time(nullptr);
  // The names run from two seconds before now to almost two minutes after it, which covers a slow
  // start of the console.
  for (std::time_t t = now - 2; t < now + 120; ++t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "zorvlog %Y-%m-%d %H-%M-%S.txt", &local);
    WriteFile(home_.file(std::string("zorvlog/") + name), "kept");
    taken.insert(name);
  }
  std::string error;
  // Each clear asks two questions, so two answers are queued before each click. The script then
  // waits until the button is enabled again, which takes a new row.
  ChildProcess console = ChildProcess::Start(
      Request({"dump ListView1.rowCount", "dump CLearLog.enabled", "until ListView1.rowCount=5",
               "dump EmailDigits.value", "dump VoiceDigits.value", "dump ErrorDigits.value", "dump XMLDigits.value",
               "dump EmailDigits1.text", "dump SMSDigits1.text", "dump XMLDigits1.text", "answer Yes", "answer Yes",
               "click CLearLog", "dump ListView1.rowCount", "dump EmailDigits.value", "dump EmailDigits1.text",
               "dump CLearLog.enabled", "until CLearLog.enabled=true", "answer Yes", "answer Yes", "click CLearLog",
               "dump ListView1.rowCount", "quit"}),
      error);
  ASSERT_TRUE(console.started()) << error;
  // Once the first clear is done, a job logs one more row.
  std::string output;
  ASSERT_TRUE(WaitUntil(
      [&] {
        output += console.ReadAvailableOutput(std::chrono::milliseconds(100));
        return output.find("CLearLog.enabled=false") != std::string::npos;
      },
      std::chrono::seconds(60)))
      << output;
  // The row may only be added once the button has been reported as disabled. Added earlier, it
  // could be part of the first clear and leave the script waiting.
  ASSERT_TRUE(AppendLogLines(Queue(), {Row("55", "e", "fax")}, AppendPolicy{}));
  const ProcessResult r = console.Wait();
  // What was read while polling is joined with what Wait returns to give the whole output.
  EXPECT_EQ(output + r.Output,
            "ListView1.rowCount=1\nCLearLog.enabled=true\nEmailDigits.value=1\nVoiceDigits.value=1\n"
            "ErrorDigits.value=2\nXMLDigits.value=1\nEmailDigits1.text=1\nSMSDigits1.text=1\nXMLDigits1.text=0\n"
            "PROMPT confirm: Really clear the log?\nPROMPT confirm: Save the log?\nListView1.rowCount=0\n"
            "EmailDigits.value=0\nEmailDigits1.text=1\nCLearLog.enabled=false\n"
            "PROMPT confirm: Really clear the log?\nPROMPT confirm: Save the log?\nListView1.rowCount=0\n");
  EXPECT_FALSE(fs::exists(home_.file("zorvlog/zorvlogall.txt")));
  std::set<std::string> made;
  for (const std::string& name : Archives()) {
    if (taken.count(name)) {
      EXPECT_EQ(ReadFile(home_.file("zorvlog/" + name)), "kept") << name;
    }
    else made.insert(name);
  }
  // Each of the two clears must have made a file of its own.
  ASSERT_EQ(made.size(), 2u);
  std::string both;
  for (const std::string& name : made) {
    // " (2)", or " (3)" when both clears fell into one second.
    EXPECT_NE(name.find(").txt"), std::string::npos) << name;
    // The two files are joined because it does not matter here which of them holds the mail row
    // and which the fax row.
    both += ReadFile(home_.file("zorvlog/" + name));
  }
  EXPECT_NE(both.find("\tmail\t"), std::string::npos);
  EXPECT_NE(both.find("\tfax\t"), std::string::npos);
}

}  // namespace
}  // namespace zorv::test
