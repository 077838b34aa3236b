// The archive's building blocks, shared by the writer and the reader:
// little-endian 32-bit integers, data sections of "EC2\0" and blocks of at
// most 16384 bytes, each one zlib stream or stored raw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/file_lock.h"

namespace zorv::backup {

inline constexpr std::size_t kBlockSize = 16384;
inline constexpr std::string_view kSectionMark{"EC2\0", 4};
inline constexpr std::string_view kFileListName = "FILE:LIST";
inline constexpr std::string_view kNextDiskName = "NEXT:DISK";

// Ends an operation with one of the BackupError codes.
struct ArchiveFailure {
  int code;
};

// Writes through a buffer of its own; Close writes what is left, so a
// failure to write raises ArchiveFailure there too.
class ArchiveOutput {
 public:
  ArchiveOutput() = default;
  ArchiveOutput(const ArchiveOutput&) = delete;
  ArchiveOutput& operator=(const ArchiveOutput&) = delete;
  ~ArchiveOutput() { Discard(); }
  bool Open(const std::string& path);
  void Close();
  // Closes without writing what is left: the archive failed anyway.
  void Discard();
  void Int(std::int32_t value);
  void Bytes(std::string_view bytes);
  std::int64_t Position() const { return position_; }

 private:
  void Flush();

  UniqueFd fd_;
  std::string buffer_;
  std::int64_t position_ = 0;
};

// Reads through a buffer of its own: an archive is mostly 4-byte integers
// and blocks of a few KB, one system call each otherwise.
class ArchiveInput {
 public:
  bool Open(const std::string& path);
  void Close();
  // Raise ArchiveFailure{failure} when the archive ends early.
  std::int32_t Int(int failure);
  std::string Bytes(std::size_t count, int failure);
  void Skip(std::size_t count, int failure);

 private:
  // Reads until `count` bytes are buffered; false at the end of the file.
  bool Fill(std::size_t count);

  UniqueFd fd_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, end_ = 0;  // the unread part of buffer_
};

// One block as stored: a positive length and a zlib stream, or a negative
// length and the bytes as they are.
std::string EncodeBlock(std::string_view data, int zlibLevel, std::int32_t& length);
// The content of a stored block of length `length`.
std::string DecodeBlock(std::int32_t length, const std::string& stored);

// The volume after `archive`: its extension replaced by three digits.
std::string VolumeName(const std::string& archive, int volume);

}  // namespace zorv::backup
