// The delivery channels as the program wires them: the archive pass stores
// the document's archive file, the print passes print (and say so when no
// scheduler takes the print), the e-mail pass hands the mail to the desktop
// mail client.
#include "delivery/delivery_channels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/handover/port_handover.h"
#include "core/startup/startup.h"
#include "jobengine/job_process_fixture.h"

namespace zorv::test {
namespace {

using DeliveryChannelsJob = JobProcessTest;

TEST_F(DeliveryChannelsJob, TheArchiveTargetIsStored) {
  setenv("REDMON_USER", "anna", 1);
  setenv("REDMON_PORT", "ScrivaneZORVThread03", 1);
  setenv("REDMON_DOCNAME", "Invoice 4711", 1);
  WriteInvoiceRunSettings({{"UseSMTPMail.Checked", "0"}, {"UseMapiMail.Checked", "1"}});
  // No scheduler listens here: the prints of the form are refused.
  const char* server = std::getenv("CUPS_SERVER");
  const std::string serverBefore = server ? server : "";
  setenv("CUPS_SERVER", home.file("no-cupsd.sock").c_str(), 1);
  DeliveryChannels channels;
  rt.services.RunJob = [&channels](Runtime& job) { RunJob(job, channels); };
  // The invoice run, whose first page names form 1 in the command colour.
  const std::string job = "%!PS-Adobe-3.0\n/Helvetica findfont 14 scalefont setfont\n"
                          "1 0 0 setrgbcolor 400 750 moveto (1) show\n" +
                          InvoiceRunPostScript().substr(5);
  const int exitCode = StartProgram(rt, {WriteJob(job)});
  if (server) setenv("CUPS_SERVER", serverBefore.c_str(), 1);
  else unsetenv("CUPS_SERVER");
  EXPECT_EQ(exitCode, JobProcessFailed) << "the refused prints are errors of the job";
  const std::string log = Log();
  EXPECT_EQ(log.find("Nothing to process!"), std::string::npos) << log;
  EXPECT_NE(log.find("377\t"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(home.file("archive/INV-4711.pdf")));
  EXPECT_NE(log.find("\tHP ("), std::string::npos) << log;
  EXPECT_EQ(log.find("348\t"), std::string::npos) << "no print was taken: " << log;
  EXPECT_TRUE(std::filesystem::exists(home.file("userdata/anna/MapiMail/0000000000001/MapiMail.txt"))) << log;
}

}  // namespace
}  // namespace zorv::test
