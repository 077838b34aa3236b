/*
 * Saves samples in file types made by outside code, along two separate paths. WriteSoundFile has
 * libsndfile check the format and write the target directly. WriteWmaFile puts the samples into a
 * temporary WAV beside the target and has the encoder program convert it; SideFile deletes that
 * WAV on the way out, exceptions included. Both report trouble as TtsError.
 */
#include "platform/tts/sound_file_writer.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "platform/tts/sndfile_library.h"
#include "platform/tts/tts_error.h"
#include "platform/tts/wav_writer.h"

namespace zorv::tts {
namespace {

int SndfileFormat(SoundFileKind kind) {
  switch (kind) {
    case SoundFileKind::Ogg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    // Raw means no header: the file does not record its rate, so a player has to be told.
    case SoundFileKind::Vox: return SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
    case SoundFileKind::Au: return SF_FORMAT_AU | SF_FORMAT_PCM_16;
    case SoundFileKind::Aiff: return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
  }
  return 0;
}

// A file of our own beside `path`, removed when it goes.
class SideFile {
 public:
  explicit SideFile(const std::string& path) : path_(path + ".XXXXXX.wav") {
    // mkstemps fills in the X places and creates the file, so the name is taken at once; 4 is the
    // length of ".wav", which it leaves alone.
    const int fd = ::mkstemps(path_.data(), 4);
    if (fd < 0) throw TtsError("Cannot write beside " + path);
    ::close(fd);
  }
  ~SideFile() { ::unlink(path_.c_str()); }
  // Not copyable, since the first copy to go would delete the file under the other.
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

void WriteSoundFile(SoundFileKind kind, const std::vector<std::int16_t>& samples, int sampleRate, int channels,
                    const std::string& path) {
  const SndfileLibrary* sf = Sndfile();
  if (!sf) throw TtsError(std::string("The sound file library ") + kSndfileFileName + " cannot be loaded");
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SndfileFormat(kind);
  if (!sf->sf_format_check(&info)) {
    throw TtsError("This file type cannot hold " + std::to_string(sampleRate) + " Hz with " +
                   std::to_string(channels) + " channel(s)");
  }
  SNDFILE* file = sf->sf_open(path.c_str(), SFM_WRITE, &info);
  // There is no handle after a failed open; sf_strerror(nullptr) gives the reason for it.
  if (!file) throw TtsError("Cannot write " + path + ": " + sf->sf_strerror(nullptr));
  // sf_write_short counts single samples, not frames, so stereo data needs no division by the
  // channels.
  const auto frames = static_cast<sf_count_t>(samples.size());
  const sf_count_t written = frames ? sf->sf_write_short(file, samples.data(), frames) : 0;
  // (VOX counts an odd number of samples rounded up to whole bytes.)
  const std::string problem = written >= frames ? std::string() : sf->sf_strerror(file);
  // sf_close stands first in the condition so that the file is closed even after a write error.
  // The error text is fetched before it, while the handle still exists.
  if (sf->sf_close(file) != 0 && problem.empty()) throw TtsError("Cannot finish " + path);
  if (!problem.empty()) throw TtsError("Cannot write " + path + ": " + problem);
}

void WriteWmaFile(const std::vector<std::int16_t>& samples, int sampleRate, int channels, const std::string& path,
                  const WmaEncoder& encoder) {
  if (!ProgramExists(encoder.Program)) throw TtsError("The encoder " + encoder.Program + " is not installed");
  const SideFile wav(path);
  if (!WriteWholeFile(wav.path(), WavFileBytes(samples, sampleRate, channels))) {
    throw TtsError("Cannot write " + wav.path());
  }
  ProcessRequest request;
  // "--" is not understood by ffmpeg; "file:" keeps a name that begins with
  // "-" or holds a protocol ("http:") a plain file.
  request.Arguments = {encoder.Program, "-nostdin", "-y",   "-loglevel", "error",  "-i",
                       "file:" + wav.path(), "-c:a", "wmav2", "-f",        "asf", "file:" + path};
  request.Timeout = encoder.TimeLimit;
  const ProcessResult result = RunProcess(request);
  if (!result.Started) throw TtsError("Cannot start " + encoder.Program + ": " + result.StartError);
  // An encoder that was cut off may leave a partial file, so the target is removed before the
  // error is thrown.
  if (result.TimedOut) {
    ::unlink(path.c_str());
    throw TtsError(encoder.Program + " did not finish within " + std::to_string(encoder.TimeLimit.count()) + " ms");
  }
  if (result.ExitCode != 0) {
    const std::string reason = Trim(result.Errors);
    throw TtsError(encoder.Program + " failed" + (reason.empty() ? std::string() : ": " + reason));
  }
}

}  // namespace zorv::tts
