// The engine's calls against a SIP server the test plays: incoming INVITEs,
// CANCEL, BYE, our INVITE with its challenge and answer, re-INVITE, hold,
// transfer, INFO keys, the two-minute clean-up and the RTP ports.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "call_test_media.h"
#include "scripted_sip_peer.h"
#include "test_support.h"
#include "voice/sip/sip_engine.h"

namespace zorv::voice {
namespace {

using testing_peer::ResponseTo;
using testing_peer::ScriptedSipPeer;
using namespace std::chrono_literals;

constexpr const char* kChallenge = "Digest realm=\"zorv\", nonce=\"c4ll\"";

std::string Sdp(int port, const std::string& types = "8 0 101", const std::string& address = "127.0.0.2") {
  return "v=0\r\no=- 7 1 IN IP4 " + address + "\r\ns=-\r\nc=IN IP4 " + address + "\r\nt=0 0\r\nm=audio " +
         std::to_string(port) + " RTP/AVP " + types + "\r\n";
}

// `text` (ending in an empty Content-Length) with more headers and an SDP body.
std::string WithSdp(std::string text, const std::string& headers, const std::string& sdp) {
  const std::string tail = "Content-Length: 0\r\n\r\n";
  text.replace(text.rfind(tail), tail.size(),
               headers + "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                   "\r\n\r\n" + sdp);
  return text;
}

class SipCallSignallingTest : public testing::Test {
 protected:
  void SetUp() override { Start(events_); }

  void Start(std::shared_ptr<SipEventQueue> events) {
    engine_.reset();
    SipEngineOptions options;
    options.LocalPort = 0;
    options.Events = std::move(events);
    options.Clock = [this] { return SipClock::time_point(now_.load()); };
    options.MaintainEverySecond = false;
    options.Media = testing_media::TestMediaMakers(mediaStarts_);
    engine_ = std::make_unique<SipEngine>(options);
    engine_->SetActive(true);
    account_ = engine_->AddAccount(server_.HostPort(), "alice", "pw", "", "");
    auto guard = account_->Lock();
    account_->ResolveServer();
    account_->Fields().LocalPort = engine_->LocalPort();
  }

  void Advance(std::chrono::seconds by) { now_ = now_.load() + std::chrono::duration_cast<SipClock::duration>(by); }

  SipMessage Next() {
    auto text = server_.Receive();
    if (!text) throw std::runtime_error("the server received nothing");
    return SipMessage(*text);
  }
  bool NothingSent() { return !server_.Receive(300ms); }

  // Sends `text` and waits until the engine has read it; other events are kept.
  void Deliver(const std::string& text) {
    server_.Send(text, engine_->LocalPort());
    const std::string head = text.substr(0, text.find("\r\n"));
    for (int i = 0; i < 100; ++i) {
      auto event = events_->WaitFor(10s);
      if (!event) break;
      if (event->Kind == SipEventKind::Log && event->Text.starts_with(head)) return;
      if (event->Kind != SipEventKind::Log) seen_.push_back(*event);
    }
    FAIL() << "the engine did not read " << head;
  }

  std::vector<SipEventKind> TakeEvents() {
    while (auto event = events_->Take())
      if (event->Kind != SipEventKind::Log) seen_.push_back(*event);
    std::vector<SipEventKind> kinds;
    for (const SipEvent& e : seen_) kinds.push_back(e.Kind);
    seen_.clear();
    return kinds;
  }

  std::string Request(const std::string& method, const std::string& callId, int cseq,
                      const std::string& extra = "") {
    return method + " sip:alice@127.0.0.1:" + std::to_string(engine_->LocalPort()) +
           " SIP/2.0\r\nVia: SIP/2.0/UDP " + server_.HostPort() + ";branch=z9hG4bK" + method + std::to_string(cseq) +
           "\r\nFrom: <sip:bob@127.0.0.2>;tag=bobtag\r\nTo: <sip:alice@127.0.0.1>" +
           (method == "INVITE" && cseq == 1 ? "" : ";tag=alicetag") + "\r\nCall-ID: " + callId +
           "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\nContact: <sip:bob@" + server_.HostPort() +
           ">\r\n" + extra + "Content-Length: 0\r\n\r\n";
  }
  std::string Invite(const std::string& callId, int cseq = 1, int rtpPort = 40000) {
    return WithSdp(Request("INVITE", callId, cseq, "Record-Route: <sip:127.0.0.2;lr>\r\n"), "", Sdp(rtpPort));
  }

  // An incoming call the program was told of and is ringing.
  std::shared_ptr<SipCall> IncomingCall(const std::string& callId) {
    Deliver(Invite(callId));
    EXPECT_EQ(Next().Status, "100");
    EXPECT_EQ(Next().Status, "180");
    TakeEvents();
    auto call = engine_->FindCall(callId);
    EXPECT_TRUE(call);
    if (call) call->SetState(kRinging);
    return call;
  }

  // Our call to "bob", answered with an SDP on port 40000.
  std::shared_ptr<SipCall> ConnectedCall() {
    auto call = engine_->MakeCall(account_, "bob");
    const SipMessage invite = Next();
    Deliver(WithSdp(ResponseTo(invite, "200 OK"), "Contact: <sip:bob@" + server_.HostPort() + ">\r\n", Sdp(40000)));
    EXPECT_EQ(Next().RequestUri.empty(), false);  // the ACK
    TakeEvents();
    EXPECT_EQ(call->State(), kConnected);
    return call;
  }

  std::atomic<SipClock::duration> now_{SipClock::duration(std::chrono::hours(1000))};
  std::shared_ptr<SipEventQueue> events_ = std::make_shared<SipEventQueue>();
  std::shared_ptr<int> mediaStarts_ = std::make_shared<int>(0);
  ScriptedSipPeer server_{"127.0.0.2"};
  std::unique_ptr<SipEngine> engine_;
  std::shared_ptr<SipAccount> account_;
  std::vector<SipEvent> seen_;
};

TEST_F(SipCallSignallingTest, IncomingInviteRingsAndWaitsForTheProgram) {
  Deliver(Invite("in-1"));
  const SipMessage trying = Next();
  const SipMessage ringing = Next();
  EXPECT_EQ(trying.Status, "100");
  EXPECT_EQ(ringing.Status, "180");
  EXPECT_EQ(ringing.CallId, "in-1");
  EXPECT_FALSE(ringing.To.Tag.empty());
  ASSERT_EQ(TakeEvents(), std::vector<SipEventKind>{SipEventKind::Invite});
  auto call = engine_->FindCall("in-1");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->State(), kCallIdle);
  EXPECT_TRUE(call->Incoming());
  EXPECT_EQ(call->CodecType(), 0);  // our first choice among the offered
  EXPECT_EQ(call->RemoteRtpAddress(), "127.0.0.2");
  EXPECT_EQ(call->RemoteRtpPort(), 40000);
  // The program rings; the peer's repeated INVITE changes nothing.
  call->SetState(kRinging);
  Deliver(Invite("in-1"));
  EXPECT_TRUE(NothingSent());
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SipCallSignallingTest, IncomingInviteWithNobodyToTellIsBusy) {
  Start(nullptr);
  server_.Send(Invite("in-busy"), engine_->LocalPort());
  EXPECT_EQ(Next().Status, "100");
  EXPECT_EQ(Next().Status, "180");
  const SipMessage busy = Next();
  EXPECT_EQ(busy.Status, "486");
  EXPECT_EQ(busy.CSeqMethod, "INVITE");
  EXPECT_TRUE(test::WaitUntil([&] { return engine_->CallCount() == 0; }, 10s));
}

TEST_F(SipCallSignallingTest, CancelOfARingingCallIsAnsweredTwiceAndEndsItOnce) {
  auto call = IncomingCall("in-cancel");
  Deliver(Request("CANCEL", "in-cancel", 1));
  const SipMessage ok = Next();
  const SipMessage terminated = Next();
  EXPECT_EQ(ok.Status, "200");
  EXPECT_EQ(ok.CSeqMethod, "CANCEL");
  EXPECT_EQ(terminated.Status, "487");
  EXPECT_EQ(terminated.CSeqMethod, "INVITE");
  EXPECT_EQ(TakeEvents(), std::vector<SipEventKind>{SipEventKind::CallEnded});
  EXPECT_EQ(call->State(), kCallIdle);
  EXPECT_EQ(engine_->CallCount(), 0u);
}

TEST_F(SipCallSignallingTest, AnsweredCallEndsOnceWithTheCallersBye) {
  auto call = IncomingCall("in-bye");
  engine_->AnswerCall(call);
  const SipMessage ok = Next();
  EXPECT_EQ(ok.Status, "200");
  EXPECT_NE(ok.Body.find("m=audio " + std::to_string(call->Dialog().LocalRtpPort) + " RTP/AVP 0 101"),
            std::string::npos)
      << ok.Body;
  EXPECT_EQ(call->State(), kConnected);
  EXPECT_TRUE(call->MediaRunning());
  Deliver(Request("BYE", "in-bye", 2));
  const SipMessage byeOk = Next();
  EXPECT_EQ(byeOk.Status, "200");
  EXPECT_EQ(byeOk.CSeqMethod, "BYE");
  EXPECT_FALSE(call->MediaRunning());
  EXPECT_EQ(engine_->CallCount(), 0u);
  Deliver(Request("BYE", "in-bye", 3));
  EXPECT_TRUE(NothingSent()) << "a BYE of an ended call was answered";
  EXPECT_EQ(TakeEvents(), std::vector<SipEventKind>{SipEventKind::CallEnded});
}

TEST_F(SipCallSignallingTest, ChallengedInviteIsRepeatedWithCredentialsThenAnswered) {
  auto call = engine_->MakeCall(account_, "bob");
  const SipMessage invite = Next();
  EXPECT_EQ(invite.RequestUri, "sip:bob@" + server_.HostPort());
  EXPECT_EQ(call->State(), kInviteSent);
  Deliver(ResponseTo(invite, "407 Proxy Authentication Required", kChallenge));
  const SipMessage ack = Next();
  EXPECT_EQ(ack.CSeqMethod, "ACK");
  const SipMessage again = Next();
  EXPECT_EQ(again.CSeqMethod, "INVITE");
  EXPECT_EQ(again.CallId, invite.CallId);
  EXPECT_GT(std::stoi(again.CSeqNumber), std::stoi(invite.CSeqNumber));
  EXPECT_NE(again.RawText.find("\r\nProxy-Authorization: Digest username=\"alice\",realm=\"zorv\",nonce=\"c4ll\""),
            std::string::npos)
      << again.RawText;
  EXPECT_EQ(call->State(), kInviteWithCredentialsSent);

  Deliver(ResponseTo(again, "180 Ringing"));
  EXPECT_EQ(call->State(), kRinging);
  EXPECT_FALSE(call->MediaRunning());
  Deliver(WithSdp(ResponseTo(again, "200 OK"), "Contact: <sip:bob@" + server_.HostPort() + ">\r\n",
                  Sdp(40002, "8 101")));
  const SipMessage ack200 = Next();
  EXPECT_EQ(ack200.CSeqMethod, "ACK");
  EXPECT_EQ(ack200.CSeqNumber, again.CSeqNumber);
  EXPECT_EQ(TakeEvents(), std::vector<SipEventKind>{SipEventKind::InviteOk});
  EXPECT_EQ(call->State(), kConnected);
  EXPECT_EQ(call->CodecType(), 8);
  EXPECT_TRUE(call->MediaRunning());
  EXPECT_EQ(call->RemoteRtpPort(), 40002);
}

TEST_F(SipCallSignallingTest, RefusedInviteIsAcknowledgedAndEnded) {
  auto call = engine_->MakeCall(account_, "bob");
  Deliver(ResponseTo(Next(), "486 Busy Here"));
  EXPECT_EQ(Next().CSeqMethod, "ACK");
  EXPECT_EQ(TakeEvents(), std::vector<SipEventKind>{SipEventKind::CallEnded});
  EXPECT_EQ(engine_->CallCount(), 0u);
}

TEST_F(SipCallSignallingTest, ReinviteMovesTheMediaAndIsAnswered) {
  auto call = ConnectedCall();
  const long long version = call->Dialog().SdpVersion;
  Deliver(WithSdp(Request("INVITE", call->CallId(), 5), "", Sdp(40010, "0 101")));
  const SipMessage ok = Next();
  EXPECT_EQ(ok.Status, "200");
  EXPECT_EQ(ok.CSeqNumber, "5");
  EXPECT_NE(ok.Body.find("o=- " + std::to_string(call->Dialog().SdpSessionId) + " " + std::to_string(version + 1)),
            std::string::npos)
      << ok.Body;
  EXPECT_EQ(call->RemoteRtpPort(), 40010);
  EXPECT_EQ(call->State(), kConnected);
}

TEST_F(SipCallSignallingTest, HoldAndResumeSendReinvites) {
  auto call = ConnectedCall();
  engine_->HoldCall(call);
  const SipMessage hold = Next();
  EXPECT_EQ(hold.CSeqMethod, "INVITE");
  EXPECT_NE(hold.Body.find("a=sendonly"), std::string::npos);
  EXPECT_EQ(call->State(), kOnHold);
  Deliver(WithSdp(ResponseTo(hold, "200 OK"), "", Sdp(40000)));
  Next();  // the ACK
  EXPECT_EQ(call->State(), kOnHold);
  engine_->ResumeCall(call);
  EXPECT_NE(Next().Body.find("a=sendrecv"), std::string::npos);
  EXPECT_EQ(call->State(), kConnected);
}

TEST_F(SipCallSignallingTest, TransferIsReferredWithCredentialsAndEndsWithTheNotify) {
  auto call = ConnectedCall();
  engine_->TransferCall(call, "carol");
  const SipMessage refer = Next();
  EXPECT_EQ(refer.CSeqMethod, "REFER");
  EXPECT_NE(refer.RawText.find("Refer-To: <sip:carol@" + server_.HostPort() + ">"), std::string::npos);
  EXPECT_EQ(call->State(), kReferSent);
  Deliver(ResponseTo(refer, "407 Proxy Authentication Required", kChallenge));
  EXPECT_EQ(Next().CSeqMethod, "ACK");
  const SipMessage again = Next();
  EXPECT_EQ(again.CSeqMethod, "REFER");
  EXPECT_NE(again.RawText.find("Proxy-Authorization: Digest"), std::string::npos);
  EXPECT_EQ(call->State(), kReferWithCredentialsSent);
  Deliver(Request("NOTIFY", call->CallId(), 7));
  const SipMessage ok = Next();
  EXPECT_EQ(ok.CSeqMethod, "NOTIFY");
  EXPECT_EQ(Next().CSeqMethod, "BYE");
  EXPECT_EQ(TakeEvents(), std::vector<SipEventKind>{SipEventKind::CallEnded});
  EXPECT_EQ(engine_->CallCount(), 0u);
}

TEST_F(SipCallSignallingTest, InfoKeysOfARegisteredAccountAreReported) {
  engine_->RegisterAccount(account_);
  Deliver(ResponseTo(Next(), "200 OK"));
  auto call = IncomingCall("in-info");
  const struct {
    const char* signal;
    bool reported;
  } cases[] = {{"5", true}, {"55", false}, {"#", true}};
  int cseq = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const std::string body = std::string("Signal=") + c.signal + "\r\nDuration=160\r\n";
    std::string info = Request("INFO", "in-info", cseq++);
    info.replace(info.rfind("Content-Length: 0"), 17, "Content-Length: " + std::to_string(body.size()));
    Deliver(info + body);
    const SipMessage ok = Next();
    EXPECT_EQ(ok.Status, "200");
    EXPECT_EQ(ok.CSeqMethod, "INFO");
    const auto kinds = TakeEvents();
    EXPECT_EQ(kinds.size(), c.reported ? 1u : 0u);
  }
}

TEST_F(SipCallSignallingTest, CallsStillBeingSetUpEndAfterTwoMinutes) {
  auto outgoing = engine_->MakeCall(account_, "bob");
  Next();
  auto connected = ConnectedCall();
  Advance(120s);
  engine_->MaintainSipState();
  EXPECT_EQ(engine_->CallCount(), 2u);
  Advance(1s);
  engine_->MaintainSipState();
  EXPECT_EQ(outgoing->State(), kCallIdle);
  EXPECT_EQ(connected->State(), kConnected);
  EXPECT_EQ(engine_->CallCount(), 1u);
  EXPECT_EQ(TakeEvents(), std::vector<SipEventKind>{SipEventKind::CallEnded});
}

TEST_F(SipCallSignallingTest, HangUpSendsByeCancelOrNothing) {
  auto connected = ConnectedCall();
  engine_->HangUp(connected);
  EXPECT_EQ(Next().CSeqMethod, "BYE");
  auto dialling = engine_->MakeCall(account_, "carol");
  Next();
  engine_->HangUp(dialling);
  EXPECT_EQ(Next().CSeqMethod, "CANCEL");
  auto ringing = IncomingCall("in-hangup");
  engine_->HangUp(ringing);
  EXPECT_TRUE(NothingSent());
}

TEST_F(SipCallSignallingTest, RtpPortsStepByTwoWithinTheRange) {
  engine_->SetRtpPortMin(22000);
  engine_->SetRtpPortMax(22004);
  std::vector<int> ports;
  for (int i = 0; i < 4; ++i) ports.push_back(engine_->NextRtpPort());
  EXPECT_EQ(ports, (std::vector<int>{22002, 22004, 22002, 22004}));
}

}  // namespace
}  // namespace zorv::voice
