// The ring tone of an incoming call: a tone of our own, played in a loop on
// a thread until this object goes.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/files/file_lock.h"

namespace zorv::voice {

inline constexpr int kRingToneRate = 22050;
// 100 ms of the tone: the unit the loop plays in.
inline constexpr std::size_t kRingBlockBytes = 4410;

// One period of the ring tone: 16-bit mono samples at kRingToneRate.
const std::vector<std::int16_t>& RingToneSamples();

class RingTone {
 public:
  // Starts ringing on `outputDevice` (an ALSA name; a null device when it
  // cannot be opened).
  explicit RingTone(std::string outputDevice);
  RingTone(const RingTone&) = delete;
  RingTone& operator=(const RingTone&) = delete;
  // Stops ringing and waits for the thread.
  ~RingTone();

 private:
  void Run(std::stop_token stop);

  std::string device_;
  UniqueFd wake_;
  std::jthread thread_;
};

}  // namespace zorv::voice
