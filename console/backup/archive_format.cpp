#include "console/backup/archive_format.h"

#include <fcntl.h>
#include <unistd.h>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "console/backup/backup_file.h"

namespace zorv::backup {

std::string BackupErrorText(int code) {
  switch (code) {
    case CannotReadFile: return "Cannot read file";
    case OverwritingFailed: return "Overwriting file failed";
    case CannotReadArchive: return "Cannot read archive";
    case CannotWriteArchive: return "Cannot write to archive";
    case InvalidArchiveType: return "Invalid archive type";
    case CompressionError: return "Compression error";
    case CannotCreateIdFile: return "Cannot create temporary file to save the file IDs";
    default: return "";
  }
}

std::uint32_t DosDateTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  if (local.tm_year < 80) return (1 << 5 | 1) << 16;  // 1980-01-01, the first day DOS knows
  const std::uint32_t date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const std::uint32_t time = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

std::time_t FromDosDateTime(std::uint32_t dos) {
  std::tm local{};
  local.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
  local.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
  local.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  local.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  local.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(dos & 0x1F) * 2;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

namespace {
constexpr std::size_t kOutputBuffer = 256 * 1024;
}  // namespace

bool ArchiveOutput::Open(const std::string& path) {
  Discard();
  fd_ = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  position_ = 0;
  return fd_.valid();
}

void ArchiveOutput::Flush() {
  if (buffer_.empty()) return;
  if (!fd_.valid() || !WriteAll(fd_.get(), buffer_)) throw ArchiveFailure{CannotWriteArchive};
  buffer_.clear();
}

void ArchiveOutput::Close() {
  Flush();
  fd_ = UniqueFd();
}

void ArchiveOutput::Discard() {
  buffer_.clear();
  fd_ = UniqueFd();
}

void ArchiveOutput::Bytes(std::string_view bytes) {
  if (!fd_.valid()) throw ArchiveFailure{CannotWriteArchive};
  if (buffer_.size() + bytes.size() > kOutputBuffer) Flush();
  if (bytes.size() >= kOutputBuffer) {
    if (!WriteAll(fd_.get(), bytes)) throw ArchiveFailure{CannotWriteArchive};
  } else {
    buffer_.append(bytes);
  }
  position_ += static_cast<std::int64_t>(bytes.size());
}

void ArchiveOutput::Int(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  Bytes(std::string_view(b, 4));
}

namespace {
constexpr std::size_t kInputBuffer = 256 * 1024;
}  // namespace

bool ArchiveInput::Open(const std::string& path) {
  fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  at_ = end_ = 0;
  return fd_.valid();
}

void ArchiveInput::Close() {
  fd_ = UniqueFd();
  at_ = end_ = 0;
}

bool ArchiveInput::Fill(std::size_t count) {
  if (end_ - at_ >= count) return true;
  if (!fd_.valid()) return false;
  if (buffer_.size() < std::max(count, kInputBuffer)) buffer_.resize(std::max(count, kInputBuffer));
  std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
  end_ -= at_;
  at_ = 0;
  while (end_ < count) {
    const ssize_t n = ::read(fd_.get(), buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    end_ += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ArchiveInput::Bytes(std::size_t count, int failure) {
  if (!Fill(count)) throw ArchiveFailure{failure};
  std::string out(buffer_.data() + at_, count);
  at_ += count;
  return out;
}

std::int32_t ArchiveInput::Int(int failure) {
  if (!Fill(4)) throw ArchiveFailure{failure};
  const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data() + at_);
  at_ += 4;
  const std::uint32_t v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return static_cast<std::int32_t>(v);
}

void ArchiveInput::Skip(std::size_t count, int failure) {
  const std::size_t buffered = end_ - at_;
  if (count <= buffered) {
    at_ += count;
    return;
  }
  const off_t here = ::lseek(fd_.get(), 0, SEEK_CUR);
  const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
  const std::size_t beyond = count - buffered;
  if (here < 0 || end < here || static_cast<std::uint64_t>(end - here) < beyond) throw ArchiveFailure{failure};
  ::lseek(fd_.get(), here + static_cast<off_t>(beyond), SEEK_SET);
  at_ = end_ = 0;
}

namespace {

// One compressor per thread and level, and one decompressor per thread:
// each holds several hundred KB of tables, too much to set up per block.
struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFree>;

libdeflate_compressor* CompressorFor(int zlibLevel) {
  thread_local Compressor compressor;
  thread_local int level = -1;
  if (!compressor || level != zlibLevel) {
    compressor.reset(libdeflate_alloc_compressor(zlibLevel));
    level = zlibLevel;
    if (!compressor) throw ArchiveFailure{CompressionError};
  }
  return compressor.get();
}

libdeflate_decompressor* ThreadDecompressor() {
  thread_local Decompressor decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) throw ArchiveFailure{InvalidArchiveType};
  return decompressor.get();
}

}  // namespace

// Blocks are whole zlib streams (header, deflate data, Adler-32), which
// libdeflate makes and reads in one call each, several times faster than
// zlib's streaming interface; any zlib writer's blocks read the same.
std::string EncodeBlock(std::string_view data, int zlibLevel, std::int32_t& length) {
  thread_local std::string out(kBlockSize, '\0');
  const std::size_t produced =
      libdeflate_zlib_compress(CompressorFor(zlibLevel), data.data(), data.size(), out.data(), out.size());
  if (produced == 0) {  // no room: stored as it is
    length = -static_cast<std::int32_t>(data.size());
    return std::string(data);
  }
  length = static_cast<std::int32_t>(produced);
  return out.substr(0, produced);
}

std::string DecodeBlock(std::int32_t length, const std::string& stored) {
  if (length < 0) return stored;
  std::string out(kBlockSize, '\0');
  std::size_t produced = 0;
  // A block never holds more than 16384 bytes of content.
  if (libdeflate_zlib_decompress(ThreadDecompressor(), stored.data(), stored.size(), out.data(), out.size(),
                                 &produced) != LIBDEFLATE_SUCCESS)
    throw ArchiveFailure{InvalidArchiveType};
  out.resize(produced);
  return out;
}

std::string VolumeName(const std::string& archive, int volume) {
  std::filesystem::path p(archive);
  std::string digits = "00" + std::to_string(volume);
  p.replace_extension("." + digits.substr(digits.size() - 3));
  return p.string();
}

}  // namespace zorv::backup
