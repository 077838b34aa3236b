// The client the voice program holds: one engine per activation, and the
// engine's events raised as handlers on the thread that drains them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "call_test_media.h"
#include "scripted_sip_peer.h"
#include "test_support.h"
#include "voice/sip/sip_client.h"

namespace zorv::voice {
namespace {

using testing_peer::ScriptedSipPeer;
using namespace std::chrono_literals;

// UDP sockets bound to `port` on every address.
int SocketsOnPort(int port) {
  char local[32];
  std::snprintf(local, sizeof local, " 00000000:%04X ", port);
  const std::string table = test::ReadFile("/proc/net/udp");
  int count = 0;
  for (std::size_t at = 0; (at = table.find(local, at)) != std::string::npos; ++at) ++count;
  return count;
}

class SipClientTest : public testing::Test {
 protected:
  void SetUp() override {
    client_.LocalPort = test::FreeUdpPort();
    client_.MaintainEverySecond = false;
    client_.Handlers.OnInvite = [this](const std::shared_ptr<SipCall>& call) { Note("invite", call); };
    client_.Handlers.OnBye = [this](const std::shared_ptr<SipCall>& call) { Note("bye", call); };
    client_.Handlers.OnDtmf = [this](const std::shared_ptr<SipCall>& call, const std::string& key) {
      Note("dtmf " + key, call);
    };
    client_.SetActive(true);
    account_ = client_.AddAccount(server_.HostPort(), "alice", "pw", "", "");
    auto guard = account_->Lock();
    account_->ResolveServer();
    account_->Fields().LocalPort = client_.LocalPort;
  }

  void Note(const std::string& what, const std::shared_ptr<SipCall>& call) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread_) << what << " was raised on another thread";
    raised_.push_back(what);
    lastCall_ = call;
  }

  // An INVITE from the server, its 100 and 180 read; the events wait.
  std::shared_ptr<SipCall> SendInvite(const std::string& callId) {
    const std::string sdp = "v=0\r\nc=IN IP4 127.0.0.2\r\nm=audio 40000 RTP/AVP 0 101\r\n";
    server_.Send("INVITE sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + server_.HostPort() +
                     ";branch=z9hG4bKc1\r\nFrom: <sip:bob@127.0.0.2>;tag=b1\r\nTo: <sip:alice@127.0.0.1>\r\n"
                     "Call-ID: " + callId + "\r\nCSeq: 1 INVITE\r\nContact: <sip:bob@" + server_.HostPort() +
                     ">\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                     "\r\n\r\n" + sdp,
                 client_.LocalPort);
    EXPECT_TRUE(server_.Receive());
    EXPECT_TRUE(server_.Receive());
    EXPECT_TRUE(test::WaitUntil([&] { return client_.Engine().FindCall(callId) != nullptr; }, 10s));
    return client_.Engine().FindCall(callId);
  }

  // Drains until the engine has logged the INVITE and everything before it.
  void Drain() {
    while (client_.WaitAndDispatch(300ms) > 0) {
    }
  }

  std::thread::id mainThread_ = std::this_thread::get_id();
  ScriptedSipPeer server_{"127.0.0.2"};
  SipClient client_{testing_media::TestMediaMakers()};
  std::shared_ptr<SipAccount> account_;
  std::vector<std::string> raised_;
  std::shared_ptr<SipCall> lastCall_;
};

TEST_F(SipClientTest, IncomingCallRingsOnceAndRejectingItEndsItOnce) {
  SendInvite("c-reject");
  Drain();
  ASSERT_EQ(raised_, std::vector<std::string>{"invite"});
  ASSERT_TRUE(lastCall_);
  EXPECT_EQ(lastCall_->State(), kRinging);
  auto call = lastCall_;
  client_.RejectCall(call);
  EXPECT_EQ(raised_, (std::vector<std::string>{"invite", "bye"}));
  const auto busy = server_.Receive();
  ASSERT_TRUE(busy);
  EXPECT_EQ(SipMessage(*busy).Status, "486");
  Drain();
  EXPECT_EQ(raised_.size(), 2u) << "a second bye followed the rejection";
  EXPECT_EQ(client_.Engine().CallCount(), 0u);
}

TEST_F(SipClientTest, InviteOfACallNoLongerIdleRaisesNothingAndSilenceIsAKey) {
  auto call = SendInvite("c-answered");
  ASSERT_TRUE(call);
  // The program answered before the event was drained.
  call->SetState(kConnected);
  call->ReportSilence();
  call->ReportVoice();
  Drain();
  EXPECT_EQ(raised_, (std::vector<std::string>{"dtmf s", "dtmf S"}));
}

TEST_F(SipClientTest, ActivatingTwiceLeavesOneEngineOnThePort) {
  client_.SetActive(true);
  EXPECT_EQ(client_.Engine().LocalPort(), client_.LocalPort);
  EXPECT_EQ(SocketsOnPort(client_.LocalPort), 1);
  client_.SetActive(false);
  EXPECT_FALSE(client_.Active());
  EXPECT_THROW(client_.Engine(), SipEngineError);
  EXPECT_THROW(client_.MakeCall(account_, "bob"), SipEngineError);
  EXPECT_EQ(SocketsOnPort(client_.LocalPort), 0);
}

}  // namespace
}  // namespace zorv::voice
