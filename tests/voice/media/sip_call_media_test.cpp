// An answered call on the program's own media (no sound card needed): its
// frame clock sends µ-law RTP and queued keys to the negotiated address, and
// only that address's key events are reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scripted_sip_peer.h"
#include "test_support.h"
#include "voice/sip/sip_engine.h"

namespace zorv::voice {
namespace {

using testing_peer::ScriptedSipPeer;
using namespace std::chrono_literals;

// An RFC 2833 event as a peer sends it: three packets of one timestamp, the
// last with the end bit.
std::vector<std::string> KeyPackets(int code, unsigned sequence) {
  std::vector<std::string> packets;
  for (int i = 0; i < 3; ++i) {
    const unsigned s = sequence + static_cast<unsigned>(i);
    const int duration = 160 * (i + 1);
    const char bytes[] = {'\x80', static_cast<char>(101 | (i == 0 ? 0x80 : 0)), static_cast<char>(s >> 8),
                          static_cast<char>(s), 0, 0, 0x10, 0, 0, 0, 0x12, 0x34, static_cast<char>(code),
                          static_cast<char>(i == 2 ? 0x8A : 0x0A), static_cast<char>(duration >> 8),
                          static_cast<char>(duration)};
    packets.emplace_back(bytes, sizeof bytes);
  }
  return packets;
}

TEST(SipCallMediaTest, AnsweredCallSendsAndHearsOnlyItsPeer) {
  auto events = std::make_shared<SipEventQueue>();
  SipEngineOptions options;
  options.LocalPort = 0;
  options.Events = events;
  options.MaintainEverySecond = false;
  SipEngine engine(options);
  // The one port handed out is one the system just found free.
  const int rtpPort = test::FreeUdpPort();
  engine.SetRtpPortMin(rtpPort - 2);
  engine.SetRtpPortMax(rtpPort + 2000);
  engine.SetActive(true);
  ScriptedSipPeer server("127.0.0.2");
  ScriptedSipPeer media("127.0.0.2");
  ScriptedSipPeer stranger("127.0.0.9");
  auto account = engine.AddAccount(server.HostPort(), "alice", "pw", "", "");
  {
    auto guard = account->Lock();
    account->ResolveServer();
    account->Fields().LocalPort = engine.LocalPort();
  }

  const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.2\r\ns=-\r\nc=IN IP4 127.0.0.2\r\nt=0 0\r\nm=audio " +
                          std::to_string(media.Port()) + " RTP/AVP 0 101\r\n";
  server.Send("INVITE sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + server.HostPort() +
                  ";branch=z9hG4bKm1\r\nFrom: <sip:bob@127.0.0.2>;tag=b1\r\nTo: <sip:alice@127.0.0.1>\r\n"
                  "Call-ID: media-1\r\nCSeq: 1 INVITE\r\nContact: <sip:bob@" + server.HostPort() +
                  ">\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" +
                  sdp,
              engine.LocalPort());
  ASSERT_TRUE(server.Receive());  // 100
  ASSERT_TRUE(server.Receive());  // 180
  ASSERT_TRUE(test::WaitUntil([&] { return engine.FindCall("media-1") != nullptr; }, 10s));
  auto call = engine.FindCall("media-1");
  call->SetState(kRinging);
  engine.AnswerCall(call);
  ASSERT_TRUE(server.Receive());  // 200
  ASSERT_TRUE(call->MediaRunning());
  EXPECT_EQ(call->Dialog().LocalRtpPort, rtpPort);

  int audio = 0;
  while (audio < 10) {
    const auto packet = media.Receive(5s);
    ASSERT_TRUE(packet) << "no RTP after " << audio << " packets";
    ASSERT_EQ(packet->size(), 12u + 160u);
    EXPECT_EQ(static_cast<unsigned char>((*packet)[1]) & 0x7F, 0);
    ++audio;
  }
  engine.SendRfc2833Dtmf(call, "1");
  int keyPackets = 0;
  for (int i = 0; i < 40 && keyPackets < 11; ++i) {
    const auto packet = media.Receive(5s);
    ASSERT_TRUE(packet);
    if ((static_cast<unsigned char>((*packet)[1]) & 0x7F) == kTelephoneEventType) ++keyPackets;
  }
  EXPECT_EQ(keyPackets, 11);

  // A key from elsewhere is dropped; the peer's own is reported.
  for (const std::string& p : KeyPackets(7, 100)) stranger.Send(p, rtpPort);
  for (const std::string& p : KeyPackets(5, 200)) media.Send(p, rtpPort);
  std::string keys;
  while (keys.find('5') == std::string::npos) {
    const auto event = events->WaitFor(10s);
    ASSERT_TRUE(event) << "no key reported; keys so far: " << keys;
    if (event->Kind == SipEventKind::Dtmf && event->Text != "s" && event->Text != "S") keys += event->Text;
  }
  EXPECT_EQ(keys, "5");

  engine.EndCall(call);
  EXPECT_FALSE(call->MediaRunning());
}

}  // namespace
}  // namespace zorv::voice
