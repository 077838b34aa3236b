// A call's receive path and playback thread: reads RTP from the call's
// socket, takes RFC 2833 and in-band keys, decodes (switching codec when the
// peer does), reorders through a short jitter queue and plays through
// sixteen play buffers. Only packets from the call's remote RTP address and
// port count.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <span>
#include <thread>
#include <vector>

#include "common/files/file_lock.h"
#include "voice/media/audio_codec.h"
#include "voice/media/media_call.h"
#include "voice/media/sound_devices.h"

namespace zorv::voice {

class SoundCardOutput {
 public:
  static constexpr std::size_t kPlayBuffers = 16;
  static constexpr std::size_t kPlayBufferBytes = 2560;
  // Frames held back for reordering before the oldest is played.
  static constexpr std::size_t kJitterFrames = 4;

  // Starts the thread, which plays to `outputDevice` (an ALSA name, see
  // WaveOutDeviceByName) or to a null device when it cannot be opened.
  // `decoder` may be empty: packets are then dropped until a payload type
  // of 0, 3 or 8 arrives. The call must outlive this object.
  SoundCardOutput(MediaCall& call, std::unique_ptr<AudioCodec> decoder, std::string outputDevice);
  // The same, playing to `player` (tests).
  SoundCardOutput(MediaCall& call, std::unique_ptr<AudioCodec> decoder, std::unique_ptr<PcmPlayer> player);
  SoundCardOutput(const SoundCardOutput&) = delete;
  SoundCardOutput& operator=(const SoundCardOutput&) = delete;
  // Stops the thread and waits for it. The socket is left open.
  ~SoundCardOutput();

  // The call's RTP socket (owned by the call; -1: none). The thread reads it
  // whenever it is readable. Destroy this object (or set -1) before the
  // call closes the socket: a closed descriptor's number is soon another's.
  void SetSocket(int socket);
  // Empty while the device plays; ALSA's reason when it could not be opened.
  std::string DeviceError() const;

 private:
  void Start();
  void Run(std::stop_token stop);
  void ReceiveRtpAndPlay();
  bool HandleDatagram(const std::string& bytes);
  void DetectKeysAndSilence(std::span<const std::int16_t> frame);
  void Play(std::size_t byteCount);
  void WriteBuffer(std::size_t index, std::size_t byteCount);
  void FreeFinishedBuffers();
  std::int64_t ExtendSequence(std::uint16_t sequence);
  bool FromRemote(const std::string& address, int port);

  MediaCall& call_;
  std::string device_;
  std::unique_ptr<PcmPlayer> player_;
  std::string deviceError_;
  std::unique_ptr<AudioCodec> decoder_;
  int socket_ = -1;
  UniqueFd wake_;
  mutable std::mutex lock_;  // socket, decoder and the play state below

  // Frames by sequence number, counted on past 65535 so that the order
  // holds across the wrap.
  std::multimap<std::int64_t, std::vector<std::int16_t>> jitter_;
  std::int64_t lastSequence_ = -1;
  std::vector<std::int16_t> playBuffer_;
  std::array<std::vector<std::int16_t>, kPlayBuffers> buffers_;
  std::array<bool, kPlayBuffers> inUse_{};
  std::deque<std::size_t> writtenOrder_;  // buffers in the order they were written
  std::size_t freeBuffers_ = kPlayBuffers;
  std::string keyWindow_;
  std::int64_t lastInbandReport_ = 0;  // milliseconds of the steady clock; 0: never
  bool eventInProgress_ = false;
  std::string resolvedFor_, resolvedAddress_;  // the remote host as looked up

  std::jthread thread_;
};

}  // namespace zorv::voice
