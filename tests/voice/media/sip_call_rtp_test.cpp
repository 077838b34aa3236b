// A call's frame clock, its packets caught on a local UDP socket: audio
// packets, RFC 2833 events in their place, the muted line's noise frame, the
// WAV source; and the call's events: state, keys, silence and voice.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "call_test_media.h"
#include "scripted_sip_peer.h"
#include "voice/sip/sip_account.h"
#include "voice/sip/sip_call.h"

namespace zorv::voice {
namespace {

using namespace std::chrono_literals;
using testing_media::MemoryWav;
using testing_media::TestMediaMakers;
using testing_peer::ScriptedSipPeer;

struct RtpPacket {
  int Type = 0;
  bool Marker = false;
  unsigned Sequence = 0;
  unsigned long Timestamp = 0;
  std::string Payload;

  explicit RtpPacket(const std::string& bytes) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes.at(i)); };
    Type = b(1) & 0x7F;
    Marker = (b(1) & 0x80) != 0;
    Sequence = b(2) << 8 | b(3);
    Timestamp = static_cast<unsigned long>(b(4)) << 24 | b(5) << 16 | b(6) << 8 | b(7);
    Payload = bytes.substr(12);
  }
  int EventCode() const { return static_cast<unsigned char>(Payload.at(0)); }
  int EventFlags() const { return static_cast<unsigned char>(Payload.at(1)); }
  int Duration() const { return static_cast<unsigned char>(Payload.at(2)) << 8 | static_cast<unsigned char>(Payload.at(3)); }
};

class SipCallRtpTest : public testing::Test {
 protected:
  void SetUp() override {
    account_ = std::make_shared<SipAccount>("127.0.0.2", "alice", "pw", "", "", Now());
    call_ = NewCall();
    call_->SetCodec(0);
    call_->SetRemoteRtp("127.0.0.1", sink_.Port());
    ASSERT_TRUE(call_->SetMedia(true));
  }

  SipClock::time_point Now() const { return SipClock::time_point(now_.load()); }
  void Advance(std::chrono::milliseconds by) { now_ = now_.load() + by; }

  std::shared_ptr<SipCall> NewCall() {
    auto call = std::make_shared<SipCall>(account_, "", events_, TestMediaMakers(), [this] { return Now(); });
    call->Dialog().LocalRtpPort = 0;
    return call;
  }

  // One frame of the capture thread: a steady microphone level of 1000.
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) {
      std::array<std::int16_t, kFrameSamples> frame;
      frame.fill(1000);
      call_->SendRtpFrame(frame);
    }
  }

  // Every packet the socket holds now.
  std::vector<RtpPacket> Received() {
    std::vector<RtpPacket> packets;
    while (auto bytes = sink_.Receive(packets.empty() ? 2000ms : 200ms)) packets.emplace_back(*bytes);
    return packets;
  }

  std::vector<SipEvent> Events() {
    std::vector<SipEvent> events;
    while (auto event = events_->Take()) events.push_back(*event);
    return events;
  }

  std::atomic<SipClock::duration> now_{SipClock::duration(std::chrono::hours(1000))};
  std::shared_ptr<SipEventQueue> events_ = std::make_shared<SipEventQueue>();
  ScriptedSipPeer sink_{"127.0.0.1"};
  std::shared_ptr<SipAccount> account_;
  std::shared_ptr<SipCall> call_;
};

TEST_F(SipCallRtpTest, EachTickSendsThePacketPreparedOnTheTickBefore) {
  Tick();
  EXPECT_FALSE(sink_.Receive(200ms)) << "the first tick only prepares";
  Tick(2);
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].Type, 0);
  EXPECT_EQ(packets[1].Sequence, packets[0].Sequence + 1);
  EXPECT_EQ(packets[1].Timestamp, packets[0].Timestamp + 160);
  EXPECT_EQ(packets[0].Payload.size(), kFrameBytes);
  EXPECT_EQ(packets[0].Payload.substr(0, 2), std::string("\xE8\x03", 2));
}

TEST_F(SipCallRtpTest, OneKeyIsElevenEventPacketsOfOneTimestamp) {
  Tick(3);
  const auto before = Received();
  ASSERT_EQ(before.size(), 2u);
  call_->QueueRfc2833Keys("1");
  Tick(10);
  const auto packets = Received();
  // Nine ticks carry the event (the ninth with two repeats of its end), the tenth audio again.
  ASSERT_EQ(packets.size(), 12u);
  const unsigned long timestamp = packets[0].Timestamp;
  EXPECT_EQ(timestamp, before[1].Timestamp + 160);
  for (std::size_t i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    const RtpPacket& p = packets[i];
    EXPECT_EQ(p.Type, kTelephoneEventType);
    EXPECT_EQ(p.Marker, i == 0);
    EXPECT_EQ(p.Timestamp, timestamp);
    EXPECT_EQ(p.Sequence, before[1].Sequence + 1 + i);
    EXPECT_EQ(p.Payload.size(), 4u);
    EXPECT_EQ(p.EventCode(), 1);
    EXPECT_EQ(p.Duration(), static_cast<int>(std::min<std::size_t>(i, 8) * 160 + 160));
    EXPECT_EQ(p.EventFlags(), i >= 8 ? 0x8A : 10);
  }
  EXPECT_EQ(packets[11].Type, 0);
  EXPECT_EQ(packets[11].Sequence, before[1].Sequence + 12);
}

TEST_F(SipCallRtpTest, OnlyKeysOfTheKeypadAreSent) {
  const struct {
    const char* keys;
    std::vector<int> codes;
  } cases[] = {{"A", {}}, {"5x", {5}}, {"x*#", {10, 11}}, {"", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    Tick();
    call_->QueueRfc2833Keys(c.keys);
    Tick(30);
    std::vector<int> codes;
    int events = 0;
    for (const RtpPacket& p : Received()) {
      if (p.Type != kTelephoneEventType) continue;
      ++events;
      if (p.Marker) codes.push_back(p.EventCode());
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(events, static_cast<int>(c.codes.size()) * 11);
  }
}

TEST_F(SipCallRtpTest, MutedInputSendsTheLowNoiseFrame) {
  call_->SetInputEnabled(0);
  Tick(2);
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  const std::string& payload = packets[0].Payload;
  ASSERT_EQ(payload.size(), kFrameBytes);
  int peak = 0;
  bool silent = true;
  for (std::size_t i = 0; i < kFrameSamples; ++i) {
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(payload[2 * i]) |
                                                  static_cast<unsigned char>(payload[2 * i + 1]) << 8);
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
    silent = silent && sample == 0;
  }
  EXPECT_FALSE(silent);
  EXPECT_EQ(peak, 16);
}

TEST_F(SipCallRtpTest, WavSourceReplacesTheMicrophoneUntilItEnds) {
  call_->SetWavSource(std::make_unique<MemoryWav>(std::vector<std::uint8_t>(kFrameBytes + 100, 0x11)));
  call_->SetInputEnabled(0);  // the source wins over the muted microphone
  Tick();
  EXPECT_TRUE(call_->HasWavSource());
  EXPECT_TRUE(Events().empty());
  // 100 bytes left: less than a frame, so the source ends at the next tick.
  Tick();
  EXPECT_FALSE(call_->HasWavSource());
  Tick(3);
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 4u);
  EXPECT_EQ(packets[0].Payload, std::string(kFrameBytes, '\x11'));
  EXPECT_NE(packets[1].Payload, std::string(kFrameBytes, '\x11'));
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Kind, SipEventKind::WavStopped);
  EXPECT_EQ(events[0].Call, call_);
}

TEST_F(SipCallRtpTest, ShortWavSourceEndsAtTheFirstTick) {
  call_->SetWavSource(std::make_unique<MemoryWav>(std::vector<std::uint8_t>(100, 0x11)));
  Tick();
  EXPECT_FALSE(call_->HasWavSource());
  Tick(2);
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Kind, SipEventKind::WavStopped);
}

TEST_F(SipCallRtpTest, NoMediaAndNoPacketsWithoutACodec) {
  auto call = NewCall();
  call->SetCodec(3);  // a type the codec maker does not know
  EXPECT_EQ(call->CodecType(), -1);
  EXPECT_EQ(call->Dialog().Codec, -1);
  EXPECT_FALSE(call->SetMedia(true));
  EXPECT_FALSE(call->MediaRunning());
  call->SetRemoteRtp("127.0.0.1", sink_.Port());
  std::array<std::int16_t, kFrameSamples> frame{};
  call->SendRtpFrame(frame);
  call->SendRtpFrame(frame);
  EXPECT_FALSE(sink_.Receive(200ms));
}

TEST_F(SipCallRtpTest, StateChangesPostTheCallEndedEventOnce) {
  call_->SetState(kConnected);
  call_->SetState(kConnected);
  EXPECT_TRUE(Events().empty());
  call_->SetState(kCallIdle);
  call_->SetState(kCallIdle);
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Kind, SipEventKind::CallEnded);
}

TEST_F(SipCallRtpTest, KeysHeardWithin120msOfTheLastAreOneKey) {
  call_->ReportDtmfKey("5");
  Advance(60ms);
  call_->ReportDtmfKey("5");  // the same tone, still sounding
  Advance(100ms);
  call_->ReportDtmfKey("5");  // within 120 ms of the last report: still the same
  Advance(120ms);
  call_->ReportDtmfKey("7");
  Advance(200ms);
  call_->ReportDtmfKey("");
  std::string keys;
  for (const SipEvent& e : Events()) {
    EXPECT_EQ(e.Kind, SipEventKind::Dtmf);
    keys += e.Text;
  }
  EXPECT_EQ(keys, "57");
}

TEST_F(SipCallRtpTest, SilenceAndVoiceAreCountedPerCall) {
  call_->SetSilenceTimeout(3000);
  call_->SetLastVoiceTime(Now());
  Advance(3000ms);
  call_->DetectSilenceAndVoice(true);  // not more than the timeout yet
  Advance(1ms);
  call_->DetectSilenceAndVoice(true);
  call_->DetectSilenceAndVoice(true);  // the timeout starts again
  auto other = NewCall();
  other->SetSilenceTimeout(3000);
  // One voiced frame on each call: neither has heard two.
  call_->DetectSilenceAndVoice(false);
  other->DetectSilenceAndVoice(false);
  EXPECT_EQ(call_->SilenceTimeout(), 3000);
  EXPECT_EQ(other->SilenceTimeout(), 3000);
  call_->DetectSilenceAndVoice(false);
  EXPECT_EQ(call_->SilenceTimeout(), 2500);
  EXPECT_EQ(call_->LastVoiceTime(), Now());
  EXPECT_EQ(other->SilenceTimeout(), 3000);
  std::string signals;
  for (const SipEvent& e : Events()) signals += e.Text;
  EXPECT_EQ(signals, "sSSS");
}

}  // namespace
}  // namespace zorv::voice
