// A call's capture thread: the clock of its outgoing frames. Every 20 ms it
// hands the call one frame: what the input device recorded, or silence when
// the device has nothing (or could not be opened). The clock is a timer of
// its own, so a call without a sound card still sends 50 frames a second.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "common/files/file_lock.h"
#include "voice/media/media_call.h"

namespace zorv::voice {

class SoundCardInput {
 public:
  // Starts at once; `inputDevice` is an ALSA name (see WaveInDeviceByName).
  // The call must outlive this object.
  SoundCardInput(MediaCall& call, std::string inputDevice);
  SoundCardInput(const SoundCardInput&) = delete;
  SoundCardInput& operator=(const SoundCardInput&) = delete;
  // Stops the thread and waits for it.
  ~SoundCardInput();

  // Empty while the device records; ALSA's reason once it could not be
  // opened and frames are silence. Known after the first frame.
  std::string DeviceError() const;

 private:
  void Run(std::stop_token stop);

  MediaCall& call_;
  std::string device_;
  UniqueFd wake_;  // an eventfd that ends the thread's wait at once
  mutable std::mutex lock_;
  std::string deviceError_;
  std::jthread thread_;
};

}  // namespace zorv::voice
