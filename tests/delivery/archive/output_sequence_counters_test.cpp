// Counters of hand-over names: the width rules, the folders they live in,
// and that processes drawing at once never get the same number.
#include "delivery/archive/output_sequence_counters.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iomanip>
#include <set>
#include <sstream>

#include "core/core_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class Counters : public CoreTest {
 protected:
  Counters() {
    rt.job.identity.JobPort = "ScrivaneZORVThread03";
    rt.job.identity.VariablesOwner = "alice";
    fs::create_directories(home.file("zorvprint"));
    fs::create_directories(home.file("zorvvoice"));
    fs::create_directories(home.file("userdata/alice/MapiMail"));
  }
};

TEST_F(Counters, NumbersFollowTheStoredValueWithinTheWidth) {
  struct Case {
    const char* stored;  // nullptr: no counter file
    int width;
    const char* next;
  } cases[] = {
      {nullptr, 6, "000001"},  {"41", 6, "000042"},    {"000041", 6, "000042"},     {"999999", 6, "000001"},
      {"1234567", 6, "000001"}, {"abc", 6, "000001"},  {"-5", 6, "000001"},         {"", 6, "000001"},
      {"99999999", 8, "00000001"}, {"99999998", 8, "99999999"}, {" 7 ", 6, "000008"},
  };
  for (const Case& c : cases) {
    const std::string file = home.file("c.cnt");
    fs::remove(file);
    if (c.stored) WriteFile(file, c.stored);
    EXPECT_EQ(NextCounterValue(file, c.width), c.next) << (c.stored ? c.stored : "(none)");
    EXPECT_EQ(ReadFile(file), c.next) << "the file holds exactly the padded number";
  }
}

TEST_F(Counters, EachNameLivesInItsFolder) {
  EXPECT_EQ(NextPortPrintJobName(rt, rt.job), home.file("zorvprint/ScrivaneZORVThread03000001"));
  EXPECT_EQ(NextPortPrintJobName(rt, rt.job), home.file("zorvprint/ScrivaneZORVThread03000002"));
  EXPECT_EQ(ReadFile(home.file("zorvprint/ScrivaneZORVThread03.cnt")), "000002");

  WriteFile(home.file("userdata/alice/MapiMail/MapiMail.cnt"), "99999999");
  EXPECT_EQ(NextMapiMailFolderName(rt, rt.job), "0000000000001");

  // The user's Print folder is made when missing.
  EXPECT_EQ(NextUserPrintJobName(rt, rt.job), home.file("userdata/alice/Print/000001"));
  EXPECT_EQ(ReadFile(home.file("userdata/alice/Print/sequence.cnt")), "000001");
}

TEST_F(Counters, VoiceNamesCarryThePriorityDigit) {
  EXPECT_EQ(NextVoiceJobName(rt, rt.job, -1), home.file("zorvvoice/3-ScrivaneZORVThread03000001"));
  EXPECT_EQ(NextVoiceJobName(rt, rt.job, 0), home.file("zorvvoice/1-ScrivaneZORVThread03000001"));
  EXPECT_EQ(NextVoiceJobName(rt, rt.job, 4), home.file("zorvvoice/5-ScrivaneZORVThread03000001"));
  EXPECT_EQ(NextVoiceJobName(rt, rt.job, -5), home.file("zorvvoice/3-ScrivaneZORVThread03000002"));
}

TEST_F(Counters, NamedUserTakesOnlyAPlainExistingFolder) {
  fs::create_directories(home.file("userdata/bob"));
  fs::create_directories(home.file("outside"));
  fs::create_directory_symlink(home.file("outside"), home.file("userdata/link"));
  EXPECT_EQ(NextNamedUserPrintJobName(rt, rt.job, "bob"), home.file("userdata/bob/Print/000001"));
  // Anything else draws from the job user's counter.
  const char* others[] = {"", "  ", "carol", "..", "../outside", "bob/../..", "link", "/tmp"};
  int n = 0;
  for (const char* name : others) {
    std::ostringstream expected;
    expected << home.file("userdata/alice/Print/") << std::setw(6) << std::setfill('0') << ++n;
    EXPECT_EQ(NextNamedUserPrintJobName(rt, rt.job, name), expected.str()) << "\"" << name << "\"";
  }
  EXPECT_FALSE(fs::exists(home.file("outside/Print")));
}

TEST_F(Counters, AMissingFolderGivesNoNumber) {
  fs::remove_all(home.file("zorvvoice"));
  EXPECT_THROW(NextVoiceJobName(rt, rt.job, 1), CounterError);
  rt.job.identity.VariablesOwner.clear();
  EXPECT_THROW(NextUserPrintJobName(rt, rt.job), CounterError);
}

TEST_F(Counters, ProcessesDrawingAtOnceNeverShareANumber) {
  const std::string file = home.file("shared.cnt");
  const std::string out = home.file("drawn");
  constexpr int kProcesses = 8, kEach = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::string drawn;
      for (int i = 0; i < kEach; ++i) drawn += NextCounterValue(file, 6) + "\n";
      WriteFile(out + std::to_string(p), drawn);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> seen;
  for (int p = 0; p < kProcesses; ++p) {
    std::istringstream lines(ReadFile(out + std::to_string(p)));
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(seen.insert(line).second) << "drawn twice: " << line;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kEach));
  EXPECT_EQ(ReadFile(file), "000400");
}

}  // namespace
}  // namespace zorv::test
