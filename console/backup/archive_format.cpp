#include "console/backup/archive_format.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>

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

bool ArchiveOutput::Open(const std::string& path) {
  fd_ = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  position_ = 0;
  return fd_.valid();
}

void ArchiveOutput::Bytes(std::string_view bytes) {
  if (!fd_.valid() || !WriteAll(fd_.get(), bytes)) throw ArchiveFailure{CannotWriteArchive};
  position_ += static_cast<std::int64_t>(bytes.size());
}

void ArchiveOutput::Int(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  Bytes(std::string_view(b, 4));
}

bool ArchiveInput::Open(const std::string& path) {
  fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd_.valid();
}

std::string ArchiveInput::Bytes(std::size_t count, int failure) {
  std::string out(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd_.get(), out.data() + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ArchiveFailure{failure};
    got += static_cast<std::size_t>(n);
  }
  return out;
}

std::int32_t ArchiveInput::Int(int failure) {
  const std::string b = Bytes(4, failure);
  const std::uint32_t v = static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1]) << 8 |
                          static_cast<unsigned char>(b[2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24;
  return static_cast<std::int32_t>(v);
}

void ArchiveInput::Skip(std::size_t count, int failure) {
  const off_t here = ::lseek(fd_.get(), 0, SEEK_CUR);
  const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
  if (here < 0 || end < 0 || static_cast<std::uint64_t>(end - here) < count) throw ArchiveFailure{failure};
  ::lseek(fd_.get(), here + static_cast<off_t>(count), SEEK_SET);
}

namespace {

// One compressor and one decompressor per thread, reset for every block: a
// fresh stream's state of some 270 KB, allocated and freed for each 16 KB
// block, costs more than the block's compression.
struct Deflater {
  z_stream z{};
  int level = 0;
  bool ready = false;
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
  z_stream& For(int zlibLevel) {
    if (ready && level == zlibLevel) {
      deflateReset(&z);
      return z;
    }
    if (ready) deflateEnd(&z);
    z = z_stream{};
    ready = deflateInit(&z, zlibLevel) == Z_OK;
    if (!ready) throw ArchiveFailure{CompressionError};
    level = zlibLevel;
    return z;
  }
};

struct Inflater {
  z_stream z{};
  bool ready = false;
  ~Inflater() {
    if (ready) inflateEnd(&z);
  }
  z_stream& Get() {
    if (ready) {
      inflateReset(&z);
      return z;
    }
    z = z_stream{};
    ready = inflateInit(&z) == Z_OK;
    if (!ready) throw ArchiveFailure{InvalidArchiveType};
    return z;
  }
};

}  // namespace

std::string EncodeBlock(std::string_view data, int zlibLevel, std::int32_t& length) {
  std::string out(kBlockSize, '\0');
  thread_local Deflater deflater;
  z_stream& z = deflater.For(zlibLevel);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  const std::size_t produced = z.total_out;
  if (result == Z_STREAM_END) {
    out.resize(produced);
    length = static_cast<std::int32_t>(produced);
    return out;
  }
  if (result == Z_OK || result == Z_BUF_ERROR) {  // no room: stored as it is
    length = -static_cast<std::int32_t>(data.size());
    return std::string(data);
  }
  throw ArchiveFailure{CompressionError};
}

std::string DecodeBlock(std::int32_t length, const std::string& stored) {
  if (length < 0) return stored;
  std::string out(kBlockSize, '\0');
  thread_local Inflater inflater;
  z_stream& z = inflater.Get();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
  z.avail_in = static_cast<uInt>(stored.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  const std::size_t produced = z.total_out;
  // A block never holds more than 16384 bytes of content.
  if (result != Z_STREAM_END) throw ArchiveFailure{InvalidArchiveType};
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
