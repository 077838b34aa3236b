// The viewer's desktop entry as desktops read it: desktop-file-validate finds
// neither an error nor a hint in it, and does find them in a broken copy (so a
// validator that passes everything cannot hide a fault).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/process/process_runner.h"
#include "common/files/whole_file.h"
#include "test_support.h"

namespace zorv::test {
namespace {

ProcessResult Validate(const std::string& path) {
  ProcessRequest request;
  request.Arguments = {"desktop-file-validate", path};
  request.Timeout = std::chrono::seconds(30);
  return RunProcess(request);
}

TEST(ViewerDesktopEntry, ValidatesCleanlyAndABrokenCopyDoesNot) {
  if (!FileExists("/usr/bin/desktop-file-validate")) GTEST_SKIP() << "desktop-file-utils is not installed";
  const std::string entry = std::string(ZORV_SOURCE_DIR) + "/apps/viewer/ScrivaneZORVView.desktop";
  const ProcessResult shipped = Validate(entry);
  EXPECT_EQ(shipped.ExitCode, 0) << shipped.Output << shipped.Errors;
  EXPECT_EQ(shipped.Output + shipped.Errors, "");

  const std::optional<std::string> read = ReadWholeFile(entry);
  ASSERT_TRUE(read);
  std::string text = *read;
  const std::size_t type = text.find("Type=Application\n");
  ASSERT_NE(type, std::string::npos);
  text.replace(type, 17, "Type=Program\n");
  TempFolder folder;
  const std::string broken = folder.file("ScrivaneZORVView.desktop");
  WriteFile(broken, text);
  const ProcessResult r = Validate(broken);
  EXPECT_NE(r.ExitCode, 0);
  EXPECT_NE((r.Output + r.Errors).find("Type"), std::string::npos) << r.Output << r.Errors;
}

}  // namespace
}  // namespace zorv::test
