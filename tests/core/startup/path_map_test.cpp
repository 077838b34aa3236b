// Windows-form paths and the administrator's path map.
#include "core/path_map.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/core_fixture.h"
#include "core/log/job_log.h"
#include "core/startup/run_as.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

TEST(PathMapping, DrivesSharesAndLetterCase) {
  TempFolder data;
  WriteFile(data.file("pathmap.txt"),
            "# site shares\r\nZ:\\=/srv/share\r\n\\\\files\\archive\\=/mnt/archive/\r\n"
            "\\\\files\\archive\\2026=/mnt/Archive-2026\r\nq:/=/srv/q\r\nbroken line\r\n");
  const PathMap map = LoadPathMap(data.file("pathmap.txt"));
  ASSERT_EQ(map.Entries.size(), 4u);
  struct Case {
    const char* path;
    std::optional<std::string> local;
  } cases[] = {
      {"Z:\\Invoices\\42.pdf", "/srv/share/Invoices/42.pdf"},        // the rest keeps its case
      {"z:\\Invoices\\", "/srv/share/Invoices/"},                    // the drive letter's case is ignored
      {"Z:/Invoices/42.pdf", "/srv/share/Invoices/42.pdf"},          // either separator
      {"Z:", "/srv/share/"},
      {"Q:\\x", "/srv/q/x"},                                         // a line written with '/'
      {"\\\\FILES\\Archive\\x.pdf", "/mnt/archive/x.pdf"},           // the share's case is ignored
      {"\\\\files\\archive\\2026\\x.pdf", "/mnt/Archive-2026/x.pdf"},  // the longest prefix wins
      {"\\\\files\\archive2\\x.pdf", std::nullopt},                  // a prefix ends at a separator
      {"Y:\\x.pdf", std::nullopt},                                   // a drive without a line
      {"y:", std::nullopt},
      {"C:relative.pdf", std::nullopt},
      {"\\\\server\\share\\x.pdf", std::nullopt},                    // a share without a line
      {"/already/local/X.pdf", "/already/local/X.pdf"},
      {"relative\\Sub\\x.pdf", "relative/Sub/x.pdf"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapWindowsPath(map, c.path), c.local) << c.path;
}

class PathMapJob : public CoreTest {
 protected:
  PathMapJob() { rt.settings.setValue(S::LogLevel_Value, 0); }
};

TEST_F(PathMapJob, AnUnmappedPathIsRefusedWithOneLogLine) {
  WriteFile(home.file("zorvdata/pathmap.txt"), "Z:\\=" + home.file("share") + "\r\n");
  rt.settings.set(S::RunAsUserUserName_Text, "");
  ImpersonateSetupUser(rt);  // loads the map even when no account is switched to
  EXPECT_EQ(LocalPath(rt, "Z:\\Invoices\\1.pdf"), home.file("share") + "/Invoices/1.pdf");
  EXPECT_EQ(LocalPath(rt, "X:\\Invoices\\1.pdf"), "");
  EXPECT_EQ(LocalPath(rt, "X:\\Invoices\\1.pdf"), "");
  const std::string log = LogText();
  const std::string line = "No local folder for X:\\Invoices\\1.pdf in zorvdata/pathmap.txt";
  std::size_t count = 0;
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
  EXPECT_EQ(count, 2u) << log;  // the status line and its detailed twin, once
}

}  // namespace
}  // namespace zorv::test
