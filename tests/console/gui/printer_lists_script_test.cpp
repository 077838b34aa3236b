// The print page of a running console on a private CUPS scheduler: a
// printer chosen offers its trays, checked printers are stored on Apply.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "common/process/process_runner.h"
#include "peers/private_cupsd.h"
#include "console/gui/console_script_run.h"
#include "test_support.h"

namespace zorv::test {
namespace {

TEST(PrinterListsScript, TraysOfTheChosenPrinterAndTheCheckedPrintersStored) {
  PrivateCupsd cups;
  if (!cups.failure().empty()) GTEST_SKIP() << cups.failure();
  ASSERT_TRUE(cups.AddDriverQueue("T2", "Tray printer", kTrayPpd));
  TempFolder home, scripts;
  // The console installs its own printer on the scheduler as it starts; the
  // lists leave it out.
  const ProcessResult r = RunProcess(ConsoleScriptRequest(
      home.path(), scripts,
      {"page 7", "dump PrinterList.items", "set PrinterList1 T2", "dump PrinterListTray1.rowCount",
       "dump PrinterListTray1.currentText", "dump PrinterListTray1.items",
       "select PrinterList [Print to User printer #2]", "select PrinterList T2", "dump SaveInstallation.enabled",
       "click SaveInstallation", "quit"},
      {"CUPS_SERVER=" + cups.socket(), "CUPS_SERVERBIN=" + cups.serverBin()}));
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output,
            "PROMPT info: Printer 'Scrivane ZORV' installed!\n"
            "PrinterList.items=[Print to User printer #1]|[Print to User printer #2]|[Print to User printer #3]|"
            "[Print to User printer #4]|T2\n"
            "PrinterListTray1.rowCount=14\nPrinterListTray1.currentText=Automatic (1)\n"
            "PrinterListTray1.items=Automatic (1)|Tray 1 (2)|Tray 2 (3)|Manual Feed (4)|----- Landscape -----|"
            "Automatic - Landscape (1)|Tray 1 - Landscape (2)|Tray 2 - Landscape (3)|Manual Feed - Landscape (4)|"
            "----- Portrait -----|Automatic - Portrait (1)|Tray 1 - Portrait (2)|Tray 2 - Portrait (3)|"
            "Manual Feed - Portrait (4)\nSaveInstallation.enabled=true\n");
  ProcessRequest get;
  get.Arguments = {BinPath("zorvtool"), "settings", "get", "PDFSelectedPrinters.Text"};
  get.Environment = {"SCRIVANEZORV_HOME=" + home.path()};
  EXPECT_EQ(RunProcess(get).Output, "[[Print to User printer #2]][T2]\n");
}

}  // namespace
}  // namespace zorv::test
