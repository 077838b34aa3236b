#include "voice/media/ring_tone.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "voice/media/sound_devices.h"

namespace zorv::voice {

namespace {

constexpr std::size_t kBlockSamples = kRingBlockBytes / 2;
constexpr std::size_t kBuffersInFlight = 2;

// Two short bursts of 440 + 480 Hz, then a pause: about 2.3 s.
std::vector<std::int16_t> MakeRingTone() {
  constexpr double kRate = kRingToneRate;
  struct Span {
    double Seconds;
    bool Sounding;
  };
  constexpr Span kPattern[] = {{0.4, true}, {0.2, false}, {0.4, true}, {1.3, false}};
  std::vector<std::int16_t> samples;
  for (const Span& span : kPattern) {
    auto count = static_cast<std::size_t>(span.Seconds * kRate);
    for (std::size_t i = 0; i < count; ++i) {
      double value = 0;
      if (span.Sounding) {
        double t = static_cast<double>(i) / kRate;
        // 10 ms fades keep the bursts from clicking.
        double fade = std::min({1.0, t / 0.01, (span.Seconds - t) / 0.01});
        value = fade * 0.25 *
                (std::sin(2 * std::numbers::pi * 440 * t) + std::sin(2 * std::numbers::pi * 480 * t));
      }
      samples.push_back(static_cast<std::int16_t>(std::lround(value * 32767)));
    }
  }
  return samples;
}

}  // namespace

const std::vector<std::int16_t>& RingToneSamples() {
  static const std::vector<std::int16_t> tone = MakeRingTone();
  return tone;
}

RingTone::RingTone(std::string outputDevice)
    : device_(std::move(outputDevice)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

RingTone::~RingTone() {
  thread_.request_stop();
  std::uint64_t one = 1;
  if (write(wake_.get(), &one, sizeof one) < 0) {
  }
  if (thread_.joinable()) thread_.join();
}

void RingTone::Run(std::stop_token stop) {
  OpenedPlayer opened = OpenPcmPlayer(device_, kRingToneRate);
  if (!opened.Error.empty()) {
    // Nobody would hear a null device ring: wait to be stopped.
    pollfd wake{wake_.get(), POLLIN, 0};
    while (!stop.stop_requested()) poll(&wake, 1, -1);
    return;
  }
  const std::vector<std::int16_t>& tone = RingToneSamples();
  std::size_t position = 0;
  std::size_t inFlight = 0;
  auto writeNext = [&] {
    // The tone loops in whole blocks: its last partial block is dropped.
    if (tone.size() - position < kBlockSamples) position = 0;
    opened.Player->Write(std::span(tone).subspan(position, kBlockSamples));
    position += kBlockSamples;
    ++inFlight;
  };
  while (!stop.stop_requested()) {
    inFlight -= std::min(inFlight, opened.Player->TakeFinished());
    while (inFlight < kBuffersInFlight) writeNext();
    pollfd wake{wake_.get(), POLLIN, 0};
    poll(&wake, 1, 20);
  }
}

}  // namespace zorv::voice
