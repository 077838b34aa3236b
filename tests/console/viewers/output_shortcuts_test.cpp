// Function keys and the form bar's labels show the folders jobs leave
// their results in.
#include "common/text/name_helpers.h"
#include "common/process/system_info.h"
#include "console/viewers/output_shortcuts.h"
#include "console_fixture.h"

namespace zorv::test {
namespace {

// Presses the console's function keys and calls the front tray function, then compares the folders
// the recording shell was asked for with the expected paths, which depend on the user's or the
// computer's name.
class OutputShortcuts : public ConsoleTest {
 protected:
  std::string user() const { return home("userdata/" + UserFolderName(CurrentUserName())); }
};

TEST_F(OutputShortcuts, EachKeyShowsItsFolder) {
  struct Case {
    int key;
    FunctionKeyResult result;
    std::vector<std::string> opened, shown;
  };
  // Opened and shown are separate lists: F8 and F9 open a folder, F10 shows one. F1 only returns
  // that help is wanted.
  const Case cases[] = {
      {10, FunctionKeyResult::Shown, {}, {user() + "/Output Tray"}},
      {9, FunctionKeyResult::Shown, {home("zorvprint")}, {}},
      {8, FunctionKeyResult::Shown, {home("zorvscan")}, {}},
      {1, FunctionKeyResult::VariablesHelp, {}, {}},
      {2, FunctionKeyResult::None, {}, {}},
  };
  for (const Case& c : cases) {
    // Without this, the folder of the key before would count for this one.
    shell().opened.clear();
    shell().shown.clear();
    EXPECT_EQ(ConsoleFunctionKey(session(), c.key), c.result) << "F" << c.key;
    EXPECT_EQ(shell().opened, c.opened) << "F" << c.key;
    EXPECT_EQ(shell().shown, c.shown) << "F" << c.key;
  }
}

TEST_F(OutputShortcuts, TheInvoiceBrandHasNoVariablesHelp) {
  // Key 1 gave VariablesHelp in the test above; only the brand differs here.
  rt().brand.BrandMode = BrandKind::Invoice;
  EXPECT_EQ(ConsoleFunctionKey(session(), 1), FunctionKeyResult::None);
}

TEST_F(OutputShortcuts, MachineNamesPickTheComputersFolder) {
  // With this source the folder name comes from ComputerName(), so user() would be the wrong path
  // here.
  settings().set(S::JobOwnerSource_Text, "Machine Name");
  ShowFrontPaperTray(session());
  EXPECT_EQ(shell().shown,
            std::vector<std::string>{home("userdata/" + UserFolderName(ComputerName()) + "/Paper in Front Tray/Page 1")});
}

}  // namespace
}  // namespace zorv::test
