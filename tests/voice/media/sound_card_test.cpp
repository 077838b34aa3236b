// The media threads of a call: the receive path fed from a local UDP socket
// with a fake call, and capture on a null device.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "media_fixtures.h"
#include "voice/media/g711_codecs.h"
#include "voice/sip/network_helpers.h"
#include "voice/media/ring_tone.h"
#include "voice/media/sound_card_input.h"
#include "voice/media/sound_card_output.h"

namespace zorv::voice {
namespace {

using namespace std::chrono_literals;
using zorv::test::WaitUntil;

// A player that finishes buffers only when the test says so.
class HeldPlayer : public PcmPlayer {
 public:
  explicit HeldPlayer(std::atomic<std::size_t>& release) : release_(release) {}
  void Write(std::span<const std::int16_t>) override {}
  std::size_t TakeFinished() override { return release_.exchange(0); }

 private:
  std::atomic<std::size_t>& release_;
};

// A UDP socket bound to a loopback address and a free port.
UniqueFd BoundSocket(const char* address) {
  UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, address, &a.sin_addr);
  EXPECT_EQ(bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << address;
  return fd;
}

// The call's socket keeps the small buffers of a real call; a test that
// sends its packets in one burst gives it room for them all.
UniqueFd CallSocket() {
  UniqueFd fd = CreateUdpSocket(0);
  int size = 1 << 20;
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

int PortOf(const UniqueFd& fd) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

std::string RtpHeader(int payloadType, std::uint16_t sequence, std::uint8_t first = 0x80) {
  std::string h(12, '\0');
  h[0] = static_cast<char>(first);
  h[1] = static_cast<char>(payloadType);
  h[2] = static_cast<char>(sequence >> 8);
  h[3] = static_cast<char>(sequence & 0xFF);
  h[11] = 0x2A;
  return h;
}

// An audio packet whose 160 µ-law (or A-law) bytes all hold `code`.
std::string AudioPacket(int payloadType, std::uint16_t sequence, std::uint8_t code) {
  return RtpHeader(payloadType, sequence) + std::string(kFrameSamples, static_cast<char>(code));
}

std::string EventPacket(int event, bool end, std::uint16_t sequence, int duration) {
  std::string p = RtpHeader(101, sequence);
  p += static_cast<char>(event);
  p += static_cast<char>(end ? 0x8A : 0x0A);
  p += static_cast<char>(duration >> 8);
  p += static_cast<char>(duration & 0xFF);
  return p;
}

// The receive path of one call: its socket, a peer that sends to it from the
// call's remote address, and the playback thread on a held player.
class ReceivePath : public ::testing::Test {
 protected:
  void SetUp() override {
    callSocket_ = CallSocket();
    callPort_ = PortOf(callSocket_);
    peer_ = BoundSocket("127.0.0.1");
    call_.remotePort = PortOf(peer_);
    output_ = std::make_unique<SoundCardOutput>(call_, CreateCodec(0), std::make_unique<HeldPlayer>(release_));
    output_->SetSocket(callSocket_.get());
  }
  void TearDown() override { output_.reset(); }

  void Send(const std::string& packet) { SendFrom(peer_, packet); }
  void SendFrom(const UniqueFd& from, const std::string& packet) {
    ASSERT_TRUE(SendUdp(from.get(), packet, callPort_, "127.0.0.1"));
  }
  // Waits until `count` frames have been played; whether they were.
  bool PlayedAtLeast(std::size_t count) {
    return WaitUntil([&] { return call_.ReceivedCount() >= count; }, 10s);
  }

  test::FakeMediaCall call_;
  std::atomic<std::size_t> release_{0};
  UniqueFd callSocket_;
  int callPort_ = 0;
  UniqueFd peer_;
  std::unique_ptr<SoundCardOutput> output_;
};

TEST_F(ReceivePath, OneKeyPerRfc2833EventAndTheEndRearms) {
  // Three packets of one event give one key; the end packet (sent three
  // times, as senders do) re-arms for the next.
  std::uint16_t seq = 1;
  for (int d = 1; d <= 3; ++d) Send(EventPacket(5, false, seq++, d * 160));
  for (int i = 0; i < 3; ++i) Send(EventPacket(5, true, seq++, 640));
  for (int d = 1; d <= 3; ++d) Send(EventPacket(11, false, seq++, d * 160));
  Send(EventPacket(11, true, seq++, 640));
  Send(EventPacket(16, false, seq++, 160));  // beyond the sixteen events: nothing
  Send(EventPacket(16, true, seq++, 320));
  ASSERT_TRUE(WaitUntil([&] { return call_.Keys().size() >= 2; }, 10s));
  // Audio after the events shows they have all been read.
  for (int i = 0; i < 6; ++i) Send(AudioPacket(0, seq++, 0xFF));
  ASSERT_TRUE(PlayedAtLeast(2));
  EXPECT_EQ(call_.Keys(), "5#");
}

TEST_F(ReceivePath, PacketsFromElsewhereAreIgnored) {
  UniqueFd otherPort = BoundSocket("127.0.0.1");
  UniqueFd otherAddress = BoundSocket("127.0.0.2");
  const struct {
    const char* name;
    const UniqueFd* from;
  } strangers[] = {{"another port", &otherPort}, {"another address", &otherAddress}};
  std::uint16_t seq = 100;
  for (const auto& s : strangers) {
    for (int d = 1; d <= 3; ++d) SendFrom(*s.from, EventPacket(1, false, seq++, d * 160));
    for (int i = 0; i < 8; ++i) SendFrom(*s.from, AudioPacket(0, seq++, 0x80));
  }
  // Then the call's own peer: six frames, of which two reach the buffers.
  for (std::uint16_t i = 0; i < 6; ++i) Send(AudioPacket(0, static_cast<std::uint16_t>(1 + i), 0xFF));
  ASSERT_TRUE(PlayedAtLeast(2));
  EXPECT_EQ(call_.Keys(), "");
  std::vector<std::vector<std::int16_t>> played = call_.Received();
  ASSERT_EQ(played.size(), 2u);
  for (const auto& frame : played) EXPECT_EQ(frame.front(), UlawToLinear(0xFF));
}

TEST_F(ReceivePath, JitterQueueReordersBySequence) {
  // Frames 1 to 12 out of order, the sequence numbers wrapping past 65535
  // half-way: the first frame's number is 65530.
  const std::uint16_t order[] = {3, 1, 2, 5, 4, 6, 8, 7, 9, 10, 12, 11};
  for (std::uint16_t frame : order)
    Send(AudioPacket(0, static_cast<std::uint16_t>(65529 + frame), static_cast<std::uint8_t>(0x90 + frame)));
  // Twelve frames in, four held back: eight played.
  ASSERT_TRUE(PlayedAtLeast(8));
  std::vector<std::vector<std::int16_t>> played = call_.Received();
  ASSERT_EQ(played.size(), 8u);
  for (std::size_t i = 0; i < played.size(); ++i) {
    ASSERT_EQ(played[i].size(), kFrameSamples);
    EXPECT_EQ(played[i].front(), UlawToLinear(static_cast<std::uint8_t>(0x90 + i + 1))) << i;
  }
}

TEST_F(ReceivePath, DecoderFollowsThePeersPayloadType) {
  std::uint16_t seq = 1;
  // Packets of a type no codec takes are dropped.
  for (int i = 0; i < 6; ++i) Send(AudioPacket(18, seq++, 0x11));
  // A-law from a peer agreed on µ-law: the decoder switches.
  for (int i = 0; i < 6; ++i) Send(AudioPacket(8, seq++, 0xD5 ^ 0x40));
  ASSERT_TRUE(PlayedAtLeast(2));
  for (const auto& frame : call_.Received()) EXPECT_EQ(frame.front(), UlawToLinear(AlawToUlaw(0xD5 ^ 0x40)));
}

TEST_F(ReceivePath, PaddingIsNotAudio) {
  // The padding bit is set and the last byte counts the padding bytes.
  for (std::uint16_t seq = 1; seq <= 8; ++seq)
    Send(RtpHeader(0, seq, 0xA0) + std::string(80, '\x33') + std::string(3, '\0') + '\x04');
  ASSERT_TRUE(PlayedAtLeast(4));
  for (const auto& frame : call_.Received()) {
    ASSERT_EQ(frame.size(), 80u);
    EXPECT_EQ(frame.back(), UlawToLinear(0x33));
  }
}

TEST_F(ReceivePath, AllBuffersBusyDropsTheWaitingAudio) {
  std::uint16_t seq = 1;
  for (int i = 0; i < 60; ++i) Send(AudioPacket(0, seq++, 0xF0));
  ASSERT_TRUE(PlayedAtLeast(SoundCardOutput::kPlayBuffers));
  // Mark: one more packet, once it is read everything before has been.
  Send(EventPacket(3, false, seq++, 160));
  ASSERT_TRUE(WaitUntil([&] { return call_.Keys() == "3"; }, 10s));
  EXPECT_EQ(call_.ReceivedCount(), SoundCardOutput::kPlayBuffers);
  // Once buffers finish, new audio plays again; the dropped audio does not
  // come back.
  release_ = SoundCardOutput::kPlayBuffers;
  for (int i = 0; i < 4; ++i) Send(AudioPacket(0, seq++, 0xF0));
  ASSERT_TRUE(PlayedAtLeast(SoundCardOutput::kPlayBuffers + 2));
  Send(EventPacket(3, true, seq++, 320));
  Send(EventPacket(4, false, seq++, 160));
  ASSERT_TRUE(WaitUntil([&] { return call_.Keys() == "34"; }, 10s));
  EXPECT_LE(call_.ReceivedCount(), SoundCardOutput::kPlayBuffers + 4);
}

TEST_F(ReceivePath, InbandKeyFromThreeFramesOfATone) {
  zorv::test::TempFolder folder;
  std::vector<std::int16_t> tone = test::TonePair(folder, 770, 1336, 0.06);
  auto pcmu = CreateCodec(0);
  std::uint16_t seq = 1;
  for (std::size_t f = 0; f < 3; ++f) {
    std::array<std::int16_t, kFrameSamples> frame{};
    std::copy_n(tone.begin() + static_cast<std::ptrdiff_t>(f * kFrameSamples), kFrameSamples, frame.begin());
    std::vector<std::uint8_t> payload(kMaxRtpPayload);
    payload.resize(pcmu->Encode(frame, payload));
    Send(RtpHeader(0, seq++) + std::string(payload.begin(), payload.end()));
  }
  ASSERT_TRUE(WaitUntil([&] { return !call_.Keys().empty(); }, 10s));
  EXPECT_EQ(call_.Keys(), "5");
  // The two tone frames before the key window filled went to the silence
  // detection as voice; quiet frames after it go there as silence.
  EXPECT_EQ(call_.voicedFrames, 2);
  for (int i = 0; i < 3; ++i) Send(AudioPacket(0, seq++, 0xFF));
  ASSERT_TRUE(WaitUntil([&] { return call_.silentFrames >= 3; }, 10s));
  EXPECT_EQ(call_.voicedFrames, 2);
}

TEST_F(ReceivePath, MutedOutputStillReportsTheFrame) {
  call_.outputEnabled = 0;
  for (std::uint16_t seq = 1; seq <= 6; ++seq) Send(AudioPacket(0, seq, 0xA0));
  ASSERT_TRUE(PlayedAtLeast(2));
  EXPECT_EQ(call_.Received().front().front(), UlawToLinear(0xA0));
}

TEST(SoundCards, CaptureWithoutASoundCardStillClocksFrames) {
  // "null" is ALSA's own null device; the other name opens nothing and the
  // thread falls back to its own null device.
  const struct {
    const char* device;
    bool opens;
  } cases[] = {{"null", true}, {"zorv-no-such-device", false}};
  for (const auto& c : cases) {
    test::FakeMediaCall call;
    SoundCardInput input(call, c.device);
    EXPECT_TRUE(WaitUntil([&] { return call.sentFrames >= 10; }, 10s)) << c.device;
    EXPECT_EQ(input.DeviceError().empty(), c.opens) << c.device << ": " << input.DeviceError();
  }
}

TEST(SoundCards, PlaybackOnDevicesThatPlayNothing) {
  for (const char* device : {"null", "zorv-no-such-device"}) {
    test::FakeMediaCall call;
    UniqueFd socket = CallSocket();
    UniqueFd peer = BoundSocket("127.0.0.1");
    call.remotePort = PortOf(peer);
    SoundCardOutput output(call, CreateCodec(8), device);
    output.SetSocket(socket.get());
    for (std::uint16_t seq = 1; seq <= 10; ++seq)
      ASSERT_TRUE(SendUdp(peer.get(), AudioPacket(8, seq, 0xD5), PortOf(socket), "127.0.0.1"));
    EXPECT_TRUE(WaitUntil([&] { return call.ReceivedCount() >= 6; }, 10s)) << device;
  }
}

TEST(SoundCards, RingToneStartsAndStopsWithOrWithoutADevice) {
  for (const char* device : {"null", "zorv-no-such-device"}) {
    RingTone ring(device);
  }
  // The tone loops in whole 100 ms blocks of 22050 Hz 16-bit audio.
  EXPECT_GE(RingToneSamples().size(), 2 * kRingBlockBytes / 2);
}

TEST(SoundCards, DevicesByNameAndNumber) {
  for (const auto& names : {SoundInputDeviceNames(), SoundOutputDeviceNames()}) {
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Default");
  }
  EXPECT_EQ(WaveOutDeviceByName("Default"), "default");
  EXPECT_EQ(WaveOutDeviceByName(""), "default");
  EXPECT_EQ(WaveInDeviceByName("zorv-no-such-device"), "default");
  EXPECT_EQ(WaveInDeviceNumber("Default"), -1);
  EXPECT_EQ(WaveOutDeviceNumber("zorv-no-such-device"), -1);
  EXPECT_EQ(WaveOutDeviceName(-1), "default");
  EXPECT_EQ(WaveOutDeviceName(100000), "default");
  std::vector<std::string> outputs = SoundOutputDeviceNames();
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    EXPECT_EQ(WaveOutDeviceByName(outputs[i]), outputs[i]);
    EXPECT_EQ(WaveOutDeviceName(WaveOutDeviceNumber(outputs[i])), outputs[i]);
  }
}

}  // namespace
}  // namespace zorv::voice
