#include "platform/pdf/windowed_file_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>  // SEEK_SET
#include <cstring>
#include <stdexcept>

namespace zorv::pdf {
namespace {

constexpr qpdf_offset_t kWindow = WindowedFileSource::kWindowBytes;
// How far past the byte wanted a window placed for a walk backwards reaches:
// what is read there (a cross-reference of a few objects and its trailer) is
// in it.
constexpr qpdf_offset_t kAhead = 4 * 1024;
// The least a look at a few bytes reads: looks that hop through a file (an
// object here, a cross-reference there) would copy a whole window each.
constexpr qpdf_offset_t kGlance = 4 * 1024;

}  // namespace

WindowedFileSource::WindowedFileSource(std::string name, UniqueFd file, qpdf_offset_t size)
    : name_(std::move(name)), file_(std::move(file)), size_(std::max<qpdf_offset_t>(size, 0)) {}

void WindowedFileSource::Load(qpdf_offset_t start, qpdf_offset_t length) {
  const auto wanted = static_cast<std::size_t>(std::min({kWindow, length, size_ - start}));
  // One buffer for every window: each new one would be memory the process
  // has not touched yet, and that costs a page fault a page.
  if (buffer_.size() < wanted) buffer_.resize(static_cast<std::size_t>(kWindow));
  std::size_t got = 0;
  while (got < wanted) {
    const auto at = static_cast<off_t>(start + static_cast<qpdf_offset_t>(got));
    const ssize_t n = ::pread(file_.get(), buffer_.data() + got, wanted - got, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  windowStart_ = start;
  windowSize_ = got;
}

bool WindowedFileSource::Fill(qpdf_offset_t offset) {
  qpdf_offset_t start = offset;
  // A read behind the window is one of a walk backwards (a tray's updates,
  // each found from the one after it): the window then ends a little past
  // the byte wanted, and the next steps back are in it.
  if (offset < windowStart_ && windowSize_ > 0) start = std::max<qpdf_offset_t>(0, offset + kAhead - kWindow);
  Load(start);
  return offset < windowStart_ + static_cast<qpdf_offset_t>(windowSize_);
}

std::string_view WindowedFileSource::Bytes(qpdf_offset_t offset, std::size_t length) {
  if (offset < 0 || offset >= size_) return {};
  const auto most = static_cast<qpdf_offset_t>(std::min<std::size_t>(length, kWindow));
  const qpdf_offset_t end = std::min(size_, offset + most);
  if (offset < windowStart_ || end > windowStart_ + static_cast<qpdf_offset_t>(windowSize_))
    Load(offset, std::max(most, kGlance));
  const qpdf_offset_t windowEnd = windowStart_ + static_cast<qpdf_offset_t>(windowSize_);
  if (offset < windowStart_ || offset >= windowEnd) return {};
  return std::string_view(buffer_.data() + (offset - windowStart_),
                          static_cast<std::size_t>(std::min(end, windowEnd) - offset));
}

int WindowedFileSource::ByteAt(qpdf_offset_t offset) {
  if ((offset < windowStart_ || offset >= windowStart_ + static_cast<qpdf_offset_t>(windowSize_)) && !Fill(offset))
    return -1;
  return static_cast<unsigned char>(buffer_[static_cast<std::size_t>(offset - windowStart_)]);
}

// As qpdf's sources do: the offset of the next end of line, with the
// position behind it and any end-of-line characters that follow it.
qpdf_offset_t WindowedFileSource::findAndSkipNextEOL() {
  if (at_ < 0) throw std::logic_error("INTERNAL ERROR: " + name_ + ": offset < 0");
  while (at_ < size_) {
    const int c = ByteAt(at_);
    if (c < 0) break;
    ++at_;
    if (c != '\r' && c != '\n') continue;
    const qpdf_offset_t eol = at_ - 1;
    while (at_ < size_) {
      const int next = ByteAt(at_);
      if (next != '\r' && next != '\n') break;
      ++at_;
    }
    return eol;
  }
  at_ = size_;
  last_offset = size_;
  return size_;
}

void WindowedFileSource::seek(qpdf_offset_t offset, int whence) {
  switch (whence) {
    case SEEK_SET:
      at_ = offset;
      break;
    case SEEK_END:
      at_ = size_ + offset;
      break;
    case SEEK_CUR:
      at_ += offset;
      break;
    default:
      throw std::logic_error("INTERNAL ERROR: invalid argument to seek");
  }
  if (at_ < 0) throw std::runtime_error(name_ + ": seek before beginning of file");
}

size_t WindowedFileSource::read(char* buffer, size_t length) {
  if (at_ < 0) throw std::logic_error("INTERNAL ERROR: " + name_ + ": offset < 0");
  if (at_ >= size_) {
    last_offset = size_;
    return 0;
  }
  last_offset = at_;
  length = static_cast<size_t>(std::min<qpdf_offset_t>(static_cast<qpdf_offset_t>(length), size_ - at_));
  size_t got = 0;
  while (got < length) {
    // Brings the window over the next byte wanted.
    if (ByteAt(at_ + static_cast<qpdf_offset_t>(got)) < 0) break;
    const auto from = static_cast<std::size_t>(at_ + static_cast<qpdf_offset_t>(got) - windowStart_);
    const std::size_t n = std::min(length - got, windowSize_ - from);
    std::memcpy(buffer + got, buffer_.data() + from, n);
    got += n;
  }
  at_ += static_cast<qpdf_offset_t>(got);
  return got;
}

}  // namespace zorv::pdf
