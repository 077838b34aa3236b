#include "voice/media/sound_card_input.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "voice/media/sound_devices.h"

namespace zorv::voice {

namespace {

constexpr long kFrameNanoseconds = 20'000'000;
// Frames made up at once after the thread was held up; beyond that the
// lost time stays lost rather than leaving as a burst.
constexpr std::uint64_t kMostCatchUpFrames = 5;

UniqueFd FrameClock() {
  UniqueFd timer(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
  if (!timer.valid()) return timer;
  itimerspec every{};
  every.it_interval.tv_nsec = kFrameNanoseconds;
  every.it_value.tv_nsec = kFrameNanoseconds;
  timerfd_settime(timer.get(), 0, &every, nullptr);
  return timer;
}

}  // namespace

SoundCardInput::SoundCardInput(MediaCall& call, std::string inputDevice)
    : call_(call), device_(std::move(inputDevice)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

SoundCardInput::~SoundCardInput() {
  thread_.request_stop();
  std::uint64_t one = 1;
  if (write(wake_.get(), &one, sizeof one) < 0) {
  }
  if (thread_.joinable()) thread_.join();
}

std::string SoundCardInput::DeviceError() const {
  std::lock_guard guard(lock_);
  return deviceError_;
}

void SoundCardInput::Run(std::stop_token stop) {
  OpenedRecorder opened = OpenPcmRecorder(device_, 8000);
  {
    std::lock_guard guard(lock_);
    deviceError_ = opened.Error;
  }
  UniqueFd clock = FrameClock();
  std::array<std::int16_t, kFrameSamples> frame{};
  while (!stop.stop_requested()) {
    std::array<pollfd, 2> fds{{{clock.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (stop.stop_requested()) break;
    std::uint64_t ticks = 0;
    if ((fds[0].revents & POLLIN) == 0 || read(clock.get(), &ticks, sizeof ticks) != sizeof ticks) continue;
    for (std::uint64_t i = 0; i < std::min(ticks, kMostCatchUpFrames) && !stop.stop_requested(); ++i) {
      if (!opened.Recorder->ReadFrame(frame)) frame.fill(0);
      try {
        call_.SendRtpFrame(frame);
      } catch (...) {
        // A failed send loses one frame; the clock goes on.
      }
    }
  }
}

}  // namespace zorv::voice
