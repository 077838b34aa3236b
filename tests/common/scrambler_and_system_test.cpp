#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <vector>

#include "common/process/system_info.h"
#include "common/text/text_scrambler.h"

namespace zorv {
namespace {

TEST(Scrambler, RoundTripsEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (const std::string& t : {std::string(), std::string("Driver={SQL Server};Pwd=s3cr'et"), all,
                               std::string("Wachtwoord \xE2\x82\xAC")}) {
    std::string s = ScrambleText(t);
    EXPECT_EQ(s.size(), t.size() * 2);
    EXPECT_EQ(UnscrambleText(s), t);
  }
}

TEST(Scrambler, RepeatableAndPrefixStable) {
  EXPECT_EQ(ScrambleText("password"), ScrambleText("password"));
  EXPECT_EQ(ScrambleText("pass").substr(0, 8), ScrambleText("password").substr(0, 8));
  EXPECT_NE(ScrambleText("password").find_first_not_of("0123456789ABCDEF"), 0u);
  // Not readable at a glance: the key changes from character to character.
  EXPECT_NE(ScrambleText("aaaa").substr(0, 2), ScrambleText("aaaa").substr(2, 2));
}

TEST(Scrambler, OddDigitIgnoredLowerCaseRejected) {
  std::string s = ScrambleText("ab");
  EXPECT_EQ(UnscrambleText(s + "7"), "ab");
  std::string lower = s;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != s) {
    EXPECT_FALSE(UnscrambleText(lower));
  }
  EXPECT_FALSE(UnscrambleText("0G"));
  EXPECT_EQ(HexPairToByte('F', 'F'), 255);
  EXPECT_EQ(HexPairToByte('f', 'f'), -1);
}

TEST(SystemInfo, GuidShapes) {
  EXPECT_TRUE(std::regex_match(NewGuidText(), std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")));
  EXPECT_TRUE(std::regex_match(NewGuidHex(), std::regex("[0-9A-F]{32}")));
  EXPECT_NE(NewGuidHex(), NewGuidHex());
}

// Processes forked from one parent that had already made a GUID, all
// released at the same instant: a generator state copied by fork() or seeded
// from the clock would repeat itself across them.
TEST(SystemInfo, GuidsOfForkedProcessesAtOneInstantDiffer) {
  constexpr int kProcesses = 100, kPerProcess = 20;
  NewGuidHex();
  int go[2], results[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(results), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char byte;
      while (read(go[0], &byte, 1) < 0) {
      }
      std::string all;
      for (int k = 0; k < kPerProcess; ++k) all += NewGuidHex() + "\n";
      // Each write is below PIPE_BUF, so lines of different children never mix.
      _exit(write(results[1], all.data(), all.size()) == static_cast<ssize_t>(all.size()) ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(results[1]);
  close(go[1]);  // the start signal: every child's read returns at once
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(results[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(results[0]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> guids;
  std::size_t lines = 0;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1, ++lines)
    guids.insert(text.substr(at, end - at));
  EXPECT_EQ(lines, static_cast<std::size_t>(kProcesses * kPerProcess));
  EXPECT_EQ(guids.size(), lines);
}

TEST(SystemInfo, DialCodes) {
  // Locales present on every Debian machine with glibc's C.UTF-8 only give the fallback.
  EXPECT_EQ(LocaleDialCodeFor("no_such_locale"), "61");
  EXPECT_FALSE(ComputerName().empty());
  EXPECT_FALSE(CurrentUserName().empty());
}

}  // namespace
}  // namespace zorv

namespace zorv {
namespace {

// A Czech locale (compiled once by scripts/setup) gives the Czech dialling code.
TEST(SystemInfo, DialCodeOfACzechLocale) {
  locale_t czech = newlocale(LC_TELEPHONE_MASK, "cs_CZ.UTF-8", static_cast<locale_t>(0));
  if (!czech) GTEST_SKIP() << "the locale cs_CZ.UTF-8 is missing (scripts/setup compiles it)";
  freelocale(czech);
  EXPECT_EQ(LocaleDialCodeFor("cs_CZ.UTF-8"), "420");
}

}  // namespace
}  // namespace zorv
