#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/files/temporary_files.h"
#include "common/files/unique_names.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Processes copying under one name at the same moment each get a file of
// their own, whole, with the intended name as its start.
TEST(CopyUnderUniqueName, ProcessesAtTheSameMomentNeverShareAName) {
  test::TempFolder dir;
  const std::string folder = dir.file("Temporary Documents");
  fs::create_directories(folder);
  constexpr int kJobs = 40;
  std::vector<pid_t> children;
  for (int i = 0; i < kJobs; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      const std::string source = dir.file("source" + std::to_string(i));
      test::WriteFile(source, "job " + std::to_string(i));
      std::string error;
      _exit(CopyUnderUniqueName(source, folder, "Invoice 12_13_25 10_15_02", ".pdf", error) ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::set<std::string> names = Names(folder);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kJobs));
  EXPECT_TRUE(names.count("Invoice 12_13_25 10_15_02.pdf"));
  EXPECT_TRUE(names.count("Invoice 12_13_25 10_15_02-" + std::to_string(kJobs) + ".pdf"));
  std::set<std::string> contents;
  for (const std::string& name : names) {
    EXPECT_TRUE(name.starts_with("Invoice 12_13_25 10_15_02") && name.ends_with(".pdf")) << name;
    contents.insert(test::ReadFile(folder + "/" + name));
  }
  EXPECT_EQ(contents.size(), static_cast<std::size_t>(kJobs));  // nobody's copy was overwritten
}

TEST(CopyUnderUniqueName, ReportsWhyNothingWasWritten) {
  test::TempFolder dir;
  test::WriteFile(dir.file("source"), "x");
  std::string error;
  EXPECT_FALSE(CopyUnderUniqueName(dir.file("source"), dir.file("missing folder"), "a", ".pdf", error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"source"}));
}

TEST(MoveUnderUniqueName, KeepsWhatIsThereAndTheMovedFile) {
  test::TempFolder dir;
  test::WriteFile(dir.file("Output.damaged-x.pdf"), "earlier");
  test::WriteFile(dir.file("Output.pdf"), "garbage");
  std::string error;
  auto moved = MoveUnderUniqueName(dir.file("Output.pdf"), dir.path(), "Output.damaged-x", ".pdf", error);
  ASSERT_TRUE(moved) << error;
  EXPECT_EQ(*moved, dir.file("Output.damaged-x-2.pdf"));
  EXPECT_EQ(test::ReadFile(*moved), "garbage");
  EXPECT_EQ(test::ReadFile(dir.file("Output.damaged-x.pdf")), "earlier");
  EXPECT_FALSE(fs::exists(dir.file("Output.pdf")));
}

// Temporaries of ended writers go; those of running ones and other files stay.
TEST(RemoveStaleTemporaries, OnlyThoseOfEndedProcesses) {
  test::TempFolder dir;
  const std::string target = dir.file("Output.pdf");
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string stale = target + ".zorv" + std::to_string(ended) + ".tmp";
  for (const std::string& file : {stale, TemporaryBeside(target), target, target + ".zorvabc.tmp",
                                  dir.file("Other.pdf.zorv" + std::to_string(ended) + ".tmp")})
    test::WriteFile(file, "x");
  EXPECT_EQ(RemoveStaleTemporaries(target), 1);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"Output.pdf", fs::path(TemporaryBeside(target)).filename().string(),
                                   "Output.pdf.zorvabc.tmp", "Other.pdf.zorv" + std::to_string(ended) + ".tmp"}));
}

}  // namespace
}  // namespace zorv
