// The viewer's printer lists on a private CUPS scheduler: the site's
// printers and classes, not the system's own queues or their classes.
#include <gtest/gtest.h>

#include <map>

#include "peers/private_cupsd.h"
#include "viewer/gui/viewer_script_run.h"

namespace zorv::test {
namespace {

TEST(ViewerPrinterLists, CupsPrintersWithoutTheSystemsOwnInEveryList) {
  PrivateCupsd cups(std::map<std::string, std::string>{{"zorv", "/bin/true"}});
  if (!cups.failure().empty()) GTEST_SKIP() << cups.failure();
  for (const char* queue : {"HP4", "Office_Fax"}) ASSERT_TRUE(cups.AddCaptureQueue(queue));
  ASSERT_EQ(cups.RunShell("lpadmin -p ScrivaneZORVThread01 -E -v zorv:/ScrivaneZORV -m raw"), 0);
  ASSERT_EQ(cups.RunShell("lpadmin -p ScrivaneZORVThread01 -c ScrivaneZORV"), 0);
  ASSERT_EQ(cups.RunShell("lpadmin -p LabelsThread01 -E -v zorv:/Labels -m raw"), 0);
  ASSERT_EQ(cups.RunShell("lpadmin -p LabelsThread01 -c Labels"), 0);
  ASSERT_EQ(cups.RunShell("lpadmin -p HP4 -c Team"), 0);

  ViewerHome home;
  ProcessRequest request = home.Request({"dump Printer1.items", "dump Printer6.items", "quit"});
  request.Environment.push_back("CUPS_SERVER=" + cups.socket());
  const ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "Printer1.items=HP4|Office_Fax|Team\nPrinter6.items=HP4|Office_Fax|Team\n");
}

}  // namespace
}  // namespace zorv::test
