// Audio made at test time by sox, and a call that records what its media
// threads hand it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "test_support.h"
#include "voice/media/media_call.h"

namespace zorv::voice::test {

// Runs sox with `args` (after the program name); fails the test when it does.
inline void RunSox(const std::vector<std::string>& args) {
  ProcessRequest request;
  request.Arguments = {"sox"};
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  ProcessResult result = RunProcess(request);
  ASSERT_EQ(result.ExitCode, 0) << result.Errors << result.StartError;
}

// The 16-bit samples of a raw little-endian file.
inline std::vector<std::int16_t> RawSamples(const std::string& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return samples;
}

// `seconds` of a tone pair at 8000 Hz, 16-bit signed mono ("synth" of sox).
inline std::vector<std::int16_t> TonePair(const zorv::test::TempFolder& folder, int low, int high, double seconds) {
  std::string path = folder.file("tone.raw");
  RunSox({"-n", "-r", "8000", "-b", "16", "-e", "signed-integer", "-c", "1", "-t", "raw", path, "synth",
          std::to_string(seconds), "sine", std::to_string(low), "sine", "mix", std::to_string(high)});
  return RawSamples(zorv::test::ReadFile(path));
}

class FakeMediaCall : public MediaCall {
 public:
  void SendRtpFrame(std::span<std::int16_t, kFrameSamples>) override { ++sentFrames; }
  void NotifyIncomingFrame(std::span<const std::int16_t> frame) override {
    std::lock_guard guard(lock);
    received.emplace_back(frame.begin(), frame.end());
  }
  void ReportDtmfKey(std::string_view key) override {
    std::lock_guard guard(lock);
    keys += key;
  }
  void DetectSilenceAndVoice(bool silent) override { ++(silent ? silentFrames : voicedFrames); }
  int SilenceThreshold() const override { return threshold; }
  int OutputEnabled() const override { return outputEnabled; }
  std::string RemoteRtpAddress() const override {
    std::lock_guard guard(lock);
    return remoteAddress;
  }
  int RemoteRtpPort() const override { return remotePort; }

  std::string Keys() const {
    std::lock_guard guard(lock);
    return keys;
  }
  std::vector<std::vector<std::int16_t>> Received() const {
    std::lock_guard guard(lock);
    return received;
  }
  std::size_t ReceivedCount() const {
    std::lock_guard guard(lock);
    return received.size();
  }

  std::atomic<int> sentFrames{0};
  std::atomic<int> silentFrames{0};
  std::atomic<int> voicedFrames{0};
  std::atomic<int> threshold{100};
  std::atomic<int> outputEnabled{1};
  std::atomic<int> remotePort{0};
  std::string remoteAddress = "127.0.0.1";
  mutable std::mutex lock;
  std::string keys;
  std::vector<std::vector<std::int16_t>> received;
};

}  // namespace zorv::voice::test
