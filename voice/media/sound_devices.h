// Sound devices by their ALSA names, and the PCM streams the media threads
// play to and record from. A device that cannot be opened is replaced by a
// null device that keeps the real one's pace, so calls on a machine without
// a sound card still run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zorv::voice {

// The entry of the device lists that stands for the system's default device.
inline constexpr const char* kDefaultDeviceEntry = "Default";

// The ALSA device names for the program's lists: "Default" first, then each
// PCM device ALSA knows that can capture (or play).
std::vector<std::string> SoundInputDeviceNames();
std::vector<std::string> SoundOutputDeviceNames();
// The ALSA name to open for a list entry: "default" for "Default", for an
// empty name and for a name that is not among the devices; else the name.
std::string WaveInDeviceByName(const std::string& name);
std::string WaveOutDeviceByName(const std::string& name);
// Device numbers for callers that keep a number: the index of the name in
// the device list without its "Default" entry, -1 for "Default" and for a
// name not in the list; and back, any number outside the list giving
// "default".
int WaveInDeviceNumber(const std::string& name);
int WaveOutDeviceNumber(const std::string& name);
std::string WaveInDeviceName(int number);
std::string WaveOutDeviceName(int number);

// Plays buffers of 16-bit mono samples one after the other and tells how
// many of them have finished.
class PcmPlayer {
 public:
  virtual ~PcmPlayer() = default;
  // Queues one buffer; it plays after those written before it.
  virtual void Write(std::span<const std::int16_t> samples) = 0;
  // The number of written buffers that finished playing since the last call.
  virtual std::size_t TakeFinished() = 0;
};

// Captures 16-bit mono samples.
class PcmRecorder {
 public:
  virtual ~PcmRecorder() = default;
  // Fills `frame` when that many samples are waiting; false (nothing taken)
  // when they are not.
  virtual bool ReadFrame(std::span<std::int16_t> frame) = 0;
};

struct OpenedPlayer {
  std::unique_ptr<PcmPlayer> Player;
  // Empty when the device opened; else ALSA's reason, and Player is the
  // null device.
  std::string Error;
};
struct OpenedRecorder {
  std::unique_ptr<PcmRecorder> Recorder;
  std::string Error;  // as above; the null recorder delivers nothing
};

// The ALSA device (an ALSA name) at `rate` Hz, or the null device when it
// cannot be opened. Never fails.
OpenedPlayer OpenPcmPlayer(const std::string& device, int rate);
OpenedRecorder OpenPcmRecorder(const std::string& device, int rate);
// A player that plays nothing, each buffer finishing when its length has
// passed after the one before it.
std::unique_ptr<PcmPlayer> NullPcmPlayer(int rate);

}  // namespace zorv::voice
