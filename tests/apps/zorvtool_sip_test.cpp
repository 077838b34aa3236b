// zorvtool's SIP commands: the parsed fields of a datagram, and the usage.
#include <gtest/gtest.h>

#include <string>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv {
namespace {

ProcessResult Zorvtool(std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = {test::BinPath("zorvtool")};
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  request.Timeout = std::chrono::seconds(60);
  return RunProcess(request);
}

TEST(ZorvtoolSip, ParsePrintsTheFieldsOfADatagram) {
  test::TempFolder dir;
  test::WriteFile(dir.file("invite.txt"),
                  "INVITE sip:u2@10.0.0.2 SIP/2.0\r\n"
                  "Via: SIP/2.0/UDP 10.0.0.1:5062;branch=z9hG4bK1;rport=5062\r\n"
                  "From: \"Bob\" <sip:u1@10.0.0.5:5070>;tag=1234\r\n"
                  "To: <sip:u2@10.0.0.2>\r\n"
                  "Call-ID: c1\r\n"
                  "CSeq: 102 INVITE\r\n"
                  "\r\n"
                  "m=audio 40000 RTP/AVP 8 0 101\r\n");
  const ProcessResult r = Zorvtool({"sip", "parse", dir.file("invite.txt")});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  for (const char* line : {"\nrequest-user: u2\n", "\ncseq-number: 102\n", "\nfrom-host-port: 10.0.0.5:5070\n",
                           "\nresponse-host: 10.0.0.1\n", "\nrport: 5062\n", "\nsdp-audio-port: 40000\n",
                           "\nvia: Via: SIP/2.0/UDP 10.0.0.1:5062;branch=z9hG4bK1;rport=5062\n",
                           "\npayload-types: 8 0\n"})
    EXPECT_NE(r.Output.find(line), std::string::npos) << line << r.Output;
}

TEST(ZorvtoolSip, WrongArgumentsShowTheUsage) {
  for (const auto& args : {std::vector<std::string>{"sip"}, {"sip", "dial", "x"}, {"sip", "parse"},
                           {"sip", "register", "host", "user", "--expires", "many"}}) {
    const ProcessResult r = Zorvtool(args);
    EXPECT_EQ(r.ExitCode, 2) << args.back();
    EXPECT_NE(r.Errors.find("usage: zorvtool sip parse FILE"), std::string::npos) << r.Errors;
  }
}

}  // namespace
}  // namespace zorv
