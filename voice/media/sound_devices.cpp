#include "voice/media/sound_devices.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

namespace zorv::voice {

namespace {

using Clock = std::chrono::steady_clock;

// ALSA prints its own complaints about missing cards to standard error; the
// callers report the error text themselves.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaError); });
}

struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// About 40 ms of device buffer for each 20 ms frame the callers queue.
constexpr unsigned kLatencyMicroseconds = 400000;

// Opens `device` for 16-bit mono at `rate`, non-blocking; empty and the
// reason in `error` when it cannot.
PcmHandle OpenPcm(const std::string& device, snd_pcm_stream_t stream, int rate, std::string& error) {
  SilenceAlsa();
  snd_pcm_t* raw = nullptr;
  int rc = snd_pcm_open(&raw, device.c_str(), stream, SND_PCM_NONBLOCK);
  if (rc < 0) {
    error = device + ": " + snd_strerror(rc);
    return nullptr;
  }
  PcmHandle pcm(raw);
  rc = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                          static_cast<unsigned>(rate), 1, kLatencyMicroseconds);
  if (rc < 0) {
    error = device + ": " + snd_strerror(rc);
    return nullptr;
  }
  return pcm;
}

std::vector<std::string> DeviceNames(const char* direction) {
  SilenceAlsa();
  std::vector<std::string> names{kDefaultDeviceEntry};
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) return names;
  for (void** h = hints; *h != nullptr; ++h) {
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* io = snd_device_name_get_hint(*h, "IOID");
    // No IOID: the device both plays and captures.
    if (name != nullptr && (io == nullptr || std::string_view(io) == direction) && std::string_view(name) != "default")
      names.emplace_back(name);
    free(name);
    free(io);
  }
  snd_device_name_free_hint(hints);
  return names;
}

std::string DeviceByName(const std::string& name, const std::vector<std::string>& names) {
  if (name.empty() || name == kDefaultDeviceEntry) return "default";
  return std::find(names.begin(), names.end(), name) != names.end() ? name : "default";
}

// Buffers finish at the pace they would play at, one after the other.
class NullPlayer : public PcmPlayer {
 public:
  explicit NullPlayer(int rate) : rate_(rate) {}
  void Write(std::span<const std::int16_t> samples) override {
    Clock::time_point start = std::max(Clock::now(), ends_.empty() ? Clock::time_point{} : ends_.back());
    ends_.push_back(start + std::chrono::microseconds(samples.size() * 1000000 / static_cast<std::size_t>(rate_)));
  }
  std::size_t TakeFinished() override {
    std::size_t n = 0;
    Clock::time_point now = Clock::now();
    while (!ends_.empty() && ends_.front() <= now) {
      ends_.pop_front();
      ++n;
    }
    return n;
  }

 private:
  int rate_;
  std::deque<Clock::time_point> ends_;
};

class AlsaPlayer : public PcmPlayer {
 public:
  explicit AlsaPlayer(PcmHandle pcm) : pcm_(std::move(pcm)) {}
  void Write(std::span<const std::int16_t> samples) override {
    const std::int16_t* at = samples.data();
    snd_pcm_uframes_t left = samples.size();
    while (left > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_.get(), at, left);
      if (n == -EAGAIN) break;  // the device is full: the rest is lost, as with a late buffer
      if (n < 0) {
        if (snd_pcm_recover(pcm_.get(), static_cast<int>(n), 1) < 0) break;
        continue;
      }
      at += n;
      left -= static_cast<snd_pcm_uframes_t>(n);
    }
    pending_.push_back(samples.size());
    pendingFrames_ += samples.size();
  }
  std::size_t TakeFinished() override {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_.get(), &delay) < 0 || delay < 0) delay = 0;  // an underrun: everything has played
    std::size_t n = 0;
    // Buffers whose samples are no longer in the device's queue have played.
    while (!pending_.empty() && pendingFrames_ - pending_.front() >= static_cast<std::size_t>(delay)) {
      pendingFrames_ -= pending_.front();
      pending_.pop_front();
      ++n;
    }
    return n;
  }

 private:
  PcmHandle pcm_;
  std::deque<std::size_t> pending_;
  std::size_t pendingFrames_ = 0;
};

class NullRecorder : public PcmRecorder {
 public:
  bool ReadFrame(std::span<std::int16_t>) override { return false; }
};

class AlsaRecorder : public PcmRecorder {
 public:
  explicit AlsaRecorder(PcmHandle pcm) : pcm_(std::move(pcm)) { snd_pcm_start(pcm_.get()); }
  bool ReadFrame(std::span<std::int16_t> frame) override {
    snd_pcm_sframes_t available = snd_pcm_avail_update(pcm_.get());
    if (available < 0) {
      snd_pcm_recover(pcm_.get(), static_cast<int>(available), 1);
      snd_pcm_start(pcm_.get());
      return false;
    }
    if (static_cast<std::size_t>(available) < frame.size()) return false;
    snd_pcm_sframes_t n = snd_pcm_readi(pcm_.get(), frame.data(), frame.size());
    return n == static_cast<snd_pcm_sframes_t>(frame.size());
  }

 private:
  PcmHandle pcm_;
};

}  // namespace

std::vector<std::string> SoundInputDeviceNames() { return DeviceNames("Input"); }
std::vector<std::string> SoundOutputDeviceNames() { return DeviceNames("Output"); }

std::string WaveInDeviceByName(const std::string& name) { return DeviceByName(name, SoundInputDeviceNames()); }
std::string WaveOutDeviceByName(const std::string& name) { return DeviceByName(name, SoundOutputDeviceNames()); }

namespace {

int NumberOf(const std::string& name, const std::vector<std::string>& names) {
  if (name == kDefaultDeviceEntry) return -1;
  auto at = std::find(names.begin() + 1, names.end(), name);
  return at == names.end() ? -1 : static_cast<int>(at - names.begin()) - 1;
}

std::string NameOf(int number, const std::vector<std::string>& names) {
  if (number < 0 || static_cast<std::size_t>(number) + 1 >= names.size()) return "default";
  return names[static_cast<std::size_t>(number) + 1];
}

}  // namespace

int WaveInDeviceNumber(const std::string& name) { return NumberOf(name, SoundInputDeviceNames()); }
int WaveOutDeviceNumber(const std::string& name) { return NumberOf(name, SoundOutputDeviceNames()); }
std::string WaveInDeviceName(int number) { return NameOf(number, SoundInputDeviceNames()); }
std::string WaveOutDeviceName(int number) { return NameOf(number, SoundOutputDeviceNames()); }

OpenedPlayer OpenPcmPlayer(const std::string& device, int rate) {
  OpenedPlayer opened;
  PcmHandle pcm = OpenPcm(device, SND_PCM_STREAM_PLAYBACK, rate, opened.Error);
  if (pcm)
    opened.Player = std::make_unique<AlsaPlayer>(std::move(pcm));
  else
    opened.Player = NullPcmPlayer(rate);
  return opened;
}

OpenedRecorder OpenPcmRecorder(const std::string& device, int rate) {
  OpenedRecorder opened;
  PcmHandle pcm = OpenPcm(device, SND_PCM_STREAM_CAPTURE, rate, opened.Error);
  if (pcm)
    opened.Recorder = std::make_unique<AlsaRecorder>(std::move(pcm));
  else
    opened.Recorder = std::make_unique<NullRecorder>();
  return opened;
}

std::unique_ptr<PcmPlayer> NullPcmPlayer(int rate) { return std::make_unique<NullPlayer>(rate); }

}  // namespace zorv::voice
