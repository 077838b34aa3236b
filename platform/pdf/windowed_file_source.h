// A file as qpdf reads it, through a window of its bytes kept in memory.
// qpdf's own file source seeks and refills its buffer for nearly every read:
// reading the cross-references of a tray of 600 pages (60 appends) took
// some 16,000 system calls, 50 ms more than an append to an empty tray.
// Here only a read outside the window goes to the file.
#pragma once

#include <qpdf/InputSource.hh>
#include <sys/types.h>
#include <string>
#include <string_view>

#include "common/files/file_lock.h"
#include "platform/pdf/plain/pdf_words.h"

namespace zorv::pdf {

class WindowedFileSource : public InputSource {
 public:
  // The most a window holds.
  static constexpr qpdf_offset_t kWindowBytes = 64 * 1024;

  // The first `size` bytes of the open file `file`, named `name` in qpdf's
  // messages. Bytes the file gains later are not seen; bytes it loses read as
  // its end, as they do through qpdf's own source.
  WindowedFileSource(std::string name, UniqueFd file, qpdf_offset_t size);

  qpdf_offset_t findAndSkipNextEOL() override;
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return at_; }
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override { at_ = 0; }
  size_t read(char* buffer, size_t length) override;
  void unreadCh(char) override {
    if (at_ > 0) --at_;
  }

  // Up to `length` bytes (at most a window's) from `offset` on, fewer where
  // the file ends, without moving the position qpdf reads at. The view
  // holds until the next read.
  std::string_view Bytes(qpdf_offset_t offset, std::size_t length);

  // The bytes it reads: the file's length when it was opened.
  qpdf_offset_t Size() const { return size_; }

 private:
  // The byte at `offset` (below size_), or -1 when the file ends before it.
  int ByteAt(qpdf_offset_t offset);
  // Brings the window over `offset`; false when nothing is there.
  bool Fill(qpdf_offset_t offset);
  // Makes the window the bytes from `start` on, `length` of them at most.
  void Load(qpdf_offset_t start, qpdf_offset_t length = kWindowBytes);

  std::string name_;
  UniqueFd file_;
  qpdf_offset_t size_;
  qpdf_offset_t at_ = 0;
  std::string buffer_;  // the window's bytes, and space for the next
  qpdf_offset_t windowStart_ = 0;
  std::size_t windowSize_ = 0;
};

}  // namespace zorv::pdf
