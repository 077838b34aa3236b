#include "voice/media/wav_file.h"

#include <fstream>
#include <sstream>

#include "voice/media/wav_convert.h"

namespace zorv::voice {

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WavError("Cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw WavError("Cannot read " + path);
  return std::move(bytes).str();
}

}  // namespace

WavFile::WavFile(const std::string& path) {
  std::string bytes = ReadWhole(path);
  try {
    SetPcm(ConvertWavFormat(bytes, 16, 8000));
  } catch (const WavError& e) {
    throw WavError(path + ": " + e.what());
  }
}

}  // namespace zorv::voice
