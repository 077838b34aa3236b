// The user agent against real peers in a private network: SIPp as a digest
// registrar, as a registrar that then sends OPTIONS and MESSAGE, as another
// program on the registrar's host sending them from another port, as a
// server that challenges a MESSAGE, as a callee that challenges an INVITE;
// stund as the STUN server.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "call_test_media.h"
#include "private_network.h"
#include "python_digest.h"
#include "test_support.h"
#include "voice/sip/sip_engine.h"

namespace zorv::voice {
namespace {

using testing_network::CountLines;
using testing_network::RunZorvtool;
using testing_network::StartPeer;
using testing_oracle::PythonDigest;

const std::string kPeers = std::string(ZORV_SOURCE_DIR) + "/tests/peers/sipp/";

std::string Replaced(std::string text, const std::string& mark, const std::string& value) {
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
  return text;
}

// Actions that set authvalid when `header` carries the digest `response`.
std::string ResponseCheck(const std::string& header, const std::string& response) {
  return "      <ereg regexp=\"response=&quot;[0-9a-f]*&quot;\" search_in=\"hdr\" header=\"" + header +
         ":\" check_it=\"true\" assign_to=\"resp\"/>\n"
         "      <strcmp assign_to=\"cmp\" variable=\"resp\" value=\"response=&quot;" +
         response +
         "&quot;\"/>\n"
         "      <test assign_to=\"authvalid\" variable=\"cmp\" compare=\"equal\" value=\"0\"/>";
}

class SipPeersTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string failure = testing_network::EnterPrivateNetwork();
    if (!failure.empty()) GTEST_SKIP() << "no private network (" << failure << ")";
  }

  // SIPp on 127.0.0.2:5060 with the scenario text, tracing every message.
  ChildProcess StartSipp(const std::string& scenario, std::vector<std::string> extra = {}) {
    test::WriteFile(folder_.file("scenario.xml"), scenario);
    std::remove(folder_.file("messages.log").c_str());
    std::vector<std::string> arguments{"sipp", "-sf", folder_.file("scenario.xml"), "-i", "127.0.0.2", "-p", "5060",
                                       "-m", "1", "-nostdin", "-timeout", "40", "-timeout_error", "-trace_msg",
                                       "-message_file", folder_.file("messages.log")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return StartPeer(arguments, "127.0.0.2", 5060);
  }

  std::string Messages() const { return "\n" + test::ReadFile(folder_.file("messages.log")); }

  test::TempFolder folder_;
};

struct RegistrarCase {
  const char* name;
  const char* status;
  const char* challenge;
  const char* header;
  const char* qop;
  const char* qopParameters;
};

TEST_F(SipPeersTest, RegisterAnswersEachChallengeOnceWithTheRightDigest) {
  const RegistrarCase cases[] = {
      {"Www", "401 Unauthorized", "WWW-Authenticate", "Authorization", "", ""},
      {"WwwQop", "401 Unauthorized", "WWW-Authenticate", "Authorization", "auth", ", qop=\"auth\""},
      {"Proxy", "407 Proxy Authentication Required", "Proxy-Authenticate", "Proxy-Authorization", "", ""},
      {"ProxyQop", "407 Proxy Authentication Required", "Proxy-Authenticate", "Proxy-Authorization", "auth",
       ", qop=\"auth\", opaque=\"0a7e\""},
  };
  const std::string templ = test::ReadFile(kPeers + "sip_registrar.xml");
  for (const RegistrarCase& c : cases) {
    for (const bool right : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (right ? " right password" : " wrong password"));
      // SIPp's verifyauth reads only an Authorization header; a proxy's
      // challenge is checked against the digest Python computes.
      const std::string check =
          std::string(c.header) == "Authorization"
              ? "      <verifyauth assign_to=\"authvalid\" username=\"alice\" password=\"s3cret\"/>"
              : ResponseCheck(c.header, PythonDigest("REGISTER", "sip:127.0.0.2", "", *c.qop ? "0a7e" : "",
                                                     "4f2a9c71e1", c.qop, "s3cret", "zorv.test", "alice"));
      std::string scenario = Replaced(templ, "@STATUS@", c.status);
      scenario = Replaced(scenario, "@CHALLENGE@", c.challenge);
      scenario = Replaced(scenario, "@QOP@", c.qopParameters);
      scenario = Replaced(scenario, "@CHECK@", check);
      ChildProcess sipp = StartSipp(scenario);
      const auto run = RunZorvtool({"sip", "register", "127.0.0.2", "alice", "--local-port", "5062"},
                                   right ? "s3cret\n" : "guess\n");
      const ProcessResult peer = sipp.Wait();
      EXPECT_EQ(peer.ExitCode, 0) << peer.Output << peer.Errors;
      const std::string messages = Messages();
      EXPECT_EQ(CountLines(messages, std::string(c.header) + ": Digest username=\"alice\""), 1) << messages;
      EXPECT_EQ(CountLines(messages, "Authorization: ") + CountLines(messages, "Proxy-Authorization: "), 1);
      EXPECT_EQ(run.ExitCode, right ? 0 : 1) << run.Output;
      EXPECT_EQ(run.Output.find("registration succeeded") != std::string::npos, right) << run.Output;
      EXPECT_EQ(run.Output.find("s3cret"), std::string::npos) << "the password was printed";
    }
  }
}

TEST_F(SipPeersTest, StunBindingGoesFirstAndItsAbsenceDelaysTheRegister) {
  const std::string scenario = Replaced(
      Replaced(Replaced(Replaced(test::ReadFile(kPeers + "sip_registrar.xml"), "@STATUS@", "401 Unauthorized"),
                        "@CHALLENGE@", "WWW-Authenticate"),
               "@QOP@", ""),
      "@CHECK@", "      <verifyauth assign_to=\"authvalid\" username=\"alice\" password=\"s3cret\"/>");
  for (const bool stunServer : {true, false}) {
    SCOPED_TRACE(stunServer ? "with stund" : "without an answer");
    ChildProcess stund;
    if (stunServer) stund = StartPeer({"stund", "-h", "127.0.0.2", "-a", "127.0.0.3"}, "127.0.0.2", 3478);
    ChildProcess sipp = StartSipp(scenario);
    const auto run =
        RunZorvtool({"sip", "register", "127.0.0.2", "alice", "--stun", "127.0.0.2", "--local-port", "5062"},
                    "s3cret\n");
    sipp.Wait();
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // The binding reply is printed before the registrar's first answer.
    const std::size_t reply = run.Output.find("binding reply");
    EXPECT_EQ(reply != std::string::npos, stunServer) << run.Output;
    if (stunServer) {
      EXPECT_LT(reply, run.Output.find("SIP/2.0 401")) << run.Output;
    }
  }
}

TEST_F(SipPeersTest, UnansweredRegisterEndsTheRegistration) {
  const std::string port = std::to_string(test::FreeUdpPort());
  const auto run = RunZorvtool({"sip", "register", "127.0.0.2", "alice", "--local-port", port}, "s3cret\n");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Output.find("registration ended"), std::string::npos) << run.Output;
}

TEST_F(SipPeersTest, OptionsAndMessageFromTheRegistrarAreAnswered) {
  ChildProcess sipp = StartSipp(test::ReadFile(kPeers + "sip_registrar_then_requests.xml"));
  auto events = std::make_shared<SipEventQueue>();
  SipEngineOptions options;
  options.LocalPort = 5062;
  options.Events = events;
  SipEngine engine(options);
  engine.SetActive(true);
  engine.RegisterAccount(engine.AddAccount("127.0.0.2", "alice", "s3cret", "", ""));
  const ProcessResult peer = sipp.Wait();
  EXPECT_EQ(peer.ExitCode, 0) << peer.Output << peer.Errors;
  const std::string messages = Messages();
  EXPECT_NE(messages.find("Allow: INVITE, ACK, CANCEL, OPTIONS, BYE, REFER, NOTIFY, INFO, MESSAGE"),
            std::string::npos)
      << messages;
}

// The registrar's host is not enough: another program there, on another
// port, is not heard, while the registrar itself still is.
TEST_F(SipPeersTest, RequestsFromAnotherPortOfTheRegistrarsHostAreDropped) {
  ChildProcess sipp = StartSipp(test::ReadFile(kPeers + "sip_registrar_then_requests.xml"));
  auto events = std::make_shared<SipEventQueue>();
  SipEngineOptions options;
  options.LocalPort = 5062;
  options.Events = events;
  SipEngine engine(options);
  engine.SetActive(true);
  engine.RegisterAccount(engine.AddAccount("127.0.0.2", "alice", "s3cret", "", ""));
  const ProcessResult registrar = sipp.Wait();
  EXPECT_EQ(registrar.ExitCode, 0) << "the registrar's own requests are answered\n" << registrar.Output
                                   << registrar.Errors;
  // Read up to the registrar's MESSAGE, so what follows is the stranger's.
  bool registrarHeard = false;
  while (!registrarHeard) {
    auto event = events->WaitFor(std::chrono::seconds(10));
    if (!event) break;
    registrarHeard = event->Kind == SipEventKind::Log && event->Text.starts_with("MESSAGE sip:alice@");
  }
  ASSERT_TRUE(registrarHeard);

  ProcessRequest stranger;
  stranger.Arguments = {"sipp", "127.0.0.1:5062", "-sf", kPeers + "requests_to_agent.xml", "-i", "127.0.0.2", "-p",
                        "5070", "-m", "1", "-nostdin", "-timeout", "20", "-timeout_error"};
  stranger.Timeout = std::chrono::seconds(30);
  const ProcessResult sent = RunProcess(stranger);
  ASSERT_EQ(sent.ExitCode, 0) << sent.Output << sent.Errors;
  int dropped = 0;
  while (dropped < 2) {
    auto event = events->WaitFor(std::chrono::seconds(10));
    if (!event) break;
    if (event->Kind != SipEventKind::Log) continue;
    EXPECT_FALSE(event->Text.starts_with("OPTIONS") || event->Text.starts_with("MESSAGE"))
        << "read from the stranger: " << event->Text;
    if (event->Text == "Dropped a datagram from 127.0.0.2:5070: not a server of an account") ++dropped;
  }
  EXPECT_EQ(dropped, 2) << "the OPTIONS and the MESSAGE from port 5070";
}

TEST_F(SipPeersTest, ChallengedMessageIsSentOnceMoreWithCredentials) {
  const std::string response =
      PythonDigest("MESSAGE", "sip:bob@127.0.0.2", "", "", "9c1e4f2a", "", "s3cret", "zorv.test", "alice");
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right password" : "wrong password");
    ChildProcess sipp = StartSipp(Replaced(test::ReadFile(kPeers + "sip_message_challenge.xml"), "@CHECK@",
                                           ResponseCheck("Proxy-Authorization", response)));
    const auto run = RunZorvtool({"sip", "message", "127.0.0.2", "alice", "bob", "Fax 4711 arrived\r\n",
                                  "--local-port", "5062"},
                                 right ? "s3cret\n" : "guess\n");
    const ProcessResult peer = sipp.Wait();
    EXPECT_EQ(peer.ExitCode, 0) << peer.Output << peer.Errors;
    EXPECT_EQ(run.ExitCode, right ? 0 : 1) << run.Output;
    const std::string messages = Messages();
    EXPECT_EQ(CountLines(messages, "MESSAGE sip:bob@127.0.0.2 SIP/2.0"), 2) << messages;
    EXPECT_EQ(CountLines(messages, "Proxy-Authorization: Digest"), 1) << messages;
    EXPECT_EQ(CountLines(messages, "Content-Length: 16"), 2) << messages;
    EXPECT_EQ(messages.find("arrived\r\n"), std::string::npos) << messages;
  }
}

TEST_F(SipPeersTest, ChallengedInviteIsRepeatedWithCredentialsTheCalleeAccepts) {
  const struct {
    const char* status;
    const char* challenge;
    const char* header;
  } cases[] = {{"407 Proxy Authentication Required", "Proxy-Authenticate", "Proxy-Authorization"},
               {"401 Unauthorized", "WWW-Authenticate", "Authorization"}};
  const std::string templ = test::ReadFile(kPeers + "invite_challenge.xml");
  for (const auto& c : cases) {
    for (const bool right : {true, false}) {
      SCOPED_TRACE(std::string(c.status) + (right ? " right password" : " wrong password"));
      std::string scenario = Replaced(templ, "@STATUS@", c.status);
      scenario = Replaced(scenario, "@CHALLENGE@", c.challenge);
      // As for REGISTER: verifyauth reads only an Authorization header.
      const std::string check =
          std::string(c.header) == "Authorization"
              ? "      <verifyauth assign_to=\"authvalid\" username=\"alice\" password=\"s3cret\"/>"
              : ResponseCheck(c.header, PythonDigest("INVITE", "sip:bob@127.0.0.2", "", "", "7e3b1f09", "", "s3cret",
                                                     "zorv.test", "alice"));
      scenario = Replaced(scenario, "@CHECK@", check);
      ChildProcess sipp = StartSipp(scenario);
      auto events = std::make_shared<SipEventQueue>();
      SipEngineOptions options;
      options.LocalPort = test::FreeUdpPort();
      options.Events = events;
      options.Media = testing_media::TestMediaMakers();
      SipEngine engine(options);
      engine.SetActive(true);
      auto account = engine.AddAccount("127.0.0.2", "alice", right ? "s3cret" : "guess", "", "");
      auto call = engine.MakeCall(account, "bob");
      std::optional<SipEventKind> outcome;
      while (!outcome) {
        auto event = events->WaitFor(std::chrono::seconds(20));
        if (!event) break;
        if (event->Kind == SipEventKind::InviteOk || event->Kind == SipEventKind::CallEnded) outcome = event->Kind;
      }
      EXPECT_EQ(outcome, right ? SipEventKind::InviteOk : SipEventKind::CallEnded);
      if (right) engine.HangUp(call);
      const ProcessResult peer = sipp.Wait();
      if (right) {
        EXPECT_EQ(peer.ExitCode, 0) << peer.Output << peer.Errors;
      }
      const std::string messages = Messages();
      EXPECT_EQ(CountLines(messages, "INVITE sip:bob@127.0.0.2 SIP/2.0"), 2) << messages;
      // The INVITE's credentials, repeated in the ACK of its 200 OK.
      EXPECT_EQ(CountLines(messages, std::string(c.header) + ": Digest username=\"alice\""), right ? 2 : 1)
          << messages;
    }
  }
}

}  // namespace
}  // namespace zorv::voice
