// What a call's media threads need of their call. The capture side clocks
// the outgoing frames; the receive side reports keys, silence and voice, and
// hands on every received frame. The call itself lives in the SIP layer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "voice/media/audio_codec.h"

namespace zorv::voice {

class MediaCall {
 public:
  virtual ~MediaCall() = default;
  // Every 20 ms while media runs: the frame captured, or silence from a null
  // device. The call replaces it (WAV source, muted input), encodes and sends.
  virtual void SendRtpFrame(std::span<std::int16_t, kFrameSamples> frame) = 0;
  // A received, decoded frame before it is played.
  virtual void NotifyIncomingFrame(std::span<const std::int16_t> frame) = 0;
  // A key: from an RFC 2833 event or the in-band detector.
  virtual void ReportDtmfKey(std::string_view key) = 0;
  // For each received frame the in-band key window did not take: whether its
  // largest tone-bin power is below the call's SilenceThreshold.
  virtual void DetectSilenceAndVoice(bool silent) = 0;
  virtual int SilenceThreshold() const = 0;
  // 0: received audio is played as silence.
  virtual int OutputEnabled() const = 0;
  // The negotiated remote media address; RTP from anywhere else is dropped.
  virtual std::string RemoteRtpAddress() const = 0;
  virtual int RemoteRtpPort() const = 0;
};

}  // namespace zorv::voice
